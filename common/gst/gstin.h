#pragma once

#include <QChar>
#include <QString>

namespace gst {

// State code, PAN, entity number, "Z" or another letter, check character (upper case).
bool hasGstinShape(const QString &gstin);
// The check character of the first 14 characters (base-36 Luhn mod N).
QChar gstinCheckCharacter(const QString &firstFourteen);
// Shape, check character and a state code that exists.
bool isValidGstin(const QString &gstin);
// The state code a valid GSTIN opens with, else empty.
QString stateCodeOfGstin(const QString &gstin);

} // namespace gst

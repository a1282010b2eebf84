#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gst {

// A state or union territory as GST numbers it: the two digits that open a GSTIN.
struct State {
    QString code;          // "27"
    QString name;          // "Maharashtra"
    bool unionTerritory;   // without a legislature of its own: UTGST in place of SGST
};

// Every state and union territory with a GST code, in code order, plus 97 "Other Territory".
const QList<State> &states();
std::optional<State> stateByCode(const QString &code);
// "Karnataka (29)", or the code alone when it is unknown.
QString stateLabel(const QString &code);

} // namespace gst

#pragma once

#include <QFont>
#include <QString>

// The faces printed documents are drawn with, compiled into the app: Noto Sans for Latin text,
// figures and the rupee sign, and Noto Sans for each Indian script Debian packages (Devanagari,
// Bengali, Gujarati, Gurmukhi, Kannada, Malayalam, Oriya, Tamil, Telugu) for text in that script.
// The build renames them ("Dorvelta Noto Sans"), so documents never pick up a face of the same name
// that the machine happens to have.
namespace pdffonts {

// Registers every face once. Fails with AppException when one cannot be read.
void ensureLoaded();

// The family of the Latin face; empty until ensureLoaded() has run.
QString family();

// `font` with the faces of the Indian scripts `text` is written in after its own, for the characters
// its own face lacks. Only the scripts present are added: each face looked through in vain costs a
// lookup and a warning from Qt.
QFont forText(const QFont &font, const QString &text);

} // namespace pdffonts

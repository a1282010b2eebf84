#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

// The four page layouts, in the order the settings screen offers them.
enum class PdfTemplate { classic, corporate, minimal, bold };

namespace pdf_template {
// Every layout, in display order.
QList<PdfTemplate> all();
// The stored form: "classic", "corporate", "minimal", "bold".
QString name(PdfTemplate layout);
// "Classic", "Corporate", "Minimal", "Bold".
QString label(PdfTemplate layout);
// The layout whose stored name is `name` exactly; nothing for any other text.
std::optional<PdfTemplate> fromName(const QString &name);
} // namespace pdf_template

// One colour of the brand palette.
struct PdfBrandPreset {
    QString name;
    QRgb color;
};

namespace pdf_brand {
// #3A3AE8, fully opaque ("Indigo").
constexpr QRgb defaultColor = 0xFF3A3AE8u;
// The eight presets the user picks from, in display order.
const QList<PdfBrandPreset> &presets();
} // namespace pdf_brand

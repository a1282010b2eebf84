/*
 * Maps each page layout to its stored name and display label and back again, and holds the brand
 * colour palette. fromName tries each layout from all() against name(), so a new layout must be
 * added to all() and to both switches before its stored name can be read back.
 */
#include "features/pdf/domain/pdf_template.h"

namespace pdf_template {

QList<PdfTemplate> all()
{
    return {PdfTemplate::classic, PdfTemplate::corporate, PdfTemplate::minimal, PdfTemplate::bold};
}

QString name(PdfTemplate layout)
{
    switch (layout) {
    case PdfTemplate::classic: return QStringLiteral("classic");
    case PdfTemplate::corporate: return QStringLiteral("corporate");
    case PdfTemplate::minimal: return QStringLiteral("minimal");
    case PdfTemplate::bold: return QStringLiteral("bold");
    }
    // Reached only for a value outside the four enumerators, such as one cast from a stored
    // integer; it falls back to classic.
    return QStringLiteral("classic");
}

QString label(PdfTemplate layout)
{
    switch (layout) {
    case PdfTemplate::classic: return QStringLiteral("Classic");
    case PdfTemplate::corporate: return QStringLiteral("Corporate");
    case PdfTemplate::minimal: return QStringLiteral("Minimal");
    case PdfTemplate::bold: return QStringLiteral("Bold");
    }
    return QStringLiteral("Classic");
}

std::optional<PdfTemplate> fromName(const QString &text)
{
    // The match is exact and case-sensitive: "Classic" gives nothing, because only name()'s
    // lowercase forms match.
    for (PdfTemplate layout : all()) {
        if (name(layout) == text)
            return layout;
    }
    return std::nullopt;
}

} // namespace pdf_template

namespace pdf_brand {

const QList<PdfBrandPreset> &presets()
{
    // Built on the first call and then shared by reference for the rest of the process.
    static const QList<PdfBrandPreset> palette = {
        {QStringLiteral("Indigo"), 0xFF3A3AE8u}, {QStringLiteral("Violet"), 0xFF7C3AEDu},
        {QStringLiteral("Sky"), 0xFF0284C7u},    {QStringLiteral("Teal"), 0xFF0D9488u},
        {QStringLiteral("Emerald"), 0xFF059669u}, {QStringLiteral("Amber"), 0xFFD97706u},
        {QStringLiteral("Rose"), 0xFFE11D48u},   {QStringLiteral("Slate"), 0xFF334155u},
    };
    return palette;
}

} // namespace pdf_brand

#include "features/pdf/domain/pdf_blocks.h"

#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "features/documents/domain/tax_arithmetic.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

using pdfbox::Align;
using pdfbox::Box;

namespace pdfblocks {

namespace {

QString notoFamily;

QString money(double amount, const Style &style)
{
    return CurrencyFormatter::format(amount, style.currency);
}

// Lines of the letterhead or the bill-to that are drawn only when their field is there.
void addWhenPresent(QList<Box> &lines, const std::optional<QString> &value, const QString &prefix, int size,
                    const QColor &color)
{
    if (value)
        lines << pdfbox::wrapped(prefix + *value, font(size), color);
}

// The logo scaled to fit `side` × `side`, centred, on an optional rounded background.
Box logoBox(const QImage &logo, qreal side, qreal inner = 0, const QColor &background = QColor(), qreal radius = 0)
{
    return pdfbox::image(logo, side, side).padded(QMarginsF(inner, inner, inner, inner)).filled(background, radius);
}

Box headerClassic(const Business &b, const Style &style)
{
    QList<Box> left{pdfbox::wrapped(b.name, font(20, true), style.brand), pdfbox::space(3),
                    pdfbox::wrapped(b.ownerName, font(10))};
    addWhenPresent(left, b.address, QString(), 9, colors::contact);
    addWhenPresent(left, b.city, QString(), 9, colors::contact);
    addWhenPresent(left, b.phone, QString(), 9, colors::contact);
    left << pdfbox::wrapped(b.email, font(9), colors::contact);
    addWhenPresent(left, b.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);

    QList<Box> parts{pdfbox::column(left).flexed()};
    if (!style.logo.isNull())
        parts << pdfbox::hspace(16) << logoBox(style.logo, 72);
    return pdfbox::row(parts, Align::start);
}

Box headerCorporate(const Business &b, const Style &style)
{
    QList<Box> parts;
    if (!style.logo.isNull())
        parts << logoBox(style.logo, 56, 4, colors::white, 8) << pdfbox::hspace(16);
    parts << pdfbox::column({pdfbox::wrapped(b.name, font(18, true), colors::white), pdfbox::space(3),
                             pdfbox::wrapped(b.ownerName, font(10), colors::white)})
                 .flexed();
    QList<Box> contact;
    addWhenPresent(contact, b.phone, QString(), 9, colors::white);
    contact << pdfbox::text(b.email, font(9), colors::white);
    addWhenPresent(contact, b.gstin, QStringLiteral("GSTIN: "), 9, colors::white);
    addWhenPresent(contact, b.city, QString(), 9, colors::white);
    parts << pdfbox::column(contact, Align::end);
    return pdfbox::column({pdfbox::row(parts, Align::center)})
        .padded(QMarginsF(40, 24, 40, 24))
        .filled(style.brand);
}

Box headerMinimal(const Business &b, const Style &style)
{
    QList<Box> right;
    if (!style.logo.isNull())
        right << logoBox(style.logo, 56);
    right << pdfbox::space(4);
    if (!b.email.isEmpty())
        right << pdfbox::text(b.email, font(8), colors::faint);
    addWhenPresent(right, b.phone, QString(), 8, colors::faint);
    addWhenPresent(right, b.gstin, QStringLiteral("GSTIN: "), 8, colors::faint);

    const Box name = pdfbox::column({pdfbox::wrapped(b.name, font(22, true), colors::navy), pdfbox::space(4),
                                     pdfbox::wrapped(b.ownerName, font(10), colors::label)});
    return pdfbox::column({pdfbox::rule(3, style.brand), pdfbox::space(16),
                           pdfbox::row({name.flexed(), pdfbox::column(right, Align::end)}, Align::start)});
}

Box headerBold(const Business &b, const Style &style)
{
    QFont nameFont = font(16, true);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QList<Box> left{pdfbox::wrapped(b.name.toUpper(), nameFont, colors::white), pdfbox::space(5),
                    pdfbox::rule(2, style.brand, 36), pdfbox::space(6),
                    pdfbox::wrapped(b.ownerName, font(9), colors::light)};
    QStringList contact;
    if (b.phone)
        contact << *b.phone;
    if (!b.email.isEmpty())
        contact << b.email;
    if (!contact.isEmpty())
        left << pdfbox::space(2) << pdfbox::wrapped(contact.join(QStringLiteral("  \u00B7  ")), font(8), colors::light);
    if (b.gstin)
        left << pdfbox::space(2) << pdfbox::text(QStringLiteral("GSTIN: ") + *b.gstin, font(8), colors::light);

    QList<Box> parts{pdfbox::column(left).flexed()};
    if (!style.logo.isNull())
        parts << pdfbox::hspace(20) << logoBox(style.logo, 64, 6, colors::glass, 8);
    return pdfbox::column({pdfbox::row(parts, Align::center)})
        .padded(QMarginsF(40, 20, 40, 20))
        .filled(colors::navy);
}

// One table cell: `content` with the table's inner spaces, aligned within the column.
Box cell(const Box &content, Align align, qreal width, bool headerCell)
{
    const QMarginsF inner = headerCell ? QMarginsF(6, 6, 6, 6) : QMarginsF(6, 5, 6, 5);
    Box c = pdfbox::column({content}, align).padded(inner);
    return width > 0 ? c.sized(width) : c.flexed();
}

Box th(const QString &title, Align align, qreal width)
{
    return cell(pdfbox::text(title, font(9, true), colors::white), align, width, true);
}

// Rows alternate from grey: the first, third, ... line is striped, the others stay page white.
Box tableRow(QList<Box> cells, int index)
{
    Box r = pdfbox::row(std::move(cells), Align::start);
    return index % 2 == 0 ? r.filled(colors::stripe) : r;
}

Box totalRow(const QString &label, const QString &value, bool bold = false, const QColor &color = Qt::black)
{
    const QFont f = bold ? font(11, true) : font(9);
    return pdfbox::row({pdfbox::wrapped(label, f, color).flexed(), pdfbox::text(value, f, color)}, Align::start)
        .padded(QMarginsF(0, 3, 0, 3));
}

} // namespace

void ensureFonts()
{
    static const QString family = [] {
        const int regular = QFontDatabase::addApplicationFont(QString::fromLatin1(AppFonts::notoSansRegularPath));
        const int bold = QFontDatabase::addApplicationFont(QString::fromLatin1(AppFonts::notoSansBoldPath));
        if (regular < 0 || bold < 0)
            return QString();
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        return families.isEmpty() ? QString() : families.first();
    }();
    if (family.isEmpty())
        throw AppException(QStringLiteral("The document fonts could not be loaded"));
    notoFamily = family;
}

QFont font(int size, bool bold)
{
    QFont f(notoFamily);
    f.setPixelSize(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Unhinted outlines: measured widths are the widths the PDF viewer draws at any zoom.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QMarginsF pageMargins(PdfTemplate layout)
{
    switch (layout) {
    case PdfTemplate::corporate:
    case PdfTemplate::bold:
        return {0, 0, 0, 40};
    case PdfTemplate::classic:
    case PdfTemplate::minimal:
        break;
    }
    return {40, 40, 40, 40};
}

qreal bodyInset(PdfTemplate layout)
{
    return layout == PdfTemplate::corporate || layout == PdfTemplate::bold ? 40 : 0;
}

Box header(const Business &business, const Style &style)
{
    switch (style.layout) {
    case PdfTemplate::classic:
        return headerClassic(business, style);
    case PdfTemplate::corporate:
        return headerCorporate(business, style);
    case PdfTemplate::minimal:
        return headerMinimal(business, style);
    case PdfTemplate::bold:
        return headerBold(business, style);
    }
    return headerClassic(business, style);
}

Box headerGap(const Style &style)
{
    switch (style.layout) {
    case PdfTemplate::classic:
        return pdfbox::column({pdfbox::space(14), pdfbox::rule(1.5, style.brand), pdfbox::space(14)});
    case PdfTemplate::minimal:
        return pdfbox::space(18);
    case PdfTemplate::corporate:
    case PdfTemplate::bold:
        break;
    }
    return pdfbox::space(20);
}

Box billTo(const Client &client, bool withGstin)
{
    QList<Box> lines{pdfbox::text(QStringLiteral("BILL TO"), font(8, true), colors::label), pdfbox::space(3),
                     pdfbox::wrapped(client.name, font(12, true))};
    addWhenPresent(lines, client.email, QString(), 9, colors::contact);
    addWhenPresent(lines, client.phone, QString(), 9, colors::contact);
    if (withGstin)
        addWhenPresent(lines, client.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
    return pdfbox::column(lines);
}

Box docMeta(const QString &title, const std::optional<QString> &number, const QList<MetaRow> &rows, const Style &style)
{
    QList<Box> lines{pdfbox::text(title, font(17, true), style.brand)};
    if (number)
        lines << pdfbox::text(*number, font(11, true));
    lines << pdfbox::space(6);
    for (const MetaRow &r : rows)
        lines << pdfbox::row({pdfbox::text(r.label + QStringLiteral(": "), font(9), colors::label),
                              pdfbox::text(r.value, font(9, true))})
                     .padded(QMarginsF(0, 0, 0, 2));
    return pdfbox::column(lines, Align::end);
}

Box partyRow(const Box &billTo, const Box &meta)
{
    return pdfbox::row({billTo.flexed(), pdfbox::hspace(20), meta}, Align::start);
}

Box itemsHeader(const Style &style)
{
    return pdfbox::row({th(QStringLiteral("DESCRIPTION"), Align::start, 0), th(QStringLiteral("UNIT"), Align::start, 52),
                        th(QStringLiteral("QTY"), Align::end, 36), th(QStringLiteral("RATE"), Align::end, 74),
                        th(QStringLiteral("AMOUNT"), Align::end, 74)},
                       Align::start)
        .filled(style.brand);
}

Box itemRow(const LineItem &item, int index, const Style &style)
{
    const QString unit = item.unit ? *item.unit : QStringLiteral("\u2014");
    return tableRow({cell(pdfbox::wrapped(item.description, font(9)), Align::start, 0, false),
                     cell(pdfbox::wrapped(unit, font(8), colors::label), Align::start, 52, false),
                     cell(pdfbox::text(qty(item.quantity.toDouble()), font(9)), Align::end, 36, false),
                     cell(pdfbox::text(money(item.unitPrice.toDouble(), style), font(9)), Align::end, 74, false),
                     cell(pdfbox::text(money(item.computedLineTotal(), style), font(9)), Align::end, 74, false)},
                    index);
}

Box rateCardHeader(const Style &style)
{
    return pdfbox::row({th(QStringLiteral("#"), Align::center, 24), th(QStringLiteral("SERVICE"), Align::start, 0),
                        th(QStringLiteral("UNIT"), Align::start, 70), th(QStringLiteral("RATE"), Align::end, 90)},
                       Align::start)
        .filled(style.brand);
}

Box rateCardRow(const Service &service, int index, const Style &style)
{
    QList<Box> name{pdfbox::wrapped(service.name, font(9))};
    if (service.description && !service.description->isEmpty())
        name << pdfbox::wrapped(*service.description, font(8), colors::label);
    const QString unit = service.unit.isEmpty() ? QStringLiteral("\u2014") : service.unit;
    return tableRow({cell(pdfbox::text(QString::number(index + 1), font(8), colors::label), Align::center, 24, false),
                     cell(pdfbox::column(name), Align::start, 0, false),
                     cell(pdfbox::wrapped(unit, font(8), colors::label), Align::start, 70, false),
                     cell(pdfbox::text(money(service.rate.toDouble(), style), font(9)), Align::end, 90, false)},
                    index);
}

Box totals(const QList<LineItem> &items, double total, double amountPaid, const QString &taxLabel, const Style &style)
{
    double subtotal = 0;
    for (const LineItem &item : items)
        subtotal += item.computedLineTotal();
    const TaxBreakdown taxes = aggregateTaxByName(items, taxLabel.isEmpty() ? QStringLiteral("GST") : taxLabel);
    double allTax = 0;
    for (const auto &[name, amount] : taxes)
        allTax += amount;
    // The service's stored total is what the client owes; a row reconciles it with the rounded lines.
    const double adjustment = CurrencyFormatter::roundToCents(total - CurrencyFormatter::roundToCents(subtotal + allTax));

    QList<Box> rows{totalRow(QStringLiteral("Subtotal"), money(subtotal, style))};
    for (const auto &[name, amount] : taxes)
        if (amount > 0)
            rows << totalRow(name, money(amount, style));
    if (adjustment != 0)
        rows << totalRow(QStringLiteral("Adjustment"), money(adjustment, style));
    rows << pdfbox::rule(0.5, colors::light) << totalRow(QStringLiteral("Grand Total"), money(total, style), true);
    if (amountPaid > 0) {
        rows << totalRow(QStringLiteral("Amount paid"), money(amountPaid, style)) << pdfbox::rule(1, style.brand)
             << totalRow(QStringLiteral("Balance due"), money(total - amountPaid, style), true, style.brand);
    }
    return pdfbox::row({pdfbox::hspace(0).flexed(), pdfbox::column(rows).sized(210)}, Align::start);
}

Box notesHeading()
{
    return pdfbox::column({pdfbox::rule(0.5, colors::hairline), pdfbox::space(8),
                           pdfbox::text(QStringLiteral("Notes"), font(10, true)), pdfbox::space(3)});
}

QList<Box> notesLines(const QString &notes, qreal width, const QPaintDevice *device)
{
    QList<Box> lines;
    for (const QString &line : pdfbox::breakLines(notes, font(9), width, device))
        lines << pdfbox::text(line, font(9));
    return lines;
}

Box footer(int page, int pageCount)
{
    const bool last = page == pageCount;
    const Box caption = pdfbox::text(QStringLiteral("Authorised Signatory"), font(8), colors::label);
    Box signature = pdfbox::column({pdfbox::rule(0.5, colors::label, 160), pdfbox::space(4), caption});
    // Earlier pages keep the signature's room empty, so the footer's rule sits at the same height on
    // every page.
    if (!last)
        signature = pdfbox::space(0.5 + 4 + QFontMetricsF(caption.font).height());
    QList<Box> parts{signature.flexed()};
    if (pageCount > 1)
        parts << pdfbox::text(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount), font(8), colors::label);
    parts << pdfbox::column({pdfbox::text(QStringLiteral("Generated by Dorvelta"), font(7), colors::light)}, Align::end)
                 .flexed();
    return pdfbox::column({pdfbox::rule(0.5, colors::hairline), pdfbox::space(16), pdfbox::row(parts, Align::end)});
}

QString fmtDate(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("\u2014");
    if (!DateFormatter::parse(text))
        return text;
    return DateFormatter::display(text);
}

QString qty(double quantity)
{
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest);
}

} // namespace pdfblocks

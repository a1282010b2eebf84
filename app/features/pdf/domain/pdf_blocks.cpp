/*
 * Builds the layout boxes of every printed document from `pdfbox` primitives. `header` picks one
 * of four letterheads from `Style::layout`, while `pageMargins`, `bodyInset` and `headerGap` keep
 * the rest of the page in step with that choice; `billTo` or `gstBillTo`, `docMeta` and `partyRow`
 * form the party block. Each table (items, GST items, rate card) gets its widths from a
 * `...Columns` function that measures every row's text and passes the result through `fitColumns`,
 * and the matching header and row builders take those same widths so headings and cells line up.
 * `totals`, `gstSummary`, the notes, footer and running header follow, and `inkOn` and
 * `inkOnWhite` pick text colours that read against the brand colour.
 */
#include "features/pdf/domain/pdf_blocks.h"

#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "features/documents/domain/tax_arithmetic.h"
#include "features/pdf/domain/pdf_fonts.h"
#include "gst/amount_in_words.h"
#include "gst/gst_states.h"
#include "gst/gstin.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using pdfbox::Align;
using pdfbox::Box;

namespace pdfblocks {

namespace {

QString money(double amount, const Style &style)
{
    // Every money figure is formatted in the style's currency.
    return CurrencyFormatter::format(amount, style.currency);
}

// Lines of the letterhead or the bill-to that are drawn only when their field is there.
void addWhenPresent(QList<Box> &lines, const std::optional<QString> &value, const QString &prefix, int size,
                    const QColor &color)
{
    // An absent optional adds no line at all; a present but empty value still adds one.
    if (value)
        lines << pdfbox::wrapped(prefix + *value, font(size), color);
}

// "State: Maharashtra (27)" under a registered business's GSTIN.
void addState(QList<Box> &lines, const Business &b, int size, const QColor &color)
{
    // Nothing is drawn when neither the stored code nor the GSTIN yields a state code.
    const QString code = stateOf(b);
    if (!code.isEmpty())
        lines << pdfbox::wrapped(QStringLiteral("State: ") + stateName(code), font(size), color);
}

// The logo scaled to fit `side` × `side`, centred, on an optional rounded background.
Box logoBox(const QImage &logo, qreal side, qreal inner = 0, const QColor &background = QColor(), qreal radius = 0)
{
    // The image is fitted to the square first, then padded and filled, so the background reaches
    // `inner` points beyond it on every side; the defaults add neither padding nor background.
    return pdfbox::image(logo, side, side).padded(QMarginsF(inner, inner, inner, inner)).filled(background, radius);
}

Box headerClassic(const Business &b, const Style &style)
{
    // The name uses the brand colour darkened until it reads on white.
    QList<Box> left{pdfbox::wrapped(b.name, font(20, true), inkOnWhite(style.brand)), pdfbox::space(3),
                    pdfbox::wrapped(b.ownerName, font(10))};
    if (style.gst) {
        // The GST form's longer letterhead keeps to the same height: address with city, GSTIN with state.
        QStringList where, registered;
        if (b.address)
            where << *b.address;
        if (b.city)
            where << *b.city;
        if (b.gstin)
            registered << QStringLiteral("GSTIN: ") + *b.gstin;
        if (!stateOf(b).isEmpty())
            registered << QStringLiteral("State: ") + stateName(stateOf(b));
        // A middle dot with two spaces on each side separates the items joined on one line.
        const QString dot = QStringLiteral("  \u00B7  ");
        if (!where.isEmpty())
            left << pdfbox::wrapped(where.join(QStringLiteral(", ")), font(9), colors::contact);
        QStringList contact;
        if (b.phone)
            contact << *b.phone;
        // The email is always added, so the contact line is never empty.
        contact << b.email;
        left << pdfbox::wrapped(contact.join(dot), font(9), colors::contact);
        if (!registered.isEmpty())
            left << pdfbox::wrapped(registered.join(dot), font(9), colors::contact);
    } else {
        // Outside GST the classic header gives each present field a line of its own.
        addWhenPresent(left, b.address, QString(), 9, colors::contact);
        addWhenPresent(left, b.city, QString(), 9, colors::contact);
        addWhenPresent(left, b.phone, QString(), 9, colors::contact);
        left << pdfbox::wrapped(b.email, font(9), colors::contact);
        addWhenPresent(left, b.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
    }

    // The text column takes whatever width the logo leaves.
    QList<Box> parts{pdfbox::column(left).flexed()};
    if (!style.logo.isNull())
        parts << pdfbox::hspace(16) << logoBox(style.logo, 72);
    return pdfbox::row(parts, Align::start);
}

Box headerCorporate(const Business &b, const Style &style)
{
    // The corporate header sits on a brand-coloured band, so all of its text uses the ink that
    // reads on the brand colour.
    const QColor ink = inkOn(style.brand);
    QList<Box> parts;
    if (!style.logo.isNull())
        parts << logoBox(style.logo, 56, 4, colors::white, 8) << pdfbox::hspace(16);
    parts << pdfbox::column({pdfbox::wrapped(b.name, font(18, true), ink), pdfbox::space(3),
                             pdfbox::wrapped(b.ownerName, font(10), ink)})
                 .flexed();
    QList<Box> contact;
    if (style.gst) {
        addWhenPresent(contact, b.address, QString(), 9, ink);
        addWhenPresent(contact, b.city, QString(), 9, ink);
    }
    addWhenPresent(contact, b.phone, QString(), 9, ink);
    contact << pdfbox::text(b.email, font(9), ink);
    addWhenPresent(contact, b.gstin, QStringLiteral("GSTIN: "), 9, ink);
    // In GST mode the city is already among the address lines and the state follows the GSTIN;
    // otherwise the city is added here, after the GSTIN.
    if (style.gst)
        addState(contact, b, 9, ink);
    else
        addWhenPresent(contact, b.city, QString(), 9, ink);
    parts << pdfbox::column(contact, Align::end);
    // The band's 40 points at each side match `bodyInset` for this layout, whose page margins are
    // zero at the sides.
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
    if (style.gst) {
        addWhenPresent(right, b.address, QString(), 8, colors::faint);
        addWhenPresent(right, b.city, QString(), 8, colors::faint);
    }
    // Unlike the classic and corporate headers, an empty email is left out here.
    if (!b.email.isEmpty())
        right << pdfbox::text(b.email, font(8), colors::faint);
    addWhenPresent(right, b.phone, QString(), 8, colors::faint);
    addWhenPresent(right, b.gstin, QStringLiteral("GSTIN: "), 8, colors::faint);
    if (style.gst)
        addState(right, b, 8, colors::faint);

    const Box name = pdfbox::column({pdfbox::wrapped(b.name, font(22, true), colors::navy), pdfbox::space(4),
                                     pdfbox::wrapped(b.ownerName, font(10), colors::label)});
    // A 3-point brand rule opens the header, with the name and the right-aligned contact column
    // below it.
    return pdfbox::column({pdfbox::rule(3, style.brand), pdfbox::space(16),
                           pdfbox::row({name.flexed(), pdfbox::column(right, Align::end)}, Align::start)});
}

Box headerBold(const Business &b, const Style &style)
{
    // The bold header sets the name in capitals with 1.5 points of extra letter spacing on a navy
    // band.
    QFont nameFont = font(16, true);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    // The short 36-point rule under the name is the only place the brand colour appears in this
    // header.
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
    if (style.gst) {
        QStringList where;
        if (b.address)
            where << *b.address;
        if (b.city)
            where << *b.city;
        if (!where.isEmpty())
            left << pdfbox::space(2) << pdfbox::wrapped(where.join(QStringLiteral(", ")), font(8), colors::light);
    }
    if (b.gstin)
        left << pdfbox::space(2) << pdfbox::text(QStringLiteral("GSTIN: ") + *b.gstin, font(8), colors::light);
    if (style.gst) {
        left << pdfbox::space(2);
        addState(left, b, 8, colors::light);
    }

    QList<Box> parts{pdfbox::column(left).flexed()};
    if (!style.logo.isNull())
        parts << pdfbox::hspace(20) << logoBox(style.logo, 64, 6, colors::glass, 8);
    // Padded 40 at the sides, like corporate, to line up with the body inset.
    return pdfbox::column({pdfbox::row(parts, Align::center)})
        .padded(QMarginsF(40, 20, 40, 20))
        .filled(colors::navy);
}

// The inner side spaces of a table cell: the right edge of every amount is this far inside the body.
constexpr qreal cellSide = 6, gstCellSide = 4;

// The room `text` takes on one line in a cell with `side` points either side.
qreal cellWidth(const QString &text, const QFont &f, qreal side)
{
    // Worked: text 40.3 points wide with 6-point sides needs ceil(40.3 + 12 + 1) = 54 points.
    return std::ceil(QFontMetricsF(f).horizontalAdvance(text) + 2 * side + 1);
}

// A number on one line when it fits a column `width` wide, else broken over lines inside its cell.
Box numberText(const QString &value, const QFont &f, qreal width, qreal side)
{
    // A width of 0, a flexible column, always keeps the text on one line.
    return width > 0 && cellWidth(value, f, side) > width ? pdfbox::wrapped(value, f) : pdfbox::text(value, f);
}

// One table cell: `content` with the table's inner spaces, aligned within the column.
Box cell(const Box &content, Align align, qreal width, bool headerCell)
{
    // Header cells get one point more above and below than body cells.
    const QMarginsF inner = headerCell ? QMarginsF(6, 6, 6, 6) : QMarginsF(6, 5, 6, 5);
    Box c = pdfbox::column({content}, align).padded(inner);
    // A width of 0 makes the cell take the leftover room, which is how the description column is
    // sized.
    return width > 0 ? c.sized(width) : c.flexed();
}

Box th(const QString &title, Align align, qreal width, const Style &style)
{
    return cell(pdfbox::text(title, font(9, true), inkOn(style.brand)), align, width, true);
}

// Rows alternate from grey: the first, third, ... line is striped, the others stay page white.
Box tableRow(QList<Box> cells, int index)
{
    Box r = pdfbox::row(std::move(cells), Align::start);
    return index % 2 == 0 ? r.filled(colors::stripe) : r;
}

// A cell of the GST tables, which have nine columns on the page and so narrower inner spaces.
Box gcell(const Box &content, Align align, qreal width, bool headerCell = false)
{
    // The same as `cell` but with 4-point sides, matching `gstCellSide`.
    const QMarginsF inner = headerCell ? QMarginsF(4, 6, 4, 6) : QMarginsF(4, 5, 4, 5);
    Box c = pdfbox::column({content}, align).padded(inner);
    return width > 0 ? c.sized(width) : c.flexed();
}

Box gth(const QString &title, Align align, qreal width, const Style &style)
{
    // GST headings may wrap, unlike `th`, because these columns are narrow.
    return gcell(pdfbox::wrapped(title, font(7, true), inkOn(style.brand)), align, width, true);
}

// Numbers, codes and rates fit their columns on one line, or break in their cell when a column
// cannot be made wide enough.
Box gtd(const QString &value, Align align, qreal width, bool bold = false)
{
    return gcell(numberText(value, font(8, bold), width, gstCellSide), align, width);
}


// Columns at least `usual` wide and as wide as `needed`, cut back in proportion to what each grew
// when the fixed columns would leave the description (the 0 in `usual`) less than `descriptionMin`.
Columns fitColumns(const Columns &usual, const Columns &needed, qreal bodyWidth, qreal descriptionMin)
{
    Columns widths = usual;
    qreal total = 0, grown = 0;
    for (qsizetype i = 0; i < usual.size(); ++i) {
        // Columns whose usual width is 0 stay 0 and flexible; every other column grows to its
        // widest text but never below its usual width.
        if (usual[i] > 0)
            widths[i] = std::max(usual[i], needed[i]);
        total += widths[i];
        grown += widths[i] - usual[i];
    }
    // `excess` is how far the fixed columns overrun the room left once the description has its
    // minimum.
    const qreal excess = total - (bodyWidth - descriptionMin);
    if (excess > 0 && grown > 0) {
        // Worked: a 400-point body with a 133.33 minimum leaves 266.67; if the amount column needs
        // 150 instead of 74, the total is 312, grown 76 and excess 45.33, so kept is 30.67 / 76
        // and the column becomes floor(74 + 30.67) = 104. When excess is at least grown, kept is 0
        // and every column goes back to its usual width, even if the description then has less
        // than its minimum.
        const qreal kept = std::max<qreal>(0, grown - excess) / grown;
        for (qsizetype i = 0; i < usual.size(); ++i)
            if (usual[i] > 0)
                widths[i] = std::floor(usual[i] + (widths[i] - usual[i]) * kept);
    }
    return widths;
}

// The rate's own text followed by a percent sign.
QString percent(const Number &rate) { return rate.toString() + QLatin1Char('%'); }

Box totalRow(const QString &label, const QString &value, bool bold = false, const QColor &color = Qt::black)
{
    const QFont f = bold ? font(11, true) : font(9);
    // The label takes the free width; the value keeps its natural width and wraps only when it
    // cannot fit.
    return pdfbox::row({pdfbox::wrapped(label, f, color).flexed(), pdfbox::hspace(8), pdfbox::wrapped(value, f, color)},
                       Align::start)
        .padded(QMarginsF(0, 3, 0, 3));
}

} // namespace

void ensureFonts()
{
    // Meant to run before any box is measured, so `font` finds the family that `pdffonts`
    // provides.
    pdffonts::ensureLoaded();
}

QFont font(int size, bool bold)
{
    QFont f(pdffonts::family());
    // Set as a pixel size, so the number is used as given rather than converted from points
    // through the device's resolution.
    f.setPixelSize(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Unhinted outlines: measured widths are the widths the PDF viewer draws at any zoom.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QMarginsF pageMargins(PdfTemplate layout)
{
    // The corporate and bold bands run to the page edges, so those layouts have no top or side
    // margin; the bottom keeps 40 for the footer.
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
    // The body of those two layouts is indented 40 to line up with the inner padding of their
    // header band.
    return layout == PdfTemplate::corporate || layout == PdfTemplate::bold ? 40 : 0;
}

// Each layout builds its own letterhead from the same business fields.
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
    // Reached only for a value outside the enumeration, which falls back to classic.
    return headerClassic(business, style);
}

Box headerGap(const Style &style)
{
    switch (style.layout) {
    case PdfTemplate::classic:
        // Classic separates header and body with a brand rule and 14 points on each side, minimal
        // with plain space, and the banded layouts with a 20-point gap.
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
    // The client's GSTIN is shown only when asked for; `gstBillTo` always shows it.
    if (withGstin)
        addWhenPresent(lines, client.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
    return pdfbox::column(lines);
}

Box docMeta(const QString &title, const std::optional<QString> &number, const QList<MetaRow> &rows, const Style &style,
            const QString &copyLabel)
{
    // The title uses the brand colour darkened for white, and the whole block is right-aligned.
    QList<Box> lines{pdfbox::text(title, font(17, true), inkOnWhite(style.brand))};
    // A non-empty `copyLabel` adds a small label line under the title.
    if (!copyLabel.isEmpty())
        lines << pdfbox::text(copyLabel, font(8, true), colors::label) << pdfbox::space(2);
    if (number)
        lines << pdfbox::text(*number, font(11, true));
    lines << pdfbox::space(6);
    // Each row is a grey label with a colon followed by a bold value.
    for (const MetaRow &r : rows)
        lines << pdfbox::row({pdfbox::text(r.label + QStringLiteral(": "), font(9), colors::label),
                              pdfbox::text(r.value, font(9, true))})
                     .padded(QMarginsF(0, 0, 0, 2));
    return pdfbox::column(lines, Align::end);
}

QString stateName(const QString &code)
{
    // An empty code gives an empty name without consulting the state table.
    return code.isEmpty() ? QString() : gst::stateLabel(code);
}

QString stateOf(const Business &business)
{
    // A stored, non-empty state code wins; otherwise the code comes from the GSTIN, with an empty
    // GSTIN passed when none is stored.
    if (business.stateCode && !business.stateCode->isEmpty())
        return *business.stateCode;
    return gst::stateCodeOfGstin(business.gstin.value_or(QString()));
}

// Unlike `billTo`, the GST bill-to includes address, city, GSTIN and state.
Box gstBillTo(const Client &client, const QString &fallbackState)
{
    QList<Box> lines{pdfbox::text(QStringLiteral("BILL TO"), font(8, true), colors::label), pdfbox::space(3),
                     pdfbox::wrapped(client.name, font(12, true))};
    addWhenPresent(lines, client.address, QString(), 9, colors::contact);
    addWhenPresent(lines, client.city, QString(), 9, colors::contact);
    addWhenPresent(lines, client.email, QString(), 9, colors::contact);
    addWhenPresent(lines, client.phone, QString(), 9, colors::contact);
    addWhenPresent(lines, client.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
    // The state is tried as the stored code, then the GSTIN's code, then `fallbackState`; when all
    // three are empty no state line is drawn.
    QString state = client.stateCode.value_or(QString());
    if (state.isEmpty())
        state = gst::stateCodeOfGstin(client.gstin.value_or(QString()));
    if (state.isEmpty())
        state = fallbackState;
    if (!state.isEmpty())
        lines << pdfbox::wrapped(QStringLiteral("State: ") + stateName(state), font(9), colors::contact);
    return pdfbox::column(lines);
}

Box partyRow(const Box &billTo, const Box &meta)
{
    // The bill-to takes the free width, and the meta block keeps its natural width 20 points to
    // its right.
    return pdfbox::row({billTo.flexed(), pdfbox::hspace(20), meta}, Align::start);
}

Columns itemColumns(const QList<LineItem> &items, const Style &style, qreal bodyWidth)
{
    // Description is flexible (0); unit keeps 52, and quantity, rate and amount may grow to fit
    // the widest value of any line.
    const Columns usual{0, 52, 36, 74, 74};
    Columns needed(usual.size(), 0);
    for (const LineItem &item : items) {
        // Measured with the same font and cell sides the rows use, so a column sized here holds
        // its text on one line.
        needed[2] = std::max(needed[2], cellWidth(qty(item.quantity.toDouble()), font(9), cellSide));
        needed[3] = std::max(needed[3], cellWidth(price(item.unitPrice, style), font(9), cellSide));
        needed[4] = std::max(needed[4], cellWidth(money(item.computedLineTotal(), style), font(9), cellSide));
    }
    // The description is kept to at least a third of the body.
    return fitColumns(usual, needed, bodyWidth, bodyWidth / 3);
}

Box itemsHeader(const Style &style, const Columns &columns)
{
    // The headings take the same widths as `itemRow`, so each heading sits over its column.
    return pdfbox::row({th(QStringLiteral("DESCRIPTION"), Align::start, columns[0], style),
                        th(QStringLiteral("UNIT"), Align::start, columns[1], style),
                        th(QStringLiteral("QTY"), Align::end, columns[2], style),
                        th(QStringLiteral("RATE"), Align::end, columns[3], style),
                        th(QStringLiteral("AMOUNT"), Align::end, columns[4], style)},
                       Align::start)
        .filled(style.brand);
}

// A line without a unit shows an em dash; numbers wrap only in a column that `fitColumns` had to
// cut below their width.
Box itemRow(const LineItem &item, int index, const Style &style, const Columns &columns)
{
    const QString unit = item.unit ? *item.unit : QStringLiteral("\u2014");
    return tableRow({cell(pdfbox::wrapped(item.description, font(9)), Align::start, columns[0], false),
                     cell(pdfbox::wrapped(unit, font(8), colors::label), Align::start, columns[1], false),
                     cell(numberText(qty(item.quantity.toDouble()), font(9), columns[2], cellSide), Align::end, columns[2], false),
                     cell(numberText(price(item.unitPrice, style), font(9), columns[3], cellSide), Align::end, columns[3], false),
                     cell(numberText(money(item.computedLineTotal(), style), font(9), columns[4], cellSide), Align::end,
                          columns[4], false)},
                    index);
}

// The GST table's columns: #, description, HSN/SAC, quantity, unit, rate, then taxable value and GST %
// when there is tax, and amount. At their usual widths the description has about 140 points.
namespace gstcol {
// Indices into the GST `Columns`; `taxable` and `gst` exist only when there is tax, and the amount
// is always the last column.
enum { number, description, hsn, qty, unit, rate, taxable, gst };
}

// A line's amount in the GST table: with its tax when the document carries tax.
double gstAmount(const LineItem &item, bool withTax)
{
    const double taxable = item.computedLineTotal();
    // With tax, the line's total and tax are added and then rounded to cents.
    return withTax ? CurrencyFormatter::roundToCents(taxable + item.taxAmount()) : taxable;
}

Columns gstColumns(const QList<LineItem> &items, const Style &style, bool withTax, qreal bodyWidth)
{
    // Worked: without tax there are seven columns and the amount is index 6; with tax there are
    // nine and it is index 8.
    Columns usual{18, 0, 48, 30, 36, 66};
    if (withTax)
        usual << 70 << 34;
    usual << 72;
    const qsizetype amount = usual.size() - 1;
    Columns needed(usual.size(), 0);
    for (const LineItem &item : items) {
        needed[gstcol::qty] = std::max(needed[gstcol::qty], cellWidth(qty(item.quantity.toDouble()), font(8), gstCellSide));
        needed[gstcol::rate] = std::max(needed[gstcol::rate], cellWidth(price(item.unitPrice, style), font(8), gstCellSide));
        if (withTax)
            needed[gstcol::taxable] =
                std::max(needed[gstcol::taxable], cellWidth(money(item.computedLineTotal(), style), font(8), gstCellSide));
        needed[amount] = std::max(needed[amount], cellWidth(money(gstAmount(item, withTax), style), font(8), gstCellSide));
    }
    // The description is kept to at least 90 points here.
    return fitColumns(usual, needed, bodyWidth, 90);
}

Box gstItemsHeader(const Style &style, bool withTax, const Columns &columns)
{
    QList<Box> cells{gth(QStringLiteral("#"), Align::center, columns[gstcol::number], style),
                     gth(QStringLiteral("DESCRIPTION"), Align::start, columns[gstcol::description], style),
                     gth(QStringLiteral("HSN/SAC"), Align::start, columns[gstcol::hsn], style),
                     gth(QStringLiteral("QTY"), Align::end, columns[gstcol::qty], style),
                     gth(QStringLiteral("UNIT"), Align::start, columns[gstcol::unit], style),
                     gth(QStringLiteral("RATE"), Align::end, columns[gstcol::rate], style)};
    if (withTax)
        cells << gth(QStringLiteral("TAXABLE VALUE"), Align::end, columns[gstcol::taxable], style)
              << gth(QStringLiteral("GST %"), Align::end, columns[gstcol::gst], style);
    // `last()` reaches the amount column whichever of the two column counts is in use.
    cells << gth(QStringLiteral("AMOUNT"), Align::end, columns.last(), style);
    return pdfbox::row(cells, Align::start).filled(style.brand);
}

Box gstItemRow(const LineItem &item, int index, const Style &style, bool withTax, const Columns &columns)
{
    const QString dash = QStringLiteral("\u2014");
    // Row numbers start at 1 although `index` starts at 0.
    QList<Box> cells{gcell(pdfbox::text(QString::number(index + 1), font(8), colors::label), Align::center,
                           columns[gstcol::number]),
                     gcell(pdfbox::wrapped(item.description, font(8)), Align::start, columns[gstcol::description]),
                     gtd(item.hsnSac.value_or(dash), Align::start, columns[gstcol::hsn]),
                     gtd(qty(item.quantity.toDouble()), Align::end, columns[gstcol::qty]),
                     gcell(pdfbox::wrapped(item.unit.value_or(dash), font(8), colors::label), Align::start,
                           columns[gstcol::unit]),
                     gtd(price(item.unitPrice, style), Align::end, columns[gstcol::rate])};
    if (withTax)
        cells << gtd(money(item.computedLineTotal(), style), Align::end, columns[gstcol::taxable])
              << gtd(percent(item.taxRate), Align::end, columns[gstcol::gst]);
    cells << gtd(money(gstAmount(item, withTax), style), Align::end, columns.last());
    return tableRow(cells, index);
}

bool hasTax(const QList<LineItem> &items, const QString &taxLabel)
{
    // True as soon as any tax name sums to something other than zero, so lines whose taxes cancel
    // out count as no tax.
    for (const auto &[name, amount] : aggregateTaxByName(items, taxLabel))
        if (amount != 0)
            return true;
    return false;
}

Box gstSummary(const QList<LineItem> &items, const QString &taxLabel, const Style &style)
{
    // The component columns: every tax the lines carry, in the order it first appears.
    QStringList names;
    for (const auto &[name, amount] : aggregateTaxByName(items, taxLabel))
        if (amount != 0)
            names << name;
    // Without any tax there is no summary, only an empty column.
    if (names.isEmpty())
        return pdfbox::column({});

    // Groups of lines with the same HSN/SAC and rate, in the order each first appears.
    struct Group {
        QString hsn;
        Number rate;
        QList<LineItem> lines;
    };
    QList<Group> groups;
    for (const LineItem &item : items) {
        // Lines without HSN/SAC group together under the dash.
        const QString hsn = item.hsnSac.value_or(QStringLiteral("\u2014"));
        // A linear search keeps the groups in the order their first line appears.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return g.hsn == hsn && g.rate == item.taxRate; });
        if (found == groups.end())
            groups.append(Group{hsn, item.taxRate, {item}});
        else
            found->lines << item;
    }

    // Every money column is as wide as the widest amount it can hold: the sum of all lines'.
    double grossTaxable = 0, grossTax = 0;
    for (const LineItem &item : items) {
        // Absolute values give an upper bound on any group's or total's figure even when positive
        // and negative lines mix.
        grossTaxable += std::abs(item.computedLineTotal());
        grossTax += std::abs(item.taxAmount());
    }
    constexpr qreal rateWidth = 38;
    // At least 70 and 76 points, wider when the largest possible figure needs more.
    const qreal amountWidth = std::max<qreal>(70, cellWidth(money(grossTax, style), font(8, true), gstCellSide));
    const qreal valueWidth = std::max<qreal>(76, cellWidth(money(grossTaxable, style), font(8, true), gstCellSide));
    QList<Box> head{gth(QStringLiteral("HSN/SAC"), Align::start, 0, style),
                    gth(QStringLiteral("TAXABLE VALUE"), Align::end, valueWidth, style)};
    for (const QString &name : names)
        head << gth(name + QStringLiteral(" RATE"), Align::end, rateWidth, style)
             << gth(name + QStringLiteral(" AMOUNT"), Align::end, amountWidth, style);
    // The total tax column is as wide as the wider of the two money columns.
    head << gth(QStringLiteral("TOTAL TAX"), Align::end, std::max(valueWidth, amountWidth), style);

    QList<Box> rows{pdfbox::column({pdfbox::text(QStringLiteral("Tax summary"), font(9, true)), pdfbox::space(4)}),
                    pdfbox::row(head, Align::start).filled(style.brand)};
    double allTaxable = 0, allTax = 0;
    QList<double> byName(names.size(), 0);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const Group &group = groups[g];
        double taxable = 0;
        for (const LineItem &line : group.lines)
            taxable += line.computedLineTotal();
        // Aggregating again over just this group's lines gives each component's share for the
        // group.
        const TaxBreakdown shares = aggregateTaxByName(group.lines, taxLabel);
        QList<Box> cells{gtd(group.hsn, Align::start, 0), gtd(money(taxable, style), Align::end, valueWidth)};
        double groupTax = 0;
        for (qsizetype n = 0; n < names.size(); ++n) {
            double share = 0;
            // A name absent from the group's shares leaves 0, which shows as a dash.
            for (const auto &[name, amount] : shares)
                if (name == names[n])
                    share = amount;
            // The component's rate on these lines; a line without components pays its whole rate.
            QString rate = QStringLiteral("\u2014");
            // The rate comes from the group's first line; every line in a group has the same
            // HSN/SAC and the same total rate.
            for (const TaxComponent &c : group.lines.first().taxComponents)
                if (c.name == names[n])
                    rate = percent(c.rate);
            if (group.lines.first().taxComponents.isEmpty() && share != 0)
                rate = percent(group.rate);
            cells << gtd(share != 0 ? rate : QStringLiteral("\u2014"), Align::end, rateWidth)
                  << gtd(share != 0 ? money(share, style) : QStringLiteral("\u2014"), Align::end, amountWidth);
            groupTax += share;
            byName[n] += share;
        }
        cells << gtd(money(groupTax, style), Align::end, std::max(valueWidth, amountWidth));
        // Rows are striped by group index, in the same way as the item table.
        rows << tableRow(cells, int(g));
        allTaxable += taxable;
        allTax += groupTax;
    }
    QList<Box> sum{gtd(QStringLiteral("Total"), Align::start, 0, true),
                   gtd(money(allTaxable, style), Align::end, valueWidth, true)};
    // The totals row leaves the rate cells blank and sums each component down its column.
    for (double amount : byName)
        sum << gcell(pdfbox::space(0), Align::end, rateWidth) << gtd(money(amount, style), Align::end, amountWidth, true);
    sum << gtd(money(allTax, style), Align::end, std::max(valueWidth, amountWidth), true);
    rows << pdfbox::rule(0.5, colors::light) << pdfbox::row(sum, Align::start);
    return pdfbox::column(rows);
}

Box statement(const QString &text, bool bold)
{
    return pdfbox::wrapped(text, font(9, bold));
}

Columns rateCardColumns(const QList<Service> &services, const Style &style, qreal bodyWidth)
{
    const Columns usual{24, 0, 70, 90};
    Columns needed(usual.size(), 0);
    // Only the rate column is measured; number and unit keep fixed widths and the service name
    // takes the rest.
    for (const Service &service : services)
        needed[3] = std::max(needed[3], cellWidth(price(service.rate, style), font(9), cellSide));
    return fitColumns(usual, needed, bodyWidth, bodyWidth / 3);
}

Box rateCardHeader(const Style &style, const Columns &columns)
{
    return pdfbox::row({th(QStringLiteral("#"), Align::center, columns[0], style),
                        th(QStringLiteral("SERVICE"), Align::start, columns[1], style),
                        th(QStringLiteral("UNIT"), Align::start, columns[2], style),
                        th(QStringLiteral("RATE"), Align::end, columns[3], style)},
                       Align::start)
        .filled(style.brand);
}

Box rateCardRow(const Service &service, int index, const Style &style, const Columns &columns)
{
    QList<Box> name{pdfbox::wrapped(service.name, font(9))};
    // A non-empty description is added under the name in smaller grey text.
    if (service.description && !service.description->isEmpty())
        name << pdfbox::wrapped(*service.description, font(8), colors::label);
    const QString unit = service.unit.isEmpty() ? QStringLiteral("\u2014") : service.unit;
    return tableRow({cell(pdfbox::text(QString::number(index + 1), font(8), colors::label), Align::center, columns[0], false),
                     cell(pdfbox::column(name), Align::start, columns[1], false),
                     cell(pdfbox::wrapped(unit, font(8), colors::label), Align::start, columns[2], false),
                     cell(numberText(price(service.rate, style), font(9), columns[3], cellSide), Align::end, columns[3], false)},
                    index);
}

Box totals(const QList<LineItem> &items, double total, double amountPaid, const QString &taxLabel, const Style &style,
           bool byRate)
{
    double subtotal = 0;
    for (const LineItem &item : items)
        subtotal += item.computedLineTotal();
    // An empty tax label defaults to "GST".
    const QString label = taxLabel.isEmpty() ? QStringLiteral("GST") : taxLabel;
    // `byRate` chooses a breakdown by rate instead of by tax name.
    const TaxBreakdown taxes = byRate ? aggregateTaxByRate(items, label) : aggregateTaxByName(items, label);
    double allTax = 0;
    for (const auto &[name, amount] : taxes)
        allTax += amount;
    // The service's stored total is what the client owes; a row reconciles it with the rounded lines.
    const double adjustment = CurrencyFormatter::roundToCents(total - CurrencyFormatter::roundToCents(subtotal + allTax));

    QList<Box> rows{totalRow(QStringLiteral("Subtotal"), money(subtotal, style))};
    // Only positive tax amounts get a row of their own.
    for (const auto &[name, amount] : taxes)
        if (amount > 0)
            rows << totalRow(name, money(amount, style));
    // Worked: a stored total of 1181.00 against lines of 1000.00 and tax of 180.00 shows an
    // Adjustment of 1.00; when the rounded sum equals the total, no row appears.
    if (adjustment != 0)
        rows << totalRow(QStringLiteral("Adjustment"), money(adjustment, style));
    rows << pdfbox::rule(0.5, colors::light) << totalRow(QStringLiteral("Grand Total"), money(total, style), true);
    // The paid and balance rows appear only when something was paid.
    if (amountPaid > 0) {
        rows << totalRow(QStringLiteral("Amount paid"), money(amountPaid, style)) << pdfbox::rule(1, style.brand)
             << totalRow(QStringLiteral("Balance due"), money(total - amountPaid, style), true, inkOnWhite(style.brand));
    }
    // The amounts end where the table's amounts end, inside the last cell's side space.
    const qreal side = style.gst ? gstCellSide : cellSide;
    // Worked: a GST document gets a block 214 points wide with 4 points of right padding, leaving
    // 210 for labels and amounts.
    return pdfbox::row({pdfbox::hspace(0).flexed(), pdfbox::column(rows).padded(QMarginsF(0, 0, side, 0)).sized(210 + side)},
                       Align::start);
}

Box notesHeading()
{
    return pdfbox::column({pdfbox::rule(0.5, colors::hairline), pdfbox::space(8),
                           pdfbox::text(QStringLiteral("Notes"), font(10, true)), pdfbox::space(3)});
}

QList<Box> notesLines(const QString &notes, qreal width, const QPaintDevice *device)
{
    QList<Box> lines;
    // The notes are broken into lines up front with the device's metrics, so each line becomes a
    // box of its own.
    for (const QString &line : pdfbox::breakLines(notes, font(9), width, device))
        lines << pdfbox::text(line, font(9));
    return lines;
}

Box footer(int page, int pageCount, const QString &signFor)
{
    const bool last = page == pageCount;
    const Box caption = pdfbox::text(QStringLiteral("Authorised Signatory"), font(8), colors::label);
    Box signature = pdfbox::column({pdfbox::rule(0.5, colors::label, 160), pdfbox::space(4), caption});
    // Mirrors the column built above: 0.5 for the rule, 4 for the space and the caption's line
    // height, plus the "For" line's height and 22 when it is present.
    qreal signatureHeight = 0.5 + 4 + QFontMetricsF(caption.font).height();
    if (!signFor.isEmpty()) {
        const Box forLine = pdfbox::text(QStringLiteral("For ") + signFor, font(9, true));
        signature = pdfbox::column({forLine, pdfbox::space(22), signature});
        signatureHeight += QFontMetricsF(forLine.font).height() + 22;
    }
    // Earlier pages keep the signature's room empty, so the footer's rule sits at the same height on
    // every page.
    if (!last)
        signature = pdfbox::space(signatureHeight);
    QList<Box> parts{signature.flexed()};
    // The page count is shown only when there is more than one page.
    if (pageCount > 1)
        parts << pdfbox::text(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount), font(8), colors::label);
    parts << pdfbox::column({pdfbox::text(QStringLiteral("Generated by Dorvelta"), font(7), colors::label)}, Align::end)
                 .flexed();
    return pdfbox::column({pdfbox::rule(0.5, colors::hairline), pdfbox::space(16), pdfbox::row(parts, Align::end)});
}

Box runningHeader(const QString &business, const QString &caption, const Style &style)
{
    // The business name takes the free width, with the caption right-aligned beside it and a
    // hairline below.
    return pdfbox::column({pdfbox::row({pdfbox::wrapped(business, font(10, true), inkOnWhite(style.brand)).flexed(),
                                        pdfbox::hspace(12), pdfbox::text(caption, font(9), colors::label)},
                                       Align::end),
                           pdfbox::space(6), pdfbox::rule(0.5, colors::hairline), pdfbox::space(12)});
}

QString fmtDate(const QString &text)
{
    // Empty dates show as an em dash, and text the parser cannot read is printed as it stands.
    if (text.isEmpty())
        return QStringLiteral("\u2014");
    if (!DateFormatter::parse(text))
        return text;
    return DateFormatter::display(text);
}

QString qty(double quantity)
{
    // Worked: 3.0 prints as "3" and 2.5 as "2.5"; infinities and NaN skip the first branch.
    if (std::isfinite(quantity) && quantity == std::trunc(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', QLocale::FloatingPointShortest);
}

QString price(const Number &unitPrice, const Style &style)
{
    // The price goes through the currency formatter's price variant rather than `money`.
    return CurrencyFormatter::formatPrice(unitPrice.toDouble(), style.currency);
}

namespace {

qreal luminance(const QColor &c)
{
    // Each channel's sRGB curve is undone before weighting, giving a relative luminance from 0 for
    // black to 1 for white.
    const auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lowest contrast ratio that `inkOn` and `inkOnWhite` accept.
constexpr qreal readable = 4.5;

} // namespace

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for the same colour to 21 for black on white; the order of the
    // arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkOn(const QColor &background)
{
    // Tried in order: white, then navy, then black, which is used even if it too falls under the
    // threshold.
    if (contrast(colors::white, background) >= readable)
        return colors::white;
    if (contrast(colors::navy, background) >= readable)
        return colors::navy;
    return Qt::black;
}

QColor inkOnWhite(const QColor &color)
{
    QColor ink = color.toRgb();
    // Alpha is forced opaque so a translucent brand colour is judged as solid.
    ink.setAlpha(255);
    // Black reads at 21:1, so the loop ends.
    for (qreal keep = 1.0; contrast(ink, colors::white) < readable && keep > 0; keep -= 0.04)
        ink = QColor::fromRgbF(color.redF() * keep, color.greenF() * keep, color.blueF() * keep);
    // Each loop step keeps 4% less of every channel, so the colour darkens toward black; if the
    // loop ends still under the threshold, black is used.
    if (contrast(ink, colors::white) < readable)
        ink = Qt::black;
    return ink;
}

} // namespace pdfblocks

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
    return CurrencyFormatter::format(amount, style.currency);
}

// Lines of the letterhead or the bill-to that are drawn only when their field is there.
void addWhenPresent(QList<Box> &lines, const std::optional<QString> &value, const QString &prefix, int size,
                    const QColor &color)
{
    if (value)
        lines << pdfbox::wrapped(prefix + *value, font(size), color);
}

// "State: Maharashtra (27)" under a registered business's GSTIN.
void addState(QList<Box> &lines, const Business &b, int size, const QColor &color)
{
    const QString code = stateOf(b);
    if (!code.isEmpty())
        lines << pdfbox::wrapped(QStringLiteral("State: ") + stateName(code), font(size), color);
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
        const QString dot = QStringLiteral("  \u00B7  ");
        if (!where.isEmpty())
            left << pdfbox::wrapped(where.join(QStringLiteral(", ")), font(9), colors::contact);
        QStringList contact;
        if (b.phone)
            contact << *b.phone;
        contact << b.email;
        left << pdfbox::wrapped(contact.join(dot), font(9), colors::contact);
        if (!registered.isEmpty())
            left << pdfbox::wrapped(registered.join(dot), font(9), colors::contact);
    } else {
        addWhenPresent(left, b.address, QString(), 9, colors::contact);
        addWhenPresent(left, b.city, QString(), 9, colors::contact);
        addWhenPresent(left, b.phone, QString(), 9, colors::contact);
        left << pdfbox::wrapped(b.email, font(9), colors::contact);
        addWhenPresent(left, b.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
    }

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
    if (style.gst) {
        addWhenPresent(contact, b.address, QString(), 9, colors::white);
        addWhenPresent(contact, b.city, QString(), 9, colors::white);
    }
    addWhenPresent(contact, b.phone, QString(), 9, colors::white);
    contact << pdfbox::text(b.email, font(9), colors::white);
    addWhenPresent(contact, b.gstin, QStringLiteral("GSTIN: "), 9, colors::white);
    if (style.gst)
        addState(contact, b, 9, colors::white);
    else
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
    if (style.gst) {
        addWhenPresent(right, b.address, QString(), 8, colors::faint);
        addWhenPresent(right, b.city, QString(), 8, colors::faint);
    }
    if (!b.email.isEmpty())
        right << pdfbox::text(b.email, font(8), colors::faint);
    addWhenPresent(right, b.phone, QString(), 8, colors::faint);
    addWhenPresent(right, b.gstin, QStringLiteral("GSTIN: "), 8, colors::faint);
    if (style.gst)
        addState(right, b, 8, colors::faint);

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

// A cell of the GST tables, which have nine columns on the page and so narrower inner spaces.
Box gcell(const Box &content, Align align, qreal width, bool headerCell = false)
{
    const QMarginsF inner = headerCell ? QMarginsF(4, 6, 4, 6) : QMarginsF(4, 5, 4, 5);
    Box c = pdfbox::column({content}, align).padded(inner);
    return width > 0 ? c.sized(width) : c.flexed();
}

Box gth(const QString &title, Align align, qreal width)
{
    return gcell(pdfbox::wrapped(title, font(7, true), colors::white), align, width, true);
}

// Numbers, codes and rates fit their columns on one line.
Box gtd(const QString &value, Align align, qreal width, bool bold = false)
{
    return gcell(pdfbox::text(value, font(8, bold)), align, width);
}

QString percent(const Number &rate) { return rate.toString() + QLatin1Char('%'); }

Box totalRow(const QString &label, const QString &value, bool bold = false, const QColor &color = Qt::black)
{
    const QFont f = bold ? font(11, true) : font(9);
    return pdfbox::row({pdfbox::wrapped(label, f, color).flexed(), pdfbox::text(value, f, color)}, Align::start)
        .padded(QMarginsF(0, 3, 0, 3));
}

} // namespace

void ensureFonts()
{
    pdffonts::ensureLoaded();
}

QFont font(int size, bool bold)
{
    QFont f(pdffonts::family());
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

Box docMeta(const QString &title, const std::optional<QString> &number, const QList<MetaRow> &rows, const Style &style,
            const QString &copyLabel)
{
    QList<Box> lines{pdfbox::text(title, font(17, true), style.brand)};
    if (!copyLabel.isEmpty())
        lines << pdfbox::text(copyLabel, font(8, true), colors::label) << pdfbox::space(2);
    if (number)
        lines << pdfbox::text(*number, font(11, true));
    lines << pdfbox::space(6);
    for (const MetaRow &r : rows)
        lines << pdfbox::row({pdfbox::text(r.label + QStringLiteral(": "), font(9), colors::label),
                              pdfbox::text(r.value, font(9, true))})
                     .padded(QMarginsF(0, 0, 0, 2));
    return pdfbox::column(lines, Align::end);
}

QString stateName(const QString &code)
{
    return code.isEmpty() ? QString() : gst::stateLabel(code);
}

QString stateOf(const Business &business)
{
    if (business.stateCode && !business.stateCode->isEmpty())
        return *business.stateCode;
    return gst::stateCodeOfGstin(business.gstin.value_or(QString()));
}

Box gstBillTo(const Client &client, const QString &fallbackState)
{
    QList<Box> lines{pdfbox::text(QStringLiteral("BILL TO"), font(8, true), colors::label), pdfbox::space(3),
                     pdfbox::wrapped(client.name, font(12, true))};
    addWhenPresent(lines, client.address, QString(), 9, colors::contact);
    addWhenPresent(lines, client.city, QString(), 9, colors::contact);
    addWhenPresent(lines, client.email, QString(), 9, colors::contact);
    addWhenPresent(lines, client.phone, QString(), 9, colors::contact);
    addWhenPresent(lines, client.gstin, QStringLiteral("GSTIN: "), 9, colors::contact);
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

// Widths of the GST table's fixed columns; the description takes what is left (about 140 points).
namespace gstcol {
constexpr qreal number = 18, hsn = 48, qty = 30, unit = 36, rate = 66, taxable = 70, gst = 34, amount = 72;
}

Box gstItemsHeader(const Style &style, bool withTax)
{
    QList<Box> cells{gth(QStringLiteral("#"), Align::center, gstcol::number),
                     gth(QStringLiteral("DESCRIPTION"), Align::start, 0),
                     gth(QStringLiteral("HSN/SAC"), Align::start, gstcol::hsn),
                     gth(QStringLiteral("QTY"), Align::end, gstcol::qty),
                     gth(QStringLiteral("UNIT"), Align::start, gstcol::unit),
                     gth(QStringLiteral("RATE"), Align::end, gstcol::rate)};
    if (withTax)
        cells << gth(QStringLiteral("TAXABLE VALUE"), Align::end, gstcol::taxable)
              << gth(QStringLiteral("GST %"), Align::end, gstcol::gst);
    cells << gth(QStringLiteral("AMOUNT"), Align::end, gstcol::amount);
    return pdfbox::row(cells, Align::start).filled(style.brand);
}

Box gstItemRow(const LineItem &item, int index, const Style &style, bool withTax)
{
    const QString dash = QStringLiteral("\u2014");
    const double taxable = item.computedLineTotal();
    QList<Box> cells{gcell(pdfbox::text(QString::number(index + 1), font(8), colors::label), Align::center, gstcol::number),
                     gcell(pdfbox::wrapped(item.description, font(8)), Align::start, 0),
                     gtd(item.hsnSac.value_or(dash), Align::start, gstcol::hsn),
                     gtd(qty(item.quantity.toDouble()), Align::end, gstcol::qty),
                     gcell(pdfbox::wrapped(item.unit.value_or(dash), font(8), colors::label), Align::start, gstcol::unit),
                     gtd(money(item.unitPrice.toDouble(), style), Align::end, gstcol::rate)};
    double amount = taxable;
    if (withTax) {
        amount = CurrencyFormatter::roundToCents(taxable + item.taxAmount());
        cells << gtd(money(taxable, style), Align::end, gstcol::taxable)
              << gtd(percent(item.taxRate), Align::end, gstcol::gst);
    }
    cells << gtd(money(amount, style), Align::end, gstcol::amount);
    return tableRow(cells, index);
}

bool hasTax(const QList<LineItem> &items, const QString &taxLabel)
{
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
        const QString hsn = item.hsnSac.value_or(QStringLiteral("\u2014"));
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return g.hsn == hsn && g.rate == item.taxRate; });
        if (found == groups.end())
            groups.append(Group{hsn, item.taxRate, {item}});
        else
            found->lines << item;
    }

    constexpr qreal rateWidth = 38, amountWidth = 70, valueWidth = 76;
    QList<Box> head{gth(QStringLiteral("HSN/SAC"), Align::start, 0),
                    gth(QStringLiteral("TAXABLE VALUE"), Align::end, valueWidth)};
    for (const QString &name : names)
        head << gth(name + QStringLiteral(" RATE"), Align::end, rateWidth)
             << gth(name + QStringLiteral(" AMOUNT"), Align::end, amountWidth);
    head << gth(QStringLiteral("TOTAL TAX"), Align::end, valueWidth);

    QList<Box> rows{pdfbox::column({pdfbox::text(QStringLiteral("Tax summary"), font(9, true)), pdfbox::space(4)}),
                    pdfbox::row(head, Align::start).filled(style.brand)};
    double allTaxable = 0, allTax = 0;
    QList<double> byName(names.size(), 0);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const Group &group = groups[g];
        double taxable = 0;
        for (const LineItem &line : group.lines)
            taxable += line.computedLineTotal();
        const TaxBreakdown shares = aggregateTaxByName(group.lines, taxLabel);
        QList<Box> cells{gtd(group.hsn, Align::start, 0), gtd(money(taxable, style), Align::end, valueWidth)};
        double groupTax = 0;
        for (qsizetype n = 0; n < names.size(); ++n) {
            double share = 0;
            for (const auto &[name, amount] : shares)
                if (name == names[n])
                    share = amount;
            // The component's rate on these lines; a line without components pays its whole rate.
            QString rate = QStringLiteral("\u2014");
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
        cells << gtd(money(groupTax, style), Align::end, valueWidth);
        rows << tableRow(cells, int(g));
        allTaxable += taxable;
        allTax += groupTax;
    }
    QList<Box> sum{gtd(QStringLiteral("Total"), Align::start, 0, true),
                   gtd(money(allTaxable, style), Align::end, valueWidth, true)};
    for (double amount : byName)
        sum << gcell(pdfbox::space(0), Align::end, rateWidth) << gtd(money(amount, style), Align::end, amountWidth, true);
    sum << gtd(money(allTax, style), Align::end, valueWidth, true);
    rows << pdfbox::rule(0.5, colors::light) << pdfbox::row(sum, Align::start);
    return pdfbox::column(rows);
}

Box statement(const QString &text, bool bold)
{
    return pdfbox::wrapped(text, font(9, bold));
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

Box totals(const QList<LineItem> &items, double total, double amountPaid, const QString &taxLabel, const Style &style,
           bool byRate)
{
    double subtotal = 0;
    for (const LineItem &item : items)
        subtotal += item.computedLineTotal();
    const QString label = taxLabel.isEmpty() ? QStringLiteral("GST") : taxLabel;
    const TaxBreakdown taxes = byRate ? aggregateTaxByRate(items, label) : aggregateTaxByName(items, label);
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

Box footer(int page, int pageCount, const QString &signFor)
{
    const bool last = page == pageCount;
    const Box caption = pdfbox::text(QStringLiteral("Authorised Signatory"), font(8), colors::label);
    Box signature = pdfbox::column({pdfbox::rule(0.5, colors::label, 160), pdfbox::space(4), caption});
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

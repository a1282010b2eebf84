/*
 * Sums line taxes into display rows and totals. `aggregate` walks each line once: a componentless
 * line's tax goes under a fallback label, and a line with components has its tax split by rate
 * share. `addTo` merges rows with the same label and keeps the order in which labels first appear.
 * `totalsOf` and `taxSummary` serve the builder's totals and line captions.
 */
#include "features/documents/domain/tax_arithmetic.h"

#include <QStringList>

namespace {
void addTo(TaxBreakdown &rows, const QString &name, double amount)
{
    // Finds an existing row by label, so a repeated name accumulates instead of adding a second
    // row.
    for (auto &row : rows) {
        if (row.first == name) {
            row.second += amount;
            return;
        }
    }
    rows.append({name, amount});
}
TaxBreakdown aggregate(const QList<LineItem> &lines, const QString &fallbackLabel, bool byRate)
{
    TaxBreakdown rows;
    for (const LineItem &line : lines) {
        const double lineTax = line.taxAmount();
        if (line.taxComponents.isEmpty()) {
            if (lineTax != 0)
                addTo(rows, fallbackLabel, lineTax);
            continue;
        }
        const double lineRate = line.taxRate.toDouble();
        for (const TaxComponent &c : line.taxComponents) {
            const double rate = c.rate.toDouble();
            if (rate == 0)
                continue;
            // Each share is in proportion to the component's rate: a line with 18.00 tax at 18%
            // gives 9.00 to CGST at 9. When the line rate is 0, the share is 0, which avoids
            // dividing by zero.
            const double share = lineRate == 0 ? 0 : lineTax * rate / lineRate;
            // By rate, the label includes the rate, so "CGST @ 9%" and "CGST @ 2.5%" stay as
            // separate rows.
            if (share != 0)
                addTo(rows, byRate ? c.name + QStringLiteral(" @ ") + c.rate.toString() + u'%' : c.name, share);
        }
    }
    return rows;
}
} // namespace

TaxBreakdown aggregateTaxByName(const QList<LineItem> &lines, const QString &fallbackLabel)
{
    return aggregate(lines, fallbackLabel, false);
}

TaxBreakdown aggregateTaxByRate(const QList<LineItem> &lines, const QString &fallbackLabel)
{
    return aggregate(lines, fallbackLabel, true);
}

LineTotals totalsOf(const QList<LineItem> &lines, bool taxExempt)
{
    LineTotals t;
    for (const LineItem &line : lines) {
        t.subtotal += line.computedLineTotal();
        // An exempt document still sums its line amounts but adds no tax.
        if (!taxExempt)
            t.tax += line.taxAmount();
    }
    t.total = t.subtotal + t.tax;
    return t;
}

QString taxSummary(const LineItem &line, const QString &taxLabel)
{
    if (line.taxComponents.isEmpty())
        return line.taxRate.toString() + QStringLiteral("% ") + taxLabel;
    return taxSummary(line.taxComponents);
}

QString taxSummary(const QList<TaxComponent> &components)
{
    QStringList parts;
    for (const TaxComponent &c : components)
        parts.append(c.name + u' ' + c.rate.toString() + u'%');
    return parts.join(QStringLiteral(" + "));
}

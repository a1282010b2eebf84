#pragma once

#include "features/documents/domain/line_item.h"

#include <QList>
#include <QPair>
#include <QString>

// Tax rows by name in the order each name first appears: (name, amount).
using TaxBreakdown = QList<QPair<QString, double>>;

// The tax of the lines by name. A line without components adds its rounded tax under
// `fallbackLabel` (the business's tax label); a line with components splits its rounded tax among
// them in proportion to their rates, so two 9% halves of an 18% line each get exactly half. Shares
// are added unrounded and may carry fractions of a cent. Zero amounts create no entry; callers show
// only entries above 0.
TaxBreakdown aggregateTaxByName(const QList<LineItem> &lines, const QString &fallbackLabel);
// The same shares by name and rate, as a tax invoice prints them: "CGST @ 9%", "CGST @ 2.5%".
TaxBreakdown aggregateTaxByRate(const QList<LineItem> &lines, const QString &fallbackLabel);

// Sub-total, tax and total of lines not yet saved, as the builder shows them. Each line is rounded
// to cents on its own; the sums are not rounded again.
struct LineTotals {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};
LineTotals totalsOf(const QList<LineItem> &lines, bool taxExempt = false);

// "18% GST" for a line without components, else its components as taxSummary gives them.
QString taxSummary(const LineItem &line, const QString &taxLabel);
// "CGST 9% + SGST 9%".
QString taxSummary(const QList<TaxComponent> &components);

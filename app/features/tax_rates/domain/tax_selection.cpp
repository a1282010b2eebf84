/*
 * Helpers for the tax chips: adding two numbers and collecting the ids of default rates.
 */
#include "features/tax_rates/domain/tax_selection.h"

Number addNumbers(const Number &a, const Number &b)
{
    if (a.isInteger() && b.isInteger())
        return Number(a.toInteger() + b.toInteger());
    // For example, 9 + 0.5 falls back to doubles and gives 9.5.
    return Number(a.toDouble() + b.toDouble());
}

QSet<QString> defaultRateIds(const QList<TaxRate> &rates)
{
    QSet<QString> out;
    for (const TaxRate &r : rates)
        if (r.isDefault)
            out.insert(r.id);
    return out;
}

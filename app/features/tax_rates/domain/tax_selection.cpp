#include "features/tax_rates/domain/tax_selection.h"

Number addNumbers(const Number &a, const Number &b)
{
    if (a.isInteger() && b.isInteger())
        return Number(a.toInteger() + b.toInteger());
    return Number(a.toDouble() + b.toDouble());
}

Number selectedRatesTotal(const QList<TaxRate> &rates, const QSet<QString> &selected)
{
    Number total(0);
    for (const TaxRate &r : rates)
        if (selected.contains(r.id))
            total = addNumbers(total, r.rate);
    return total;
}

QList<TaxComponent> selectedComponents(const QList<TaxRate> &rates, const QSet<QString> &selected)
{
    QList<TaxComponent> out;
    for (const TaxRate &r : rates)
        if (selected.contains(r.id))
            out.append(TaxComponent{r.name, r.rate});
    return out;
}

QSet<QString> defaultRateIds(const QList<TaxRate> &rates)
{
    QSet<QString> out;
    for (const TaxRate &r : rates)
        if (r.isDefault)
            out.insert(r.id);
    return out;
}

QSet<QString> ratesMatching(const QList<TaxRate> &rates, const QList<TaxComponent> &components)
{
    QSet<QString> out;
    for (const TaxRate &r : rates)
        for (const TaxComponent &c : components)
            if (c.name == r.name && c.rate.toDouble() == r.rate.toDouble())
                out.insert(r.id);
    return out;
}

QSet<QString> toggled(QSet<QString> selected, const QString &id)
{
    if (!selected.remove(id))
        selected.insert(id);
    return selected;
}

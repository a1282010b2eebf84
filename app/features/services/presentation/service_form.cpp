/*
 * Converts between a stored service and the sheet's field texts, and picks the tax chips a sheet
 * opens with. serviceFromForm validates the texts, trims them and takes the tax either from the
 * chips or from the manual field.
 */
#include "features/services/presentation/service_form.h"


namespace {
// Whitespace-only text counts as empty and becomes none.
std::optional<QString> noneWhenEmpty(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
} // namespace

ServiceForm ServiceForm::from(const std::optional<Service> &existing)
{
    if (!existing)
        return ServiceForm{{}, {}, {}, {}, QStringLiteral("18"), {}};
    return ServiceForm{existing->name,
                       existing->description.value_or(QString()),
                       existing->rate.toString(),
                       existing->unit,
                       existing->taxRate.toString(),
                       existing->hsnSac.value_or(QString())};
}

TaxChoices serviceTaxChoices(const QList<TaxRate> &rates, const std::optional<Service> &existing)
{
    if (!existing)
        return TaxChoices::forNew(rates);
    return TaxChoices::forStored(rates, {existing->taxRate, existing->taxComponents});
}

std::optional<Service> serviceFromForm(const ServiceForm &form, const TaxChoices &tax, const QString &id)
{
    const std::optional<Number> rate = Number::parse(form.rate);
    // The name is checked after trimming, so "  " is rejected just like "".
    if (form.name.trimmed().isEmpty() || !rate)
        return std::nullopt;
    Service s;
    s.id = id;
    s.name = form.name.trimmed();
    s.description = noneWhenEmpty(form.description);
    s.rate = *rate;
    s.unit = form.unit.trimmed();
    // Without rates on offer the manual text is parsed, and anything unparsable gives 0.
    if (tax.isEmpty()) {
        s.taxRate = Number::parse(form.manualTaxRate).value_or(Number(0));
    } else {
        s.taxRate = tax.total();
        s.taxComponents = tax.components();
    }
    s.hsnSac = noneWhenEmpty(form.hsnSac);
    // Every saved service is marked active, including an edited one that was inactive.
    s.isActive = true;
    return s;
}

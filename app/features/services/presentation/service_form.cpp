#include "features/services/presentation/service_form.h"

#include "features/tax_rates/domain/tax_selection.h"

namespace {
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

QSet<QString> seedTaxSelection(const QList<TaxRate> &rates, const std::optional<Service> &existing)
{
    if (!existing)
        return defaultRateIds(rates);
    return ratesMatching(rates, existing->taxComponents);
}

std::optional<Service> serviceFromForm(const ServiceForm &form, const QList<TaxRate> &rates,
                                       const QSet<QString> &selected, const QString &id)
{
    const std::optional<Number> rate = Number::parse(form.rate);
    if (form.name.trimmed().isEmpty() || !rate)
        return std::nullopt;
    Service s;
    s.id = id;
    s.name = form.name.trimmed();
    s.description = noneWhenEmpty(form.description);
    s.rate = *rate;
    s.unit = form.unit.trimmed();
    if (rates.isEmpty()) {
        s.taxRate = Number::parse(form.manualTaxRate).value_or(Number(0));
    } else {
        s.taxRate = selectedRatesTotal(rates, selected);
        s.taxComponents = selectedComponents(rates, selected);
    }
    s.hsnSac = noneWhenEmpty(form.hsnSac);
    s.isActive = true;
    return s;
}

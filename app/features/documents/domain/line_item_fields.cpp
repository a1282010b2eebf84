#include "features/documents/domain/line_item_fields.h"

#include "features/tax_rates/domain/tax_selection.h"

LineItemFields LineItemFields::from(const std::optional<LineItem> &existing)
{
    LineItemFields f;
    if (!existing) {
        f.quantity = QStringLiteral("1");
        f.manualTaxRate = QStringLiteral("0");
        return f;
    }
    f.description = existing->description;
    f.quantity = existing->quantity.toString();
    f.unitPrice = existing->unitPrice.toString();
    f.manualTaxRate = existing->taxComponents.isEmpty() ? existing->taxRate.toString() : QStringLiteral("0");
    f.serviceId = existing->serviceId;
    if (existing->serviceId)
        f.serviceComponents = existing->taxComponents;
    return f;
}

LineItemFields LineItemFields::withService(const Service &service) const
{
    LineItemFields f = *this;
    f.serviceId = service.id;
    f.description = service.name;
    f.unitPrice = service.rate.toString();
    f.serviceComponents = service.taxComponents;
    return f;
}

QSet<QString> seedLineTaxSelection(const QList<TaxRate> &rates, const std::optional<LineItem> &existing,
                                   const LineItemFields &fields)
{
    if (fields.serviceId)
        return {};
    if (existing && !existing->taxComponents.isEmpty())
        return ratesMatching(rates, existing->taxComponents);
    if (!existing)
        return defaultRateIds(rates);
    return {};
}

LineTax lineTaxOf(const LineItemFields &fields, const QList<TaxRate> &rates, const QSet<QString> &selected)
{
    if (fields.serviceId) {
        Number total(0);
        for (const TaxComponent &c : fields.serviceComponents)
            total = addNumbers(total, c.rate);
        return {total, fields.serviceComponents};
    }
    if (!rates.isEmpty())
        return {selectedRatesTotal(rates, selected), selectedComponents(rates, selected)};
    return {Number::parse(fields.manualTaxRate).value_or(Number(0)), {}};
}

std::optional<LineItem> lineFromFields(const LineItemFields &fields, const QList<TaxRate> &rates,
                                       const QSet<QString> &selected, const std::optional<QString> &existingId)
{
    const QString description = fields.description.trimmed();
    const std::optional<Number> quantity = Number::parse(fields.quantity);
    const std::optional<Number> unitPrice = Number::parse(fields.unitPrice);
    if (description.isEmpty() || !quantity || !unitPrice)
        return std::nullopt;
    const LineTax tax = lineTaxOf(fields, rates, selected);
    LineItem line;
    line.id = existingId;
    line.serviceId = fields.serviceId;
    line.description = description;
    line.quantity = *quantity;
    line.unitPrice = *unitPrice;
    line.taxRate = tax.rate;
    line.taxComponents = tax.components;
    return line;
}

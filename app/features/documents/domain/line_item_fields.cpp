/*
 * Turns a line item into the editable texts of the line form and back. `from` seeds the texts and
 * `withService` overwrites them with a picked service. `lineTaxChoices` decides which tax chips
 * start on, and `lineFromFields` reads the texts into a LineItem, taking its tax from `lineTaxOf`.
 * A line tied to a service keeps its tax in serviceComponents and serviceTaxRate, and that tax
 * outranks both the chips and the typed percentage.
 */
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
    // A stored line with components has its tax carried by the chips, so the typed field starts at
    // "0"; only a componentless line shows its own rate, for example 18 becomes "18".
    f.manualTaxRate = existing->taxComponents.isEmpty() ? existing->taxRate.toString() : QStringLiteral("0");
    f.serviceId = existing->serviceId;
    f.hsnSac = existing->hsnSac.value_or(QString());
    // Only a service line copies its stored tax into the service fields; lineTaxOf then returns
    // that tax unchanged instead of what the chips give.
    if (existing->serviceId) {
        f.serviceComponents = existing->taxComponents;
        f.serviceTaxRate = existing->taxRate;
    }
    return f;
}

LineItemFields LineItemFields::withService(const Service &service) const
{
    LineItemFields f = *this;
    f.serviceId = service.id;
    f.description = service.name;
    f.unitPrice = service.rate.toString();
    // A blank or missing code on the service leaves whatever code was already typed.
    if (service.hsnSac && !service.hsnSac->trimmed().isEmpty())
        f.hsnSac = service.hsnSac->trimmed();
    f.serviceComponents = service.taxComponents;
    if (service.taxComponents.isEmpty()) {
        f.serviceTaxRate = service.taxRate;
    } else {
        // The total is the sum of the parts: CGST 9 and SGST 9 give 18.
        f.serviceTaxRate = Number(0);
        for (const TaxComponent &c : service.taxComponents)
            f.serviceTaxRate = addNumbers(f.serviceTaxRate, c.rate);
    }
    return f;
}

TaxChoices lineTaxChoices(const QList<TaxRate> &rates, const std::optional<LineItem> &existing, const LineItemFields &fields)
{
    if (!existing)
        return TaxChoices::forNew(rates);
    // The service's tax is held in the fields, so no stored chip starts on.
    if (fields.serviceId)
        return TaxChoices::forStored(rates, {Number(0), {}});
    return TaxChoices::forStored(rates, {existing->taxRate, existing->taxComponents});
}

LineTax lineTaxOf(const LineItemFields &fields, const TaxChoices &tax)
{
    if (fields.serviceId)
        return {fields.serviceTaxRate, fields.serviceComponents};
    if (!tax.isEmpty())
        return {tax.total(), tax.components()};
    // A typed rate that does not read as a number, such as "abc", becomes 0.
    return {Number::parse(fields.manualTaxRate).value_or(Number(0)), {}};
}

std::optional<LineItem> lineFromFields(const LineItemFields &fields, const TaxChoices &tax, const std::optional<QString> &existingId)
{
    const QString description = fields.description.trimmed();
    const std::optional<Number> quantity = Number::parse(fields.quantity);
    const std::optional<Number> unitPrice = Number::parse(fields.unitPrice);
    if (description.isEmpty() || !quantity || !unitPrice)
        return std::nullopt;
    const LineTax lineTax = lineTaxOf(fields, tax);
    LineItem line;
    line.id = existingId;
    line.serviceId = fields.serviceId;
    line.description = description;
    line.quantity = *quantity;
    line.unitPrice = *unitPrice;
    line.taxRate = lineTax.rate;
    line.taxComponents = lineTax.components;
    // A code of only spaces leaves hsnSac unset rather than empty.
    const QString hsn = fields.hsnSac.trimmed();
    if (!hsn.isEmpty())
        line.hsnSac = hsn;
    return line;
}

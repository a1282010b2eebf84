/*
 * Reads a line item from the service's JSON and writes it back in two forms: a QJsonObject, and
 * text with a fixed key order built with OrderedJson. Both forms carry the same fields. The file
 * also computes the line's pre-tax amount and tax to cents. copyWith makes edited copies that drop
 * the service's line total.
 */
#include "features/documents/domain/line_item.h"

#include "core/network/json_reader.h"
#include "core/utils/currency_formatter.h"
#include "features/documents/domain/json_list.h"
#include "features/documents/domain/ordered_json.h"

#include <QJsonArray>

LineItem LineItem::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "line item");
    LineItem line;
    line.id = json::optionalString(o, "id");
    line.serviceId = json::optionalString(o, "service_id");
    line.description = json::requireString(o, "description");
    line.unit = json::optionalString(o, "unit");
    line.hsnSac = json::optionalString(o, "hsn_sac");
    // A missing quantity reads as 1. A line_total that does not read leaves lineTotal empty, so
    // the amount is then computed from quantity and price.
    line.quantity = Number::fromJson(o.value(QLatin1String("quantity")), Number(1));
    line.unitPrice = Number::fromJson(o.value(QLatin1String("unit_price")));
    line.taxRate = Number::fromJson(o.value(QLatin1String("tax_rate")));
    for (const QJsonValue &c : json::listOrEmpty(o, "tax_components"))
        line.taxComponents.append(TaxComponent::fromJson(c));
    line.lineTotal = Number::tryFromJson(o.value(QLatin1String("line_total")));
    return line;
}

QJsonObject LineItem::toJson() const
{
    QJsonObject o;
    if (serviceId)
        o.insert("service_id", *serviceId);
    o.insert("description", description);
    if (hsnSac)
        o.insert("hsn_sac", *hsnSac);
    o.insert("quantity", quantity.toJson());
    o.insert("unit_price", unitPrice.toJson());
    o.insert("tax_rate", taxRate.toJson());
    if (!taxComponents.isEmpty()) {
        QJsonArray components;
        for (const TaxComponent &c : taxComponents)
            components.append(c.toJson());
        o.insert("tax_components", components);
    }
    return o;
}

QByteArray LineItem::toJsonText() const
{
    OrderedJson o;
    if (serviceId)
        o.add("service_id", *serviceId);
    o.add("description", description);
    if (hsnSac)
        o.add("hsn_sac", *hsnSac);
    o.add("quantity", quantity.toJson())
        .add("unit_price", unitPrice.toJson())
        .add("tax_rate", taxRate.toJson());
    if (!taxComponents.isEmpty()) {
        QList<QByteArray> components;
        for (const TaxComponent &c : taxComponents)
            components.append(c.toJsonText());
        o.addText("tax_components", OrderedJson::arrayText(components));
    }
    return o.text();
}

double LineItem::computedLineTotal() const
{
    // The service's line total wins when present. For example, a stored line with line total 95,
    // quantity 2 and unit price 50 gives 95; it gives 100 only after a copy.
    const double amount = lineTotal ? lineTotal->toDouble() : quantity.toDouble() * unitPrice.toDouble();
    return CurrencyFormatter::roundToCents(amount);
}

double LineItem::taxAmount() const
{
    // The tax is taken on the already rounded amount and rounded again, using taxRate alone and
    // not the components. For example, 100.00 at 18 gives 18.00.
    return CurrencyFormatter::roundToCents(computedLineTotal() * taxRate.toDouble() / 100);
}

LineItem LineItem::copyWith(const LineItemChanges &c) const
{
    LineItem line = *this;
    if (c.description) line.description = *c.description;
    if (c.quantity) line.quantity = *c.quantity;
    if (c.unitPrice) line.unitPrice = *c.unitPrice;
    if (c.taxRate) line.taxRate = *c.taxRate;
    // The nested optional lets a change clear the code: an inner nullopt removes it, while an
    // outer one leaves it as it was.
    if (c.hsnSac) line.hsnSac = *c.hsnSac;
    if (c.taxComponents) line.taxComponents = *c.taxComponents;
    // Cleared even when the changes are empty. copyWith({}) on the line with line total 95 above
    // therefore computes 2 × 50 = 100.
    line.lineTotal = std::nullopt;
    return line;
}

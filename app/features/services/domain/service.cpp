/*
 * Converts a Service to and from the server's JSON. fromJson requires id and name and fills
 * defaults for the other fields. toJson and toJsonText write the same fields; toJsonText builds
 * its text through OrderedJson so the keys come out in a fixed order.
 */
#include "features/services/domain/service.h"

#include "core/network/json_reader.h"
#include "features/documents/domain/json_list.h"
#include "features/documents/domain/ordered_json.h"

#include <QJsonArray>

namespace {
QJsonValue orNull(const std::optional<QString> &v)
{
    // Missing optional text is written as an explicit null rather than being left out, so the key
    // is always sent.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
} // namespace

Service Service::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "service");
    Service s;
    s.id = json::requireString(o, "id");
    s.name = json::requireString(o, "name");
    s.description = json::optionalString(o, "description");
    s.rate = Number::fromJson(o.value(QLatin1String("rate")));
    // A missing unit becomes an empty string.
    s.unit = json::stringOr(o, "unit", QString());
    // When the tax rate does not read, it falls back to 18.
    s.taxRate = Number::fromJson(o.value(QLatin1String("tax_rate")), Number(18));
    for (const QJsonValue &c : json::listOrEmpty(o, "tax_components"))
        s.taxComponents.append(TaxComponent::fromJson(c));
    s.hsnSac = json::optionalString(o, "hsn_sac");
    const QJsonValue active = o.value(QLatin1String("is_active"));
    // Anything but a JSON boolean, including a missing key, counts as active.
    s.isActive = active.isBool() ? active.toBool() : true;
    return s;
}

QJsonObject Service::toJson() const
{
    QJsonObject o;
    o.insert("name", name);
    o.insert("description", orNull(description));
    o.insert("rate", rate.toJson());
    o.insert("unit", unit);
    o.insert("tax_rate", taxRate.toJson());
    // The key is written only when there are components, so a service without any sends no
    // tax_components at all.
    if (!taxComponents.isEmpty()) {
        QJsonArray parts;
        for (const TaxComponent &c : taxComponents)
            parts.append(c.toJson());
        o.insert("tax_components", parts);
    }
    o.insert("hsn_sac", orNull(hsnSac));
    return o;
}

QByteArray Service::toJsonText() const
{
    OrderedJson body;
    body.add("name", name).add("description", orNull(description)).add("rate", rate.toJson()).add("unit", unit);
    body.add("tax_rate", taxRate.toJson());
    if (!taxComponents.isEmpty()) {
        QList<QByteArray> parts;
        for (const TaxComponent &c : taxComponents)
            parts.append(c.toJsonText());
        // addText places the already built array text as it is, so each component keeps its own
        // key order.
        body.addText("tax_components", OrderedJson::arrayText(parts));
    }
    body.add("hsn_sac", orNull(hsnSac));
    return body.text();
}

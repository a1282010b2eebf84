/*
 * Converts a tax component to and from JSON. toJsonText writes the ordered form used in request
 * bodies; toJson writes the QJsonObject form.
 */
#include "features/documents/domain/tax_component.h"

#include "core/network/json_reader.h"
#include "features/documents/domain/ordered_json.h"

TaxComponent TaxComponent::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "tax component");
    // Only the name is required; the rate value is passed to Number::fromJson as it is.
    return TaxComponent{json::requireString(o, "name"), Number::fromJson(o.value(QLatin1String("rate")))};
}

QJsonObject TaxComponent::toJson() const
{
    QJsonObject o;
    o.insert("name", name);
    o.insert("rate", rate.toJson());
    return o;
}

QByteArray TaxComponent::toJsonText() const
{
    return OrderedJson().add("name", name).add("rate", rate.toJson()).text();
}

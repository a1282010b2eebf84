/*
 * Reads a tax rate from the service's JSON and writes back the fields it sends, either as an
 * object or as text in a fixed order.
 */
#include "features/tax_rates/domain/tax_rate.h"

#include "core/network/json_reader.h"
#include "features/documents/domain/ordered_json.h"

namespace {
bool flagOr(const QJsonObject &o, const char *key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A flag that is missing, null or not a boolean takes the fallback.
    return v.isBool() ? v.toBool() : fallback;
}
} // namespace

TaxRate TaxRate::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "tax rate");
    TaxRate r;
    r.id = json::requireString(o, "id");
    r.name = json::requireString(o, "name");
    r.rate = Number::fromJson(o.value(QLatin1String("rate")));
    r.isDefault = flagOr(o, "is_default", false);
    r.isActive = flagOr(o, "is_active", true);
    return r;
}

QJsonObject TaxRate::toJson() const
{
    QJsonObject o;
    // No id and no is_active are written.
    o.insert("name", name);
    o.insert("rate", rate.toJson());
    o.insert("is_default", isDefault);
    return o;
}

QByteArray TaxRate::toJsonText() const
{
    // QJsonObject keeps its keys sorted, so the ordered text is built through OrderedJson instead.
    return OrderedJson().add("name", name).add("rate", rate.toJson()).add("is_default", isDefault).text();
}

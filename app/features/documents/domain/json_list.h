#pragma once

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>

namespace json {

// The list under `key`: empty when missing or null; anything else than a list fails, so a record is
// never read with half its lines.
inline QJsonArray listOrEmpty(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw JsonTypeError(std::string("\"") + key + "\" is not a list");
    return v.toArray();
}

} // namespace json

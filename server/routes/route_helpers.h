#pragma once

#include "http/api_types.h"

namespace dorvelta::server {

// The body as a JSON object, or INVALID_JSON.
QJsonObject jsonBody(const ApiRequest &request);

// A whole-number query parameter; absent gives the fallback, bad or out-of-range text a
// VALIDATION_ERROR naming the parameter. Values above max are capped.
int queryInt(const ApiRequest &request, const QString &key, int fallback, int min, int max);

// {"data": [...], "meta": {"total", "limit", "offset"}}
QJsonObject page(const QJsonArray &data, qint64 total, int limit, int offset);

constexpr int MaxPageSize = 100;

} // namespace dorvelta::server

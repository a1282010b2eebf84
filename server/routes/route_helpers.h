#pragma once

#include "domain/document_query.h"
#include "http/api_types.h"

#include <optional>

namespace dorvelta::server {

// The body as a JSON object: UNSUPPORTED_MEDIA_TYPE unless it is declared as JSON, else
// INVALID_JSON when it is not an object.
QJsonObject jsonBody(const ApiRequest &request);

// A whole-number query parameter; absent gives the fallback, bad or out-of-range text a
// VALIDATION_ERROR naming the parameter. Values above max are capped.
int queryInt(const ApiRequest &request, const QString &key, int fallback, int min, int max);

// {"data": [...], "meta": {"total", "limit", "offset"}}
QJsonObject page(const QJsonArray &data, qint64 total, int limit, int offset);
// The same page around rows that are already JSON text (`dataArray` is "[...]").
QByteArray pageBytes(const QByteArray &dataArray, qint64 total, int limit, int offset);
// With "next" in meta: where the page after this one starts, or null at the end.
QByteArray pageBytes(const QByteArray &dataArray, qint64 total, int limit, int offset,
                     const std::optional<ListCursor> &next);

constexpr int MaxPageSize = 100;

} // namespace dorvelta::server

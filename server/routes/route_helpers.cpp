/*
 * Shared pieces for route handlers: reading a JSON body, reading a bounded integer query
 * parameter, and building the paged list envelope. The envelope is built either as a QJsonObject
 * or by splicing rows that are already JSON text into bytes. The cursor variant of pageBytes
 * reuses the plain one and then rewrites its tail, so both must keep the same closing "}}" shape.
 */
#include "routes/route_helpers.h"

#include "domain/validation.h"

namespace dorvelta::server {

QJsonObject jsonBody(const ApiRequest &request)
{
    requireJsonContentType(request);
    return parseJsonObject(request.body);
}

int queryInt(const ApiRequest &request, const QString &key, int fallback, int min, int max)
{
    if (!request.query.hasQueryItem(key))
        return fallback;
    bool ok = false;
    const int value = request.query.queryItemValue(key, QUrl::FullyDecoded).trimmed().toInt(&ok);
    if (!ok || value < min)
        throw ApiError::validation(key, QStringLiteral("%1 must be a whole number of at least %2.").arg(key).arg(min));
    // Values that are too large are clamped rather than refused: limit=500 with max 100 yields
    // 100, while limit=0 with min 1 is an error.
    return std::min(value, max);
}

QJsonObject page(const QJsonArray &data, qint64 total, int limit, int offset)
{
    return {{QStringLiteral("data"), data},
            {QStringLiteral("meta"), QJsonObject{{QStringLiteral("total"), total},
                                                 {QStringLiteral("limit"), limit},
                                                 {QStringLiteral("offset"), offset}}}};
}

QByteArray pageBytes(const QByteArray &dataArray, qint64 total, int limit, int offset)
{
    // Appended into one buffer: a page can be a few hundred KiB, and every intermediate
    // copy of that is a fresh allocation the kernel has to map.
    QByteArray out;
    out.reserve(dataArray.size() + 96);
    out.append(R"({"data":)").append(dataArray).append(R"(,"meta":{"limit":)").append(QByteArray::number(limit));
    out.append(R"(,"offset":)").append(QByteArray::number(offset)).append(R"(,"total":)");
    out.append(QByteArray::number(total)).append("}}");
    return out;
}

QByteArray pageBytes(const QByteArray &dataArray, qint64 total, int limit, int offset,
                     const std::optional<ListCursor> &next)
{
    QByteArray out = pageBytes(dataArray, total, limit, offset);
    // Drops the closing "}}" of meta so "next" can join it, e.g. ..."total":3}} becomes
    // ..."total":3,"next":null}}.
    out.chop(2);
    out.append(R"(,"next":)").append(next ? '"' + next->encode() + '"' : QByteArray("null")).append("}}");
    return out;
}

} // namespace dorvelta::server

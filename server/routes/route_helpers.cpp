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
    return R"({"data":)" + dataArray + R"(,"meta":{"limit":)" + QByteArray::number(limit) + R"(,"offset":)"
           + QByteArray::number(offset) + R"(,"total":)" + QByteArray::number(total) + "}}";
}

} // namespace dorvelta::server

/*
 * Helpers that fetch one page of raw object rows, or send a body exactly as written; every request
 * passes through guarded, so failures arrive as AppException.
 */
#include "core/network/rest_resource.h"

namespace rest {

QUrlQuery firstPage()
{
    return QUrlQuery{{QStringLiteral("limit"), QStringLiteral("100")}};
}

QCoro::Task<Paginated<QJsonObject>> objectPage(std::shared_ptr<ApiClient> client, QString path, QUrlQuery query)
{
    auto request = guarded(client->get(path, query));
    const ApiResponse r = co_await std::move(request);
    co_return Paginated<QJsonObject>::fromJson(r.data, [](const QJsonValue &v) { return json::requireObject(v, "row"); });
}

QCoro::Task<ApiResponse> sendGuarded(std::shared_ptr<ApiClient> client, QByteArray method, QString path,
                                     QByteArray body)
{
    // The body is set on the request directly rather than through the client's writer.
    ApiRequest request = client->newRequest(method, path);
    request.body = std::move(body);
    co_return co_await guarded(client->fetch(std::move(request)));
}

} // namespace rest

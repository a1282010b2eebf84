#include "routes/document_routes.h"

#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

ApiResponse listDocuments(const ServerContext &context, DocumentKind kind, const ApiRequest &request)
{
    const DocumentStore store(context, kind);
    const int limit = queryInt(request, QStringLiteral("limit"), MaxPageSize, 1, MaxPageSize);
    const int offset = queryInt(request, QStringLiteral("offset"), 0, 0, 1000000);
    // Kept until the business writes anything: between writes a page is a copy from memory.
    const QDate today = context.today();
    const QString key = QStringLiteral("%1 %2 %3").arg(store.label()).arg(limit).arg(offset);
    if (const QByteArray *kept = context.cache.listPage(request.businessId(), today, key))
        return ApiResponse::bytes("application/json", *kept);
    const QByteArray page = pageBytes(store.list(request.businessId(), {}, limit, offset), store.count(request.businessId()),
                                      limit, offset);
    context.cache.storeListPage(request.businessId(), today, key, page);
    return ApiResponse::bytes("application/json", page);
}

ApiResponse createDocument(const ServerContext &context, DocumentKind kind, const ApiRequest &request)
{
    const DocumentStore store(context, kind);
    const DocumentInput input = store.readInput(jsonBody(request), request.businessId());
    Transaction transaction(context.db);
    const QString id = store.create(request.businessId(), input);
    const QJsonObject json = store.written(request.businessId(), id);
    transaction.commit();
    return ApiResponse::json(json, 201);
}

ApiResponse replaceDocument(const ServerContext &context, DocumentKind kind, const ApiRequest &request)
{
    const DocumentStore store(context, kind);
    // 404 before any validation message
    const SqlRow current = store.row(request.businessId(), request.param(0));
    const DocumentInput input =
        store.readInput(jsonBody(request), request.businessId(), current.text(QStringLiteral("client_id")));
    Transaction transaction(context.db);
    store.replace(request.businessId(), request.param(0), input);
    const QJsonObject json = store.written(request.businessId(), request.param(0));
    transaction.commit();
    return ApiResponse::json(json);
}

} // namespace

ApiError refusedMove(const QString &message)
{
    return ApiError::conflict(QStringLiteral("INVALID_STATUS"), message);
}

void registerDocumentRoutes(Router &router, const ServerContext &context, DocumentKind kind, const QString &base)
{
    const QString one = base + QStringLiteral("/:id");
    router.add(M::Get, base, Access::SignedIn,
               [&context, kind](ApiRequest &request) { return listDocuments(context, kind, request); });
    router.add(M::Post, base, Access::SignedIn,
               [&context, kind](ApiRequest &request) { return createDocument(context, kind, request); });
    router.add(M::Get, one, Access::SignedIn, [&context, kind](ApiRequest &request) {
        return ApiResponse::json(DocumentStore(context, kind).json(request.businessId(), request.param(0)));
    });
    router.add(M::Put, one, Access::SignedIn,
               [&context, kind](ApiRequest &request) { return replaceDocument(context, kind, request); });
}

} // namespace dorvelta::server

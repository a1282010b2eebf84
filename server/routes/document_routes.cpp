/*
 * Serves the list, create, read and replace routes that quotations and invoices share, each built
 * on a DocumentStore for the route's kind. A list request is turned into a DocumentQuery, answered
 * from the per-business page cache when it is a plain first page, and otherwise built from a store
 * page and wrapped with its meta by listBytes. Create and replace check the body before opening a
 * transaction. They then write, read the stored document back and commit, in that order.
 */
#include "routes/document_routes.h"

#include "domain/money.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

#include <QJsonDocument>

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

// {"data": [...], "meta": {"limit", "offset", "total", "next", "sums"}}: the page, the count
// and sums of everything the filters match, and where the next page starts.
QByteArray listBytes(const DocumentStore::Page &found, const DocumentQuery &query, DocumentKind kind)
{
    // Sums always carry the filtered total; only invoices add the open balance, since quotations
    // are never paid.
    QJsonObject sums;
    sums.insert(QStringLiteral("total"), paiseJson(found.totalPaise));
    if (kind == DocumentKind::Invoice)
        sums.insert(QStringLiteral("balance"), paiseJson(found.balancePaise));
    // The next-page cursor is sent as a quoted string, or JSON null on the last page, so clients
    // can stop when it is null.
    const QByteArray next = found.next ? '"' + found.next->encode() + '"' : QByteArray("null");
    QByteArray out;
    // The rows arrive already encoded as a JSON array and are copied in as they are; the extra 200
    // bytes hold the meta that follows.
    out.reserve(found.rows.size() + 200);
    out.append(R"({"data":)").append(found.rows).append(R"(,"meta":{"limit":)").append(QByteArray::number(query.limit));
    out.append(R"(,"offset":)").append(QByteArray::number(query.offset));
    out.append(R"(,"total":)").append(QByteArray::number(found.total));
    out.append(R"(,"next":)").append(next);
    out.append(R"(,"sums":)").append(QJsonDocument(sums).toJson(QJsonDocument::Compact)).append("}}");
    return out;
}

// The cache is keyed by business, today's date and the kind's label with the query's key. A first
// page of invoices filtered one way and a first page of quotations filtered the same way therefore
// get separate entries.
ApiResponse listDocuments(const ServerContext &context, DocumentKind kind, const ApiRequest &request)
{
    const DocumentStore store(context, kind);
    const DocumentQuery query = DocumentQuery::read(request.query, kind);
    // First pages are kept until the business writes anything: between writes they are a copy
    // from memory. The key is the whole query, so one filter's page never answers another's.
    // Searches (a new term per keystroke) and later pages would only push those out.
    const bool keep = query.search.isEmpty() && !query.after;
    const QDate today = context.today();
    const QString key = store.label() + u' ' + query.key();
    if (keep) {
        if (const QByteArray *kept = context.cache.listPage(request.businessId(), today, key))
            return ApiResponse::bytes("application/json", *kept);
    }
    const QByteArray page = listBytes(store.page(request.businessId(), query), query, kind);
    if (keep)
        context.cache.storeListPage(request.businessId(), today, key, page);
    return ApiResponse::bytes("application/json", page);
}

// The body is read and checked before the transaction opens, so a rejected body never takes the
// write lock. The response holds the document as written, read back before the commit.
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
    // The stored client id is passed to readInput along with the body.
    const DocumentInput input =
        store.readInput(jsonBody(request), request.businessId(), current.text(QStringLiteral("client_id")));
    Transaction transaction(context.db);
    store.replace(request.businessId(), request.param(0), input);
    const QJsonObject json = store.written(request.businessId(), request.param(0));
    transaction.commit();
    return ApiResponse::json(json);
}

} // namespace

// Callers throw this conflict, with the INVALID_STATUS code, when a status check on the stored row
// fails.
ApiError refusedMove(const QString &message)
{
    return ApiError::conflict(QStringLiteral("INVALID_STATUS"), message);
}

void registerDocumentRoutes(Router &router, const ServerContext &context, DocumentKind kind, const QString &base)
{
    // The single-document routes sit under base + "/:id", so param(0) in each handler is that id.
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

#include "routes/clients_routes.h"

#include "auth/tokens.h"
#include "domain/client_record.h"
#include "domain/document_store.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

const QString ClientSelect = QStringLiteral(
    "SELECT id, name, contact_name, email, phone, gstin, address, city, notes, created_at, updated_at "
    "FROM clients WHERE id = ? AND business_id = ? AND deleted_at IS NULL");

// A removed client is hidden like one that never existed; its documents keep it.
SqlRow ownClient(const ServerContext &context, const ApiRequest &request)
{
    const auto row = context.db.selectOne(ClientSelect, {request.param(0), request.businessId()});
    if (!row)
        throw ApiError::notFound(QStringLiteral("This client does not exist."));
    return *row;
}

ApiResponse listClients(const ServerContext &context, const ApiRequest &request)
{
    const int limit = queryInt(request, QStringLiteral("limit"), MaxPageSize, 1, MaxPageSize);
    const int offset = queryInt(request, QStringLiteral("offset"), 0, 0, 1000000);
    // Matching is case-insensitive on name, contact, e-mail and GSTIN; blanks around the
    // term are ignored. The answer comes from the cache's index: a scan of the table per
    // keystroke would cost milliseconds with thousands of clients.
    const QString term = request.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).trimmed().toLower();
    const ReadCache::Page found = context.cache.search(request.businessId(), term, offset, limit);
    return ApiResponse::bytes("application/json", pageBytes('[' + found.rows.join(',') + ']', found.total, limit, offset));
}

ApiResponse createClient(const ServerContext &context, const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const QString name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Client name"), 200);
    const QString contact = reader.optionalText(QStringLiteral("contact_name"), QStringLiteral("Contact person"), 120);
    QString email = reader.optionalText(QStringLiteral("email"), QStringLiteral("Email"), 254);
    checkEmail(reader, QStringLiteral("email"), email);
    const QString phone = reader.optionalText(QStringLiteral("phone"), QStringLiteral("Phone"), 30);
    QString gstin = reader.optionalText(QStringLiteral("gstin"), QStringLiteral("GSTIN"), 15);
    checkGstin(reader, QStringLiteral("gstin"), gstin);
    const QString address = reader.optionalText(QStringLiteral("address"), QStringLiteral("Address"), 300);
    const QString city = reader.optionalText(QStringLiteral("city"), QStringLiteral("City"), 100);
    const QString notes = reader.optionalText(QStringLiteral("notes"), QStringLiteral("Notes"), 2000);
    errors.throwIfAny();

    const QString id = newId();
    const QString stamp = context.timestamp();
    const QString searchText = clientSearchText(name, contact, email, gstin);
    // Under the write lock, so that other server processes see client changes in the order
    // of their change numbers (PostgreSQL).
    Transaction transaction(context.db);
    context.db.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, phone, gstin, "
                                   "address, city, notes, sort_key, search_text, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, request.businessId(), name, textOrNull(contact), textOrNull(email), textOrNull(phone),
                     textOrNull(gstin), textOrNull(address), textOrNull(city), textOrNull(notes), name.toLower(),
                     searchText, stamp, stamp});
    const ApiResponse response = ApiResponse::json(clientJson(*context.db.selectOne(ClientSelect, {id, request.businessId()})), 201);
    transaction.commit();
    context.cache.clientAdded(request.businessId(), id, response.body, searchText, name.toLower());
    return response;
}

ApiResponse clientDocuments(const ServerContext &context, const ApiRequest &request)
{
    const QString clientId = ownClient(context, request).text(QStringLiteral("id"));
    const DocumentStore quotations(context, DocumentKind::Quotation);
    const DocumentStore invoices(context, DocumentKind::Invoice);
    // A client has a few dozen documents at most, so all of them are answered.
    constexpr int All = 1000;
    return ApiResponse::bytes("application/json",
                              R"({"quotations":)" + quotations.list(request.businessId(), clientId, All, 0)
                                  + R"(,"invoices":)" + invoices.list(request.businessId(), clientId, All, 0) + '}');
}

} // namespace

void registerClientRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Get, QStringLiteral("/api/clients"), Access::SignedIn,
               [&context](ApiRequest &request) { return listClients(context, request); });
    router.add(M::Post, QStringLiteral("/api/clients"), Access::SignedIn,
               [&context](ApiRequest &request) { return createClient(context, request); });
    router.add(M::Get, QStringLiteral("/api/clients/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        return ApiResponse::json(clientJson(ownClient(context, request)));
    });
    router.add(M::Delete, QStringLiteral("/api/clients/:id"), Access::SignedIn, [&context](ApiRequest &request) {
        ownClient(context, request);
        Transaction transaction(context.db);
        context.db.exec(QStringLiteral("UPDATE clients SET deleted_at = ?, updated_at = ? WHERE id = ? AND business_id = ?"),
                        {context.timestamp(), context.timestamp(), request.param(0), request.businessId()});
        transaction.commit();
        context.cache.clientRemoved(request.businessId(), request.param(0));
        return ApiResponse::noContent();
    });
    router.add(M::Get, QStringLiteral("/api/clients/:id/documents"), Access::SignedIn,
               [&context](ApiRequest &request) { return clientDocuments(context, request); });
}

} // namespace dorvelta::server

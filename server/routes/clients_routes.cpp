#include "routes/clients_routes.h"

#include "auth/tokens.h"
#include "domain/client_record.h"
#include "domain/document_store.h"
#include "domain/validation.h"
#include "gst/gstin.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

const QString ClientSelect = QStringLiteral(
    "SELECT id, name, contact_name, email, phone, gstin, state_code, address, city, notes, created_at, updated_at "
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

// A client as sent, for adding or for replacing one: the same rules either way.
struct ClientInput {
    QString name, contact, email, phone, gstin, stateCode, address, city, notes;

    QString searchText() const { return clientSearchText(name, contact, email, gstin); }
    QString sortKey() const { return name.toLower(); }
};

ClientInput readClient(const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    ClientInput in;
    in.name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Client name"), 200);
    in.contact = reader.optionalText(QStringLiteral("contact_name"), QStringLiteral("Contact person"), 120);
    in.email = reader.optionalText(QStringLiteral("email"), QStringLiteral("Email"), 254);
    checkEmail(reader, QStringLiteral("email"), in.email);
    in.phone = reader.optionalText(QStringLiteral("phone"), QStringLiteral("Phone"), 30);
    in.gstin = reader.optionalText(QStringLiteral("gstin"), QStringLiteral("GSTIN"), 15);
    checkGstin(reader, QStringLiteral("gstin"), in.gstin);
    // The state of a registered client is the one its GSTIN was issued in; another is chosen.
    in.stateCode = reader.optionalText(QStringLiteral("state_code"), QStringLiteral("State"), 2);
    checkStateCode(reader, QStringLiteral("state_code"), in.stateCode);
    if (isValidGstin(in.gstin))
        in.stateCode = gst::stateCodeOfGstin(in.gstin);
    in.address = reader.optionalText(QStringLiteral("address"), QStringLiteral("Address"), 300);
    in.city = reader.optionalText(QStringLiteral("city"), QStringLiteral("City"), 100);
    in.notes = reader.optionalText(QStringLiteral("notes"), QStringLiteral("Notes"), 2000);
    errors.throwIfAny();
    return in;
}

ApiResponse createClient(const ServerContext &context, const ApiRequest &request)
{
    const ClientInput in = readClient(request);
    const QString id = newId();
    const QString stamp = context.timestamp();
    // Under the write lock, so that other server processes see client changes in the order
    // of their change numbers (PostgreSQL).
    Transaction transaction(context.db);
    context.db.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, phone, gstin, "
                                   "state_code, address, city, notes, sort_key, search_text, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, request.businessId(), in.name, textOrNull(in.contact), textOrNull(in.email), textOrNull(in.phone),
                     textOrNull(in.gstin), textOrNull(in.stateCode), textOrNull(in.address), textOrNull(in.city), textOrNull(in.notes), in.sortKey(),
                     in.searchText(), stamp, stamp});
    const ApiResponse response = ApiResponse::json(clientJson(*context.db.selectOne(ClientSelect, {id, request.businessId()})), 201);
    transaction.commit();
    context.cache.clientAdded(request.businessId(), id, response.body, in.searchText(), in.sortKey());
    return response;
}

// Every field is replaced: one left out is cleared, as it would be left empty when adding.
ApiResponse updateClient(const ServerContext &context, const ApiRequest &request)
{
    const QString id = ownClient(context, request).text(QStringLiteral("id"));
    const ClientInput in = readClient(request);
    const QString businessId = request.businessId();
    Transaction transaction(context.db);
    const int changed = context.db.exec(
        QStringLiteral("UPDATE clients SET name = ?, contact_name = ?, email = ?, phone = ?, gstin = ?, state_code = ?, address = ?, "
                       "city = ?, notes = ?, sort_key = ?, search_text = ?, updated_at = ? "
                       "WHERE id = ? AND business_id = ? AND deleted_at IS NULL"),
        {in.name, textOrNull(in.contact), textOrNull(in.email), textOrNull(in.phone), textOrNull(in.gstin),
         textOrNull(in.stateCode), textOrNull(in.address), textOrNull(in.city), textOrNull(in.notes), in.sortKey(), in.searchText(),
         context.timestamp(), id, businessId});
    if (changed == 0) // removed meanwhile
        throw ApiError::notFound(QStringLiteral("This client does not exist."));
    // A document shows its client as the client is now; the stored list forms carry the old
    // one, so they are made again on their next read.
    for (const QString table : {QStringLiteral("quotations"), QStringLiteral("invoices")})
        context.db.exec(QStringLiteral("UPDATE %1 SET list_json = NULL WHERE business_id = ? AND client_id = ?").arg(table),
                        {businessId, id});
    const ApiResponse response = ApiResponse::json(clientJson(*context.db.selectOne(ClientSelect, {id, businessId})));
    transaction.commit();
    context.cache.clientChanged(businessId, id, response.body, in.searchText(), in.sortKey());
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
    router.add(M::Put, QStringLiteral("/api/clients/:id"), Access::SignedIn,
               [&context](ApiRequest &request) { return updateClient(context, request); });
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

/*
 * Handles a business's clients: listing with search and paging, adding, replacing, soft removal
 * through deleted_at, and listing a client's quotations and invoices. Listing takes one of two
 * paths. The default name order, with no cursor and no outstanding amounts, is answered from the
 * ReadCache index. Everything else goes to clientPage, which builds SQL with an optional keyset
 * cursor (ListCursor) and outstanding sums. Each write runs in a Transaction, reads the row back
 * through ClientSelect for the answer, and commits. Only then does it tell the cache, passing the
 * same JSON, search text and sort key.
 */
#include "routes/clients_routes.h"

#include "auth/tokens.h"
#include "domain/client_record.h"
#include "domain/document_query.h"
#include "domain/document_store.h"
#include "domain/money.h"
#include "domain/validation.h"
#include "gst/gstin.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

#include <QJsonDocument>

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

// Binds the client id and then the business id, so a client of another business, or a removed one,
// reads as missing.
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

// The clients list's orders: a fixed column each, never request text. City may be missing;
// such clients come last in both directions.
struct ClientOrder {
    // Kept with its minus sign; a cursor stores this name and is only accepted back under the same
    // one.
    QString name; // as asked, "-city"
    // Spliced into the SQL text, so it only ever holds one of the fixed expressions set in
    // clientOrder.
    QString column;
    bool descending = false;
    // Set only for city; turns on nulls-last ordering and cursors that sit on a missing city.
    bool nullable = false;
    // Set only for outstanding; adds the per-client sum join and makes the cursor value a double.
    bool numeric = false;
};

ClientOrder clientOrder(const ApiRequest &request)
{
    // No sort item means "name"; an empty one, as in "sort=", matches no name and is refused.
    const QString asked = request.query.hasQueryItem(QStringLiteral("sort"))
                              ? request.query.queryItemValue(QStringLiteral("sort"), QUrl::FullyDecoded).trimmed()
                              : QStringLiteral("name");
    ClientOrder order{asked, {}, asked.startsWith(u'-')};
    const QString name = order.descending ? asked.mid(1) : asked;
    if (name == QLatin1String("name"))
        order.column = QStringLiteral("c.sort_key");
    else if (name == QLatin1String("city")) {
        order.column = QStringLiteral("c.city");
        order.nullable = true;
    } else if (name == QLatin1String("outstanding")) {
        order.column = QStringLiteral("COALESCE(o.paise, 0)");
        order.numeric = true;
    } else
        badParameter(QStringLiteral("sort"), QStringLiteral("Clients cannot be sorted by \"%1\".").arg(asked));
    return order;
}

// What each open invoice still asks of its client, in paise, per client.
const QString OutstandingSum = QStringLiteral(
    "SUM(CAST(ROUND(total * 100) AS BIGINT) - CAST(ROUND(amount_paid * 100) AS BIGINT))");

// A page of clients read from the database, for what the cache's index does not answer: a
// cursor, another order, or the outstanding amounts.
QByteArray clientPage(const ServerContext &context, const ApiRequest &request, const QString &term, int limit, int offset,
                      bool withOutstanding)
{
    const ClientOrder order = clientOrder(request);
    std::optional<ListCursor> after;
    if (request.query.hasQueryItem(QStringLiteral("after"))) {
        after = ListCursor::decode(request.query.queryItemValue(QStringLiteral("after"), QUrl::FullyDecoded).trimmed().toLatin1());
        // A cursor fits only if it was made under the same sort name and its value has the type
        // that order yields. That means null only for city, a double for outstanding, and a string
        // otherwise. One made under "name" and sent with sort=-name is refused, as is one that
        // failed to decode.
        const bool fits = after && after->sort == order.name
                          && (after->value.isNull() ? order.nullable
                                                    : after->value.typeId() == (order.numeric ? QMetaType::Double : QMetaType::QString));
        if (!fits)
            badParameter(QStringLiteral("after"), QStringLiteral("This page marker is not valid for this list; load the list again."));
        // The cursor marks the position, so any offset sent alongside it is dropped.
        offset = 0;
    }
    const SqlDialect &dialect = context.db.dialect();
    const QString businessId = request.businessId();
    QString where = QStringLiteral("c.business_id = ? AND c.deleted_at IS NULL");
    QVariantList binds{businessId};
    if (!term.isEmpty()) {
        where += QStringLiteral(" AND ") + dialect.contains(QStringLiteral("c.search_text"));
        // The term arrives trimmed and lower-cased from listClients; the dialect shapes both the
        // test on search_text and the bound value.
        binds.append(dialect.containsValue(term));
    }
    // Only the outstanding order needs the sums inside the query; clients with no unpaid or
    // partial invoice get 0 through COALESCE.
    const QString outstandingJoin = order.numeric
        ? QStringLiteral(" LEFT JOIN (SELECT client_id, %1 AS paise FROM invoices WHERE business_id = ? "
                         "AND status IN ('unpaid', 'partial') GROUP BY client_id) o ON o.client_id = c.id").arg(OutstandingSum)
        : QString();
    // These binds go first in the final list because the join's placeholder comes before the
    // WHERE's in the SQL text.
    const QVariantList joinBinds = order.numeric ? QVariantList{businessId} : QVariantList{};

    QString page = where;
    QVariantList pageBinds = binds;
    const QString beyond = order.descending ? QStringLiteral("<") : QStringLiteral(">");
    // A cursor on a missing city leaves only more clients without a city, since those come last in
    // either direction; they are stepped through by rowid.
    if (after && after->value.isNull()) {
        page += QStringLiteral(" AND %1 IS NULL AND c.rowid %2 ?").arg(order.column, beyond);
        pageBinds.append(after->rowid);
    } else if (after) {
        // Past the cursor, and (a city) every client without one, which come last.
        page += (order.nullable ? QStringLiteral(" AND (%1 IS NULL OR (%1, c.rowid) %2 (?, ?))")
                                : QStringLiteral(" AND (%1, c.rowid) %2 (?, ?)")).arg(order.column, beyond);
        // Value then rowid, so clients with equal values, such as two in one city, are split by
        // rowid.
        pageBinds << after->value << after->rowid;
    }
    const QString direction = order.descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    // The CASE term sorts rows with no city after all others whatever the direction; rowid then
    // breaks ties in the same direction, giving the total order the cursor relies on.
    const QString nullsLast = order.nullable ? QStringLiteral("CASE WHEN %1 IS NULL THEN 1 ELSE 0 END, ").arg(order.column) : QString();
    // One row more than the limit is fetched only to learn whether another page follows; with
    // limit 50, a 51st row means there is one.
    const SqlRows rows = context.db.select(
        QStringLiteral("SELECT c.id, c.name, c.contact_name, c.email, c.phone, c.gstin, c.state_code, c.address, c.city, "
                       "c.notes, c.created_at, c.updated_at, %1 AS sort_value, c.rowid AS row_key FROM clients c%2 WHERE %3 "
                       "ORDER BY %4%1 %5, c.rowid %5 LIMIT ? OFFSET ?")
            .arg(order.column, outstandingJoin, page, nullsLast, direction),
        joinBinds + pageBinds + QVariantList{limit + 1, offset});
    // Counted with the search filter but not the cursor, so total is the size of the whole
    // matching list on every page.
    const qint64 total = context.db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM clients c WHERE %1").arg(where), binds)
                             ->integer(QStringLiteral("n"));

    QHash<QString, qint64> owed;
    // When asked, the sums are read for this page's clients only, with their ids bound once as a
    // JSON text array.
    if (withOutstanding && !rows.isEmpty()) {
        QJsonArray ids;
        for (const SqlRow &row : rows)
            ids.append(row.text(QStringLiteral("id")));
        const SqlRows sums = context.db.select(
            QStringLiteral("SELECT client_id, %1 AS paise FROM invoices WHERE business_id = ? AND status IN ('unpaid', 'partial') "
                           "AND %2 GROUP BY client_id").arg(OutstandingSum, dialect.inJsonTextList(QStringLiteral("client_id"))),
            {businessId, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))});
        for (const SqlRow &sum : sums)
            owed.insert(sum.text(QStringLiteral("client_id")), sum.integer(QStringLiteral("paise")));
    }
    QByteArray data = "[";
    // The array is built by hand from compact objects; stopping at limit drops the extra row.
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i) {
        QJsonObject json = clientJson(rows.at(i));
        if (withOutstanding)
            json.insert(QStringLiteral("outstanding"), paiseJson(owed.value(json.value(QStringLiteral("id")).toString())));
        if (i > 0)
            data += ',';
        data += QJsonDocument(json).toJson(QJsonDocument::Compact);
    }
    data += ']';
    std::optional<ListCursor> next;
    if (rows.size() > limit) {
        // The cursor comes from the last row returned, at index limit - 1, not from the extra one.
        const SqlRow &last = rows.at(limit - 1);
        QVariant value = last.value(QStringLiteral("sort_value"));
        // Turned into a double so that, on the next request, the fits test accepts it as an
        // outstanding cursor.
        if (order.numeric)
            value = value.toDouble();
        next = ListCursor{order.name, value, last.integer(QStringLiteral("row_key"))};
    }
    return pageBytes(data, total, limit, offset, next);
}

ApiResponse listClients(const ServerContext &context, const ApiRequest &request)
{
    // limit is bounded by 1 and MaxPageSize, and offset by 0 and 1000000.
    const int limit = queryInt(request, QStringLiteral("limit"), MaxPageSize, 1, MaxPageSize);
    const int offset = queryInt(request, QStringLiteral("offset"), 0, 0, 1000000);
    // Matching is case-insensitive on name, contact, e-mail and GSTIN; blanks around the
    // term are ignored. `q` is the same as `search`.
    const QString searchKey = request.query.hasQueryItem(QStringLiteral("search")) ? QStringLiteral("search") : QStringLiteral("q");
    const QString term = request.query.queryItemValue(searchKey, QUrl::FullyDecoded).trimmed().toLower();
    // with is a comma list, so with=outstanding,other turns the sums on.
    const bool withOutstanding = request.query.queryItemValue(QStringLiteral("with")).split(u',').contains(QStringLiteral("outstanding"));
    const ClientOrder order = clientOrder(request);
    // Only the default name order, with no cursor and no sums, can be served from the cache.
    if (withOutstanding || order.name != QLatin1String("name") || request.query.hasQueryItem(QStringLiteral("after")))
        return ApiResponse::bytes("application/json", clientPage(context, request, term, limit, offset, withOutstanding));
    // The answer comes from the cache's index: a scan of the table per keystroke would cost
    // milliseconds with thousands of clients.
    const ReadCache::Page found = context.cache.search(request.businessId(), term, offset, limit);
    std::optional<ListCursor> next;
    // A next marker is made only when clients remain past this page; offset 0, limit 50 and total
    // 120 give one from the 50th client.
    if (offset + limit < found.total && !found.rows.isEmpty()) {
        // Where the next page starts, from the last client's row (one read by its key).
        const QString lastId = QJsonDocument::fromJson(found.rows.last()).object().value(QStringLiteral("id")).toString();
        // Keyed on sort_key, the string the fits test expects for name; if the row is gone
        // meanwhile, no marker is sent.
        if (const auto last = context.db.selectOne(QStringLiteral("SELECT sort_key, rowid AS row_key FROM clients WHERE id = ?"),
                                                   {lastId}))
            next = ListCursor{order.name, last->text(QStringLiteral("sort_key")), last->integer(QStringLiteral("row_key"))};
    }
    // The cached rows are already JSON objects, so they are joined into an array without being
    // parsed.
    return ApiResponse::bytes("application/json", pageBytes('[' + found.rows.join(',') + ']', found.total, limit, offset, next));
}

// A client as sent, for adding or for replacing one: the same rules either way.
struct ClientInput {
    QString name, contact, email, phone, gstin, stateCode, address, city, notes;

    // Built from name, contact, email and GSTIN, the fields the list search matches.
    QString searchText() const { return clientSearchText(name, contact, email, gstin); }
    // Lower-casing makes the name order case-insensitive: "acme" and "Acme" share a key and are
    // split by rowid.
    QString sortKey() const { return name.toLower(); }
};

ClientInput readClient(const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    ClientInput in;
    // Only the name is required; an email or GSTIN, when sent, must also pass its check.
    in.name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Client name"), 200);
    in.contact = reader.optionalText(QStringLiteral("contact_name"), QStringLiteral("Contact person"), 120);
    in.email = reader.optionalText(QStringLiteral("email"), QStringLiteral("Email"), 254);
    checkEmail(reader, QStringLiteral("email"), in.email);
    in.phone = reader.optionalText(QStringLiteral("phone"), QStringLiteral("Phone"), 30);
    in.gstin = reader.optionalText(QStringLiteral("gstin"), QStringLiteral("GSTIN"), 15);
    checkGstin(reader, QStringLiteral("gstin"), in.gstin);
    // The state of a registered client is the one its GSTIN was issued in; another is chosen.
    in.stateCode = reader.optionalText(QStringLiteral("state_code"), QStringLiteral("State"), 2);
    // The sent state is checked even when a valid GSTIN then replaces it, so a bad state code is
    // refused either way.
    checkStateCode(reader, QStringLiteral("state_code"), in.stateCode);
    if (isValidGstin(in.gstin))
        in.stateCode = gst::stateCodeOfGstin(in.gstin);
    in.address = reader.optionalText(QStringLiteral("address"), QStringLiteral("Address"), 300);
    in.city = reader.optionalText(QStringLiteral("city"), QStringLiteral("City"), 100);
    in.notes = reader.optionalText(QStringLiteral("notes"), QStringLiteral("Notes"), 2000);
    // All problems are thrown together, before any database work.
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
    // sort_key and search_text are stored with the row and passed to the cache below, so both the
    // order and the search agree.
    context.db.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, phone, gstin, "
                                   "state_code, address, city, notes, sort_key, search_text, created_at, updated_at) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, request.businessId(), in.name, textOrNull(in.contact), textOrNull(in.email), textOrNull(in.phone),
                     textOrNull(in.gstin), textOrNull(in.stateCode), textOrNull(in.address), textOrNull(in.city), textOrNull(in.notes), in.sortKey(),
                     in.searchText(), stamp, stamp});
    // Read back inside the transaction, before the commit, and answered with status 201.
    const ApiResponse response = ApiResponse::json(clientJson(*context.db.selectOne(ClientSelect, {id, request.businessId()})), 201);
    transaction.commit();
    // The cache hears of the client only after the commit, and gets the very bytes the caller
    // receives.
    context.cache.clientAdded(request.businessId(), id, response.body, in.searchText(), in.sortKey());
    return response;
}

// Every field is replaced: one left out is cleared, as it would be left empty when adding.
ApiResponse updateClient(const ServerContext &context, const ApiRequest &request)
{
    // ownClient runs first, so a missing client gets a 404 before the body is even checked.
    const QString id = ownClient(context, request).text(QStringLiteral("id"));
    const ClientInput in = readClient(request);
    const QString businessId = request.businessId();
    Transaction transaction(context.db);
    // exec gives the number of rows changed, used below to catch a client removed between the
    // check and the update.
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
    // As with adding, the cache is told only after the commit.
    context.cache.clientChanged(businessId, id, response.body, in.searchText(), in.sortKey());
    return response;
}

ApiResponse clientDocuments(const ServerContext &context, const ApiRequest &request)
{
    // The ownership check comes first; the documents are then listed by the business and client
    // ids.
    const QString clientId = ownClient(context, request).text(QStringLiteral("id"));
    const DocumentStore quotations(context, DocumentKind::Quotation);
    const DocumentStore invoices(context, DocumentKind::Invoice);
    // A client has a few dozen documents at most, so all of them are answered.
    constexpr int All = 1000;
    // The two lists are joined into one object by plain concatenation, each already JSON text from
    // DocumentStore::list.
    return ApiResponse::bytes("application/json",
                              R"({"quotations":)" + quotations.list(request.businessId(), clientId, All, 0)
                                  + R"(,"invoices":)" + invoices.list(request.businessId(), clientId, All, 0) + '}');
}

} // namespace

// Every handler captures the context by reference and scopes its work to request.businessId().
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
        // Called only for its 404: a missing or removed client is refused before the update runs.
        ownClient(context, request);
        Transaction transaction(context.db);
        // A soft removal: the row stays for its documents, and deleted_at hides it from
        // ClientSelect and the list queries.
        context.db.exec(QStringLiteral("UPDATE clients SET deleted_at = ?, updated_at = ? WHERE id = ? AND business_id = ?"),
                        {context.timestamp(), context.timestamp(), request.param(0), request.businessId()});
        transaction.commit();
        // Told after the commit, like the other writes.
        context.cache.clientRemoved(request.businessId(), request.param(0));
        return ApiResponse::noContent();
    });
    router.add(M::Get, QStringLiteral("/api/clients/:id/documents"), Access::SignedIn,
               [&context](ApiRequest &request) { return clientDocuments(context, request); });
}

} // namespace dorvelta::server

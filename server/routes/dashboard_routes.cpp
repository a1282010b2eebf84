#include "routes/dashboard_routes.h"

#include "domain/document_store.h"
#include "domain/money.h"
#include "domain/payments.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/read_cache.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

ApiResponse stats(const ServerContext &context, const ApiRequest &request)
{
    const QDate today = context.today();
    if (const QByteArray *cached = context.cache.dashboard(request.businessId(), today))
        return ApiResponse::bytes("application/json", *cached);
    const QDate monthStart(today.year(), today.month(), 1);
    const QString id = request.businessId();
    // Every figure is kept as the writes happen: the month's takings as payments are recorded,
    // what is owed and open per due day by the invoices' triggers, and the clients are counted
    // from the search index when this process holds one. So a read costs a row per due day,
    // not a row per invoice, and stays the same as the business grows. Every stored amount is
    // whole paise, so summing them as integers keeps the figures exact. Overdue as the app's
    // lists mark it: not paid, counted from the due day itself, drafts included.
    const qint64 paidThisMonth = paidInMonth(context.db, id, monthStart);
    const qint64 paidLastMonth = paidInMonth(context.db, id, monthStart.addMonths(-1));
    const std::optional<qint64> knownClients = context.cache.clientCount(id);
    // Two fixed statements, with and without the count of clients, so that each is prepared once.
    QVariantList binds{apiDate(today)};
    if (!knownClients)
        binds.append(id);
    binds.append(id);
    const auto row = context.db.selectOne(
        QStringLiteral(
            "SELECT CAST(COALESCE(SUM(outstanding), 0) AS BIGINT) AS outstanding_total, "
            "CAST(COALESCE(SUM(CASE WHEN due_date <> '' AND due_date <= ? THEN open_count ELSE 0 END), 0) AS BIGINT) "
            "AS invoices_overdue_count%1 FROM invoice_figures WHERE business_id = ?")
            .arg(knownClients ? QString()
                              : QStringLiteral(", (SELECT COUNT(*) FROM clients WHERE business_id = ? AND deleted_at IS NULL) AS clients_count")),
        binds);
    const qint64 clients = knownClients ? *knownClients : row->integer(QStringLiteral("clients_count"));
    const ApiResponse response = ApiResponse::json(
        {{QStringLiteral("this_month"), paiseJson(paidThisMonth)},
         {QStringLiteral("last_month"), paiseJson(paidLastMonth)},
         {QStringLiteral("outstanding_total"), paiseJson(row->integer(QStringLiteral("outstanding_total")))},
         {QStringLiteral("clients_count"), clients},
         {QStringLiteral("invoices_overdue_count"), row->integer(QStringLiteral("invoices_overdue_count"))}});
    // Valid until this business writes anything or the date changes.
    context.cache.storeDashboard(request.businessId(), today, response.body);
    return response;
}

ApiResponse recent(const ServerContext &context, const ApiRequest &request)
{
    const int limit = queryInt(request, QStringLiteral("limit"), 5, 1, 50);
    const DocumentStore quotations(context, DocumentKind::Quotation);
    const DocumentStore invoices(context, DocumentKind::Invoice);
    return ApiResponse::bytes("application/json",
                              R"({"quotations":)" + quotations.list(request.businessId(), {}, limit, 0, true)
                                  + R"(,"invoices":)" + invoices.list(request.businessId(), {}, limit, 0, true) + '}');
}

} // namespace

void registerDashboardRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Get, QStringLiteral("/api/dashboard/stats"), Access::SignedIn,
               [&context](ApiRequest &request) { return stats(context, request); });
    router.add(M::Get, QStringLiteral("/api/dashboard/recent"), Access::SignedIn,
               [&context](ApiRequest &request) { return recent(context, request); });
}

} // namespace dorvelta::server

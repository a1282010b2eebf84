/*
 * Serves the invoice routes: the shared list, create, read and replace, plus sending a draft and
 * recording payments. Each move reads the invoice row inside a transaction, checks its status
 * there, writes, and reads the invoice back before committing. A payment is first checked outside
 * the transaction for a valid body. It is then checked again inside the transaction against the
 * stored status and balance, which may have changed in between.
 */
#include "routes/invoices_routes.h"

#include "domain/document_store.h"
#include "domain/money.h"
#include "domain/payments.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/document_routes.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

ApiResponse sendInvoice(const ServerContext &context, const ApiRequest &request)
{
    const DocumentStore store(context, DocumentKind::Invoice);
    // Checked under the write lock: another server process may be sending or paying it.
    Transaction transaction(context.db);
    const SqlRow row = store.row(request.businessId(), request.param(0));
    if (row.text(QStringLiteral("status")) != QLatin1String("draft"))
        throw refusedMove(QStringLiteral("This invoice was already sent."));
    // The current timestamp goes to issueInvoice as the time of issue.
    store.issueInvoice(request.businessId(), request.param(0), context.timestamp());
    const QJsonObject json = store.written(request.businessId(), request.param(0));
    transaction.commit();
    return ApiResponse::json(json);
}

ApiResponse addPayment(const ServerContext &context, const ApiRequest &request)
{
    const DocumentStore store(context, DocumentKind::Invoice);
    const QString businessId = request.businessId();
    const QString invoiceId = request.param(0);
    // Looked up before the body is read, so a missing invoice gives its not-found answer before
    // any field error, as replaceDocument does.
    store.row(businessId, invoiceId);
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    const auto amount = reader.requiredNumber(QStringLiteral("amount"), QStringLiteral("Amount"));
    // A payment is taken to the cent, as it is shown; less than half a cent is nothing.
    const double rounded = amount ? roundToCents(amount->toDouble()) : 0;
    // A missing amount is already reported by requiredNumber, so this adds a message only for an
    // amount that is present but rounds to zero or less, such as 0.004.
    if (amount && rounded <= 0)
        reader.problem(QStringLiteral("amount"), QStringLiteral("Enter a valid payment amount."));
    const auto paidAt = reader.requiredDate(QStringLiteral("paid_at"), QStringLiteral("Payment date"));
    const QString note = reader.optionalText(QStringLiteral("note"), QStringLiteral("Note"), 500);
    errors.throwIfAny();

    Transaction transaction(context.db);
    // Read again under the lock: the first lookup only proved the invoice exists, and its status
    // or amount paid may have moved since.
    const SqlRow row = store.row(businessId, invoiceId);
    const QString status = row.text(QStringLiteral("status"));
    if (status == QLatin1String("draft"))
        throw refusedMove(QStringLiteral("Send the invoice before recording a payment."));
    if (status == QLatin1String("paid"))
        throw refusedMove(QStringLiteral("This invoice is already paid in full."));
    const double total = row.real(QStringLiteral("total"));
    const double alreadyPaid = row.real(QStringLiteral("amount_paid"));
    // Compared to the cent: the balance is a difference of sums and may carry float noise.
    if (rounded > roundToCents(total - alreadyPaid))
        throw ApiError::validation(QStringLiteral("amount"), QStringLiteral("Amount can't exceed the balance due."));

    const QString stamp = context.timestamp();
    const double paid = alreadyPaid + rounded;
    // Example: total 1000.00 and 400.00 already paid leave a balance of 600.00. A payment of
    // 600.00 gives paid 1000.00, so the invoice is settled: status becomes paid and paid_at is the
    // payment's date. A payment of 250.00 gives paid 650.00: status becomes partial and paid_at is
    // cleared to null.
    const bool settled = roundToCents(total - paid) <= 0;
    // The payment row and the invoice's new totals are written in the same transaction, so both
    // are committed together.
    insertPayment(context.db, invoiceId, businessId, rounded, *paidAt, note, stamp);
    context.db.exec(QStringLiteral("UPDATE invoices SET amount_paid = ?, status = ?, paid_at = ?, updated_at = ? "
                                   "WHERE id = ? AND business_id = ?"),
                    {paid, settled ? QStringLiteral("paid") : QStringLiteral("partial"),
                     settled ? QVariant(apiDate(*paidAt)) : QVariant(), stamp, invoiceId, businessId});
    const QJsonObject json = store.written(businessId, invoiceId);
    transaction.commit();
    return ApiResponse::json(json, 201);
}

} // namespace

void registerInvoiceRoutes(Router &router, const ServerContext &context)
{
    registerDocumentRoutes(router, context, DocumentKind::Invoice, QStringLiteral("/api/invoices"));
    router.add(M::Post, QStringLiteral("/api/invoices/:id/send"), Access::SignedIn,
               [&context](ApiRequest &request) { return sendInvoice(context, request); });
    router.add(M::Post, QStringLiteral("/api/invoices/:id/payments"), Access::SignedIn,
               [&context](ApiRequest &request) { return addPayment(context, request); });
}

} // namespace dorvelta::server

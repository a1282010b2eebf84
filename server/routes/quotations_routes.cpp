/*
 * Serves the quotation routes: the shared list, create, read and replace, plus marking a sent
 * quotation accepted or rejected, sending a draft, and converting an accepted one into an invoice.
 * Each move opens a transaction, reads the row, checks its status, writes, and reads the result
 * back before committing. Conversion writes to both tables in one transaction. It creates and
 * issues a new invoice from the quotation's stored lines, client, notes and taxes, then marks the
 * quotation converted with a link to that invoice.
 */
#include "routes/quotations_routes.h"

#include "domain/document_store.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/document_routes.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

ApiResponse changeStatus(const ServerContext &context, const ApiRequest &request)
{
    const DocumentStore store(context, DocumentKind::Quotation);
    // The status is read under the write lock, so another server process cannot move the
    // quotation between the check and the change.
    Transaction transaction(context.db);
    const SqlRow row = store.row(request.businessId(), request.param(0));
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    // The status is capped at 20 characters. An empty one is already reported by requiredText, so
    // the accepted-or-rejected message is added only for a non-empty wrong value.
    const QString status = reader.requiredText(QStringLiteral("status"), QStringLiteral("Status"), 20);
    if (!status.isEmpty() && status != QLatin1String("accepted") && status != QLatin1String("rejected"))
        reader.problem(QStringLiteral("status"), QStringLiteral("Status must be accepted or rejected."));
    errors.throwIfAny();

    // The effective status can read expired instead of the stored one. Expiry is checked first so
    // the message can name the validity date.
    const QString current = store.effectiveStatus(row);
    if (current == QLatin1String("expired"))
        throw refusedMove(QStringLiteral("This quotation expired on %1, so it can no longer be %2.")
                          .arg(row.text(QStringLiteral("valid_until")), status));
    // Any other state, such as draft, accepted, rejected or converted, is refused, and the message
    // names both the requested status and the present one.
    if (current != QLatin1String("sent"))
        throw refusedMove(QStringLiteral("Only a sent quotation can be marked as %1 (this one is %2).").arg(status, current));
    context.db.exec(QStringLiteral("UPDATE quotations SET status = ?, updated_at = ? WHERE id = ? AND business_id = ?"),
                    {status, context.timestamp(), request.param(0), request.businessId()});
    const QJsonObject json = store.written(request.businessId(), request.param(0));
    transaction.commit();
    return ApiResponse::json(json);
}

ApiResponse sendQuotation(const ServerContext &context, const ApiRequest &request)
{
    const DocumentStore store(context, DocumentKind::Quotation);
    Transaction transaction(context.db);
    const SqlRow row = store.row(request.businessId(), request.param(0));
    if (row.text(QStringLiteral("status")) != QLatin1String("draft"))
        throw refusedMove(QStringLiteral("This quotation was already sent."));
    const QVariant validUntil = row.value(QStringLiteral("valid_until"));
    // A null valid_until sets no limit. Otherwise a date before today's apiDate refuses the send,
    // while one equal to today still passes, since the comparison is strict.
    if (!validUntil.isNull() && validUntil.toString() < apiDate(context.today()))
        throw refusedMove(QStringLiteral("The validity date has passed. Edit the quotation and choose a later date."));
    // One timestamp is used for both sent_at and updated_at, so the two always match on a sent
    // quotation.
    const QString stamp = context.timestamp();
    context.db.exec(QStringLiteral("UPDATE quotations SET status = 'sent', sent_at = ?, updated_at = ? "
                                   "WHERE id = ? AND business_id = ?"),
                    {stamp, stamp, request.param(0), request.businessId()});
    const QJsonObject json = store.written(request.businessId(), request.param(0));
    transaction.commit();
    return ApiResponse::json(json);
}

ApiResponse convertQuotation(const ServerContext &context, const ApiRequest &request)
{
    const DocumentStore quotations(context, DocumentKind::Quotation);
    const DocumentStore invoices(context, DocumentKind::Invoice);
    const QString businessId = request.businessId();
    const QString quotationId = request.param(0);
    Transaction transaction(context.db);
    const SqlRow row = quotations.row(businessId, quotationId);
    // Checked before the status, so an already converted quotation gets this specific message
    // rather than the generic status refusal.
    if (!row.isNull(QStringLiteral("converted_to")))
        throw refusedMove(QStringLiteral("This quotation was already converted into an invoice."));
    const QString current = quotations.effectiveStatus(row);
    if (current != QLatin1String("accepted"))
        throw refusedMove(QStringLiteral("Only an accepted quotation can be converted (this one is %1).").arg(current));

    DocumentInput input;
    input.clientId = row.text(QStringLiteral("client_id"));
    input.notes = row.text(QStringLiteral("notes"));
    // The invoice copies the quotation's stored lines, client and notes; nothing from the request
    // body is used.
    input.items = quotations.storedLines(quotationId);
    // The invoice is made under what the quotation was: its place of supply and its taxes.
    input.gst = DocumentStore::storedGst(row);
    // The quotation id is passed to create along with the input.
    const QString invoiceId = invoices.create(businessId, input, quotationId);
    // Converting is the user's "issue this": the invoice is dated today and open for payments
    // at once, not a draft that must be sent first.
    invoices.issueInvoice(businessId, invoiceId, QVariant());
    const QString stamp = context.timestamp();
    // converted_to records the new invoice's id; a non-null value is what blocks a second
    // conversion.
    context.db.exec(QStringLiteral("UPDATE quotations SET status = 'converted', converted_to = ?, updated_at = ? "
                                   "WHERE id = ? AND business_id = ?"),
                    {invoiceId, stamp, quotationId, businessId});
    // The quotation's written result is discarded; only the new invoice is returned, with 201 as
    // for a created document.
    quotations.written(businessId, quotationId);
    const QJsonObject json = invoices.written(businessId, invoiceId);
    transaction.commit();
    return ApiResponse::json(json, 201);
}

} // namespace

void registerQuotationRoutes(Router &router, const ServerContext &context)
{
    registerDocumentRoutes(router, context, DocumentKind::Quotation, QStringLiteral("/api/quotations"));
    router.add(M::Patch, QStringLiteral("/api/quotations/:id/status"), Access::SignedIn,
               [&context](ApiRequest &request) { return changeStatus(context, request); });
    router.add(M::Post, QStringLiteral("/api/quotations/:id/send"), Access::SignedIn,
               [&context](ApiRequest &request) { return sendQuotation(context, request); });
    router.add(M::Post, QStringLiteral("/api/quotations/:id/convert"), Access::SignedIn,
               [&context](ApiRequest &request) { return convertQuotation(context, request); });
}

} // namespace dorvelta::server

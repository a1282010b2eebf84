/*
 * Turns each invoice operation into one request on the service through a RestResource of Invoice.
 * The list builds the first-page query and may add a search term, and the writes build their
 * bodies with the shared documentbodies helpers. Every answer is read back as an Invoice. The
 * repository holds no state besides the resource, so its calls need no order.
 */
#include "features/documents/data/invoices_repository.h"

#include <QUrl>
#include <QUrlQuery>

#include "core/network/api_endpoints.h"
#include "features/documents/data/document_bodies.h"

using namespace documentbodies;

InvoicesRepository::InvoicesRepository(std::shared_ptr<ApiClient> client) : _rest(std::move(client)) {}

QCoro::Task<Paginated<Invoice>> InvoicesRepository::list(QString search)
{
    QUrlQuery query = rest::firstPage();
    // A search of only spaces adds no "q", so it lists the same first page as no search at all.
    // Otherwise the term is trimmed and percent-encoded before it joins the query.
    if (!search.trimmed().isEmpty())
        query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(search.trimmed())));
    return _rest.page(ApiEndpoints::invoices, std::move(query));
}

QCoro::Task<Invoice> InvoicesRepository::get(QString id) { return _rest.get(ApiEndpoints::invoice(id)); }

QCoro::Task<Invoice> InvoicesRepository::create(QString clientId, std::optional<QDate> dueDate, QList<LineItem> items,
                                                QString notes, std::optional<documentbodies::Supply> supply)
{
    // The date goes under "due_date"; the same body builder serves quotations with their own date
    // key, and create and update differ only in method and endpoint.
    return _rest.send("POST", ApiEndpoints::invoices, document(clientId, "due_date", dueDate, notes, items, supply));
}

QCoro::Task<Invoice> InvoicesRepository::update(QString id, QString clientId, std::optional<QDate> dueDate,
                                                QList<LineItem> items, QString notes, std::optional<documentbodies::Supply> supply)
{
    return _rest.send("PUT", ApiEndpoints::invoice(id), document(clientId, "due_date", dueDate, notes, items, supply));
}

QCoro::Task<Invoice> InvoicesRepository::addPayment(QString id, Number amount, std::optional<QString> note,
                                                    QDate paidAt)
{
    return _rest.send("POST", ApiEndpoints::invoicePayments(id), payment(amount, paidAt, note));
}

QCoro::Task<Invoice> InvoicesRepository::send(QString id) { return _rest.post(ApiEndpoints::invoiceSend(id)); }

const state::Provider<std::shared_ptr<InvoicesRepository>> invoicesRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<InvoicesRepository>(ref.watch(apiClientProvider)); }};

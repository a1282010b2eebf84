#include "features/documents/data/invoices_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "features/documents/data/document_bodies.h"

using namespace documentbodies;

InvoicesRepository::InvoicesRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// Each operation keeps its own reference to the client, so a repository replaced meanwhile does not matter.

QCoro::Task<Paginated<Invoice>> InvoicesRepository::list()
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::invoices, firstPage()));
    co_return Paginated<Invoice>::fromJson(r.data, &Invoice::fromJson);
}

QCoro::Task<Invoice> InvoicesRepository::get(QString id)
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::invoice(id)));
    co_return Invoice::fromJson(r.data);
}

QCoro::Task<Invoice> InvoicesRepository::create(QString clientId, std::optional<QDate> dueDate, QList<LineItem> items,
                                                QString notes)
{
    const ApiResponse r = co_await sendGuarded(_client, "POST", ApiEndpoints::invoices,
                                               document(clientId, "due_date", dueDate, notes, items));
    co_return Invoice::fromJson(r.data);
}

QCoro::Task<Invoice> InvoicesRepository::update(QString id, QString clientId, std::optional<QDate> dueDate,
                                                QList<LineItem> items, QString notes)
{
    const ApiResponse r = co_await sendGuarded(_client, "PUT", ApiEndpoints::invoice(id),
                                               document(clientId, "due_date", dueDate, notes, items));
    co_return Invoice::fromJson(r.data);
}

QCoro::Task<Invoice> InvoicesRepository::addPayment(QString id, Number amount, std::optional<QString> note,
                                                    QDate paidAt)
{
    const ApiResponse r = co_await sendGuarded(_client, "POST", ApiEndpoints::invoicePayments(id),
                                               payment(amount, paidAt, note));
    co_return Invoice::fromJson(r.data);
}

QCoro::Task<Invoice> InvoicesRepository::send(QString id)
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->post(ApiEndpoints::invoiceSend(id)));
    co_return Invoice::fromJson(r.data);
}

const state::Provider<std::shared_ptr<InvoicesRepository>> invoicesRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<InvoicesRepository>(ref.watch(apiClientProvider)); }};

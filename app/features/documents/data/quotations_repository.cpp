#include "features/documents/data/quotations_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "features/documents/data/document_bodies.h"

using namespace documentbodies;

QuotationsRepository::QuotationsRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// Each operation keeps its own reference to the client, so a repository replaced meanwhile does not matter.

QCoro::Task<Paginated<Quotation>> QuotationsRepository::list()
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::quotations, firstPage()));
    co_return Paginated<Quotation>::fromJson(r.data, &Quotation::fromJson);
}

QCoro::Task<Quotation> QuotationsRepository::get(QString id)
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::quotation(id)));
    co_return Quotation::fromJson(r.data);
}

QCoro::Task<Quotation> QuotationsRepository::create(QString clientId, QList<LineItem> items, QString notes,
                                                    std::optional<QDate> validUntil)
{
    const ApiResponse r = co_await sendGuarded(_client, "POST", ApiEndpoints::quotations,
                                               document(clientId, "valid_until", validUntil, notes, items));
    co_return Quotation::fromJson(r.data);
}

QCoro::Task<Quotation> QuotationsRepository::update(QString id, QString clientId, QList<LineItem> items,
                                                    QString notes, std::optional<QDate> validUntil)
{
    const ApiResponse r = co_await sendGuarded(_client, "PUT", ApiEndpoints::quotation(id),
                                               document(clientId, "valid_until", validUntil, notes, items));
    co_return Quotation::fromJson(r.data);
}

QCoro::Task<Quotation> QuotationsRepository::updateStatus(QString id, QString newStatus)
{
    const ApiResponse r = co_await sendGuarded(_client, "PATCH", ApiEndpoints::quotationStatus(id), status(newStatus));
    co_return Quotation::fromJson(r.data);
}

QCoro::Task<Quotation> QuotationsRepository::send(QString id)
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->post(ApiEndpoints::quotationSend(id)));
    co_return Quotation::fromJson(r.data);
}

QCoro::Task<Invoice> QuotationsRepository::convert(QString id)
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->post(ApiEndpoints::quotationConvert(id)));
    co_return Invoice::fromJson(r.data);
}

const state::Provider<std::shared_ptr<QuotationsRepository>> quotationsRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<QuotationsRepository>(ref.watch(apiClientProvider)); }};

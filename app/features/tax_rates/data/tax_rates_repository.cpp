#include "features/tax_rates/data/tax_rates_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "features/documents/data/document_bodies.h"

using documentbodies::firstPage;
using documentbodies::sendGuarded;

TaxRatesRepository::TaxRatesRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<Paginated<TaxRate>> TaxRatesRepository::list()
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::taxRates, firstPage()));
    co_return Paginated<TaxRate>::fromJson(r.data, &TaxRate::fromJson);
}

QCoro::Task<TaxRate> TaxRatesRepository::create(TaxRate rate)
{
    const ApiResponse r = co_await sendGuarded(_client, "POST", ApiEndpoints::taxRates, rate.toJsonText());
    co_return TaxRate::fromJson(r.data);
}

QCoro::Task<TaxRate> TaxRatesRepository::update(QString id, TaxRate rate)
{
    const ApiResponse r = co_await sendGuarded(_client, "PUT", ApiEndpoints::taxRate(id), rate.toJsonText());
    co_return TaxRate::fromJson(r.data);
}

QCoro::Task<> TaxRatesRepository::deactivate(QString id)
{
    auto client = _client;
    co_await guarded(client->remove(ApiEndpoints::taxRate(id)));
}

const state::Provider<std::shared_ptr<TaxRatesRepository>> taxRatesRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<TaxRatesRepository>(ref.watch(apiClientProvider)); }};

namespace {
QCoro::Task<QList<TaxRate>> listTaxRates(state::Ref ref)
{
    auto repository = ref.watch(taxRatesRepositoryProvider);
    co_return (co_await repository->list()).data;
}
} // namespace

const state::FutureProvider<QList<TaxRate>> taxRatesAllProvider{&listTaxRates};
const state::FutureProvider<QList<TaxRate>> taxRatesListProvider{&listTaxRates, state::AutoDispose};

void afterTaxRateChanged(state::ProviderContainer &container)
{
    container.invalidate(taxRatesListProvider);
    container.invalidate(taxRatesAllProvider);
}

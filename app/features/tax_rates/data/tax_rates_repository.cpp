#include "features/tax_rates/data/tax_rates_repository.h"

#include "core/network/api_endpoints.h"

TaxRatesRepository::TaxRatesRepository(std::shared_ptr<ApiClient> client) : _rest(std::move(client)) {}

QCoro::Task<Paginated<TaxRate>> TaxRatesRepository::list() { return _rest.list(ApiEndpoints::taxRates); }

QCoro::Task<TaxRate> TaxRatesRepository::create(TaxRate rate)
{
    return _rest.send("POST", ApiEndpoints::taxRates, rate.toJsonText());
}

QCoro::Task<TaxRate> TaxRatesRepository::update(QString id, TaxRate rate)
{
    return _rest.send("PUT", ApiEndpoints::taxRate(id), rate.toJsonText());
}

QCoro::Task<> TaxRatesRepository::deactivate(QString id) { return _rest.remove(ApiEndpoints::taxRate(id)); }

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

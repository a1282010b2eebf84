/*
 * Sets up the tax-rates repository on the shared catalogue base, giving it the list endpoint and
 * the per-rate endpoint function. Its list is exposed through two future providers that share one
 * loader.
 */
#include "features/tax_rates/data/tax_rates_repository.h"

#include "core/network/api_endpoints.h"

TaxRatesRepository::TaxRatesRepository(std::shared_ptr<ApiClient> client)
    : CatalogueRepository(std::move(client), ApiEndpoints::taxRates, &ApiEndpoints::taxRate)
{
}

const state::Provider<std::shared_ptr<TaxRatesRepository>> taxRatesRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<TaxRatesRepository>(ref.watch(apiClientProvider)); }};

namespace {
QCoro::Task<QList<TaxRate>> listTaxRates(state::Ref ref)
{
    // The repository is watched rather than read. Only the data part of the list reply is kept.
    auto repository = ref.watch(taxRatesRepositoryProvider);
    co_return (co_await repository->list()).data;
}
} // namespace

const state::FutureProvider<QList<TaxRate>> taxRatesAllProvider{&listTaxRates};
// Uses the same loader as the list above, but is auto-disposed.
const state::FutureProvider<QList<TaxRate>> taxRatesListProvider{&listTaxRates, state::AutoDispose};

void afterTaxRateChanged(state::ProviderContainer &container)
{
    container.invalidate(taxRatesListProvider);
    container.invalidate(taxRatesAllProvider);
}

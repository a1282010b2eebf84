#pragma once

#include "core/network/catalogue_repository.h"
#include "core/state/providers.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <memory>

// The named tax rates on the service.
class TaxRatesRepository : public CatalogueRepository<TaxRate> {
public:
    explicit TaxRatesRepository(std::shared_ptr<ApiClient> client);
};

extern const state::Provider<std::shared_ptr<TaxRatesRepository>> taxRatesRepositoryProvider;
// Every rate, for the service sheet and the line item form; kept for the run.
extern const state::FutureProvider<QList<TaxRate>> taxRatesAllProvider;
// The same list for the tax rates screen; dropped when the screen closes.
extern const state::FutureProvider<QList<TaxRate>> taxRatesListProvider;

// A rate was added, edited or deactivated: both lists fetch again.
void afterTaxRateChanged(state::ProviderContainer &container);

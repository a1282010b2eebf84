#pragma once

#include "core/network/rest_resource.h"
#include "core/state/providers.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QCoro/QCoroTask>

#include <memory>

// The named tax rates on the service. Failures arrive as AppException; a malformed answer fails with
// JsonTypeError.
class TaxRatesRepository {
public:
    explicit TaxRatesRepository(std::shared_ptr<ApiClient> client);

    // The first page of 100, active or not.
    QCoro::Task<Paginated<TaxRate>> list();
    QCoro::Task<TaxRate> create(TaxRate rate);
    QCoro::Task<TaxRate> update(QString id, TaxRate rate);
    QCoro::Task<> deactivate(QString id);

private:
    RestResource<TaxRate> _rest;
};

extern const state::Provider<std::shared_ptr<TaxRatesRepository>> taxRatesRepositoryProvider;
// Every rate, for the service sheet and the line item form; kept for the run.
extern const state::FutureProvider<QList<TaxRate>> taxRatesAllProvider;
// The same list for the tax rates screen; dropped when the screen closes.
extern const state::FutureProvider<QList<TaxRate>> taxRatesListProvider;

// A rate was added, edited or deactivated: both lists fetch again.
void afterTaxRateChanged(state::ProviderContainer &container);

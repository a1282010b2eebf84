#pragma once

#include "core/network/catalogue_repository.h"
#include "core/state/providers.h"
#include "features/services/domain/service.h"

#include <memory>

// The rate card on the service.
class ServicesRepository : public CatalogueRepository<Service> {
public:
    explicit ServicesRepository(std::shared_ptr<ApiClient> client);
};

extern const state::Provider<std::shared_ptr<ServicesRepository>> servicesRepositoryProvider;
// The whole first page for the line item form's picker and the rate card export; kept for the run.
extern const state::FutureProvider<QList<Service>> servicesAllProvider;
// The same list for the rate card screen; dropped when the screen closes.
extern const state::FutureProvider<QList<Service>> servicesListProvider;

// A service was added, edited or deactivated: both lists fetch again.
void afterServiceChanged(state::ProviderContainer &container);

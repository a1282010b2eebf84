/*
 * Builds the services repository on the catalogue base with the services endpoints and exposes it
 * to the state container. Two list providers share one fetch that keeps only the data of
 * repository->list(); servicesListProvider is auto-disposed and servicesAllProvider is not.
 */
#include "features/services/data/services_repository.h"

#include "core/network/api_endpoints.h"

ServicesRepository::ServicesRepository(std::shared_ptr<ApiClient> client)
    : CatalogueRepository(std::move(client), ApiEndpoints::services, &ApiEndpoints::service)
{
}

const state::Provider<std::shared_ptr<ServicesRepository>> servicesRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<ServicesRepository>(ref.watch(apiClientProvider)); }};

namespace {
QCoro::Task<QList<Service>> listServices(state::Ref ref)
{
    auto repository = ref.watch(servicesRepositoryProvider);
    co_return (co_await repository->list()).data;
}
} // namespace

const state::FutureProvider<QList<Service>> servicesAllProvider{&listServices};
const state::FutureProvider<QList<Service>> servicesListProvider{&listServices, state::AutoDispose};

void afterServiceChanged(state::ProviderContainer &container)
{
    // Both are invalidated because each caches its own copy, even though they fetch the same list.
    container.invalidate(servicesListProvider);
    container.invalidate(servicesAllProvider);
}

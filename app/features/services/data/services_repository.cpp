#include "features/services/data/services_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "features/documents/data/document_bodies.h"

using documentbodies::firstPage;
using documentbodies::sendGuarded;

ServicesRepository::ServicesRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<Paginated<Service>> ServicesRepository::list()
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::services, firstPage()));
    co_return Paginated<Service>::fromJson(r.data, &Service::fromJson);
}

QCoro::Task<Service> ServicesRepository::create(Service service)
{
    const ApiResponse r = co_await sendGuarded(_client, "POST", ApiEndpoints::services, service.toJsonText());
    co_return Service::fromJson(r.data);
}

QCoro::Task<Service> ServicesRepository::update(QString id, Service service)
{
    const ApiResponse r = co_await sendGuarded(_client, "PUT", ApiEndpoints::service(id), service.toJsonText());
    co_return Service::fromJson(r.data);
}

QCoro::Task<> ServicesRepository::deactivate(QString id)
{
    auto client = _client;
    co_await guarded(client->remove(ApiEndpoints::service(id)));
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
    container.invalidate(servicesListProvider);
    container.invalidate(servicesAllProvider);
}

/*
 * Defines the providers for the client's options and for the one ApiClient. The client gets
 * AuthInterceptor and then ErrorInterceptor, and a lost session is counted in the container's
 * sessionExpiredProvider.
 */
#include "core/network/api_client.h"

#include "core/network/api_endpoints.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/interceptors/error_interceptor.h"
#include "core/storage/secure_storage.h"

namespace {

// The container is held through a QPointer, so if it has already been destroyed nothing is
// counted. Otherwise the count goes up by one on each call, for example from 0 to 1.
QCoro::Task<> countLostSession(QPointer<state::ProviderContainer> container)
{
    if (container)
        container->update(sessionExpiredProvider, [](int lost) { return lost + 1; });
    co_return;
}

} // namespace

const state::StateProvider<ApiClientOptions> apiClientOptionsProvider{[](state::Ref) {
    return ApiClientOptions{ApiEndpoints::baseUrl(), std::chrono::milliseconds(15000),
                            {{"Content-Type", "application/json"}}};
}};

const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider{[](state::Ref ref) {
    auto client = ApiClient::create(ref.watch(apiClientOptionsProvider));
    QPointer<state::ProviderContainer> container = ref.container();
    auto auth = std::make_shared<AuthInterceptor>(ref.watch(secureStorageProvider), client.get(),
                                                  [container]() { return countLostSession(container); });
    // The order matters: fetch runs onError in this order until one resolves, so the auth
    // interceptor tries first and the error interceptor only sees what it leaves.
    client->addInterceptor(auth->interceptor());
    client->addInterceptor(ErrorInterceptor::interceptor());
    return client;
}};

/*
 * Sends a support request as a JSON body holding the title and description, posting it through the
 * shared API client and awaiting it under guarded. The provider builds the repository from the API
 * client it watches.
 */
#include "features/support/data/support_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"

#include <QJsonObject>

namespace {
// Built outside the coroutine: GCC 12 cannot take an initializer list inside one.
QJsonObject requestBody(const QString &title, const QString &description)
{
    return QJsonObject{{"title", title}, {"description", description}};
}
} // namespace

SupportRepository::SupportRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

// The title and description are taken by value, so the coroutine frame owns its own copies across
// the await.
QCoro::Task<> SupportRepository::submit(QString title, QString description)
{
    // The local copy keeps a reference to the client inside the coroutine frame for the whole
    // awaited request.
    auto client = _client;
    co_await guarded(client->post(ApiEndpoints::support, requestBody(title, description)));
}

const state::Provider<std::shared_ptr<SupportRepository>> supportRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<SupportRepository>(ref.watch(apiClientProvider)); }};

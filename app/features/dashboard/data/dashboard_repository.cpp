/*
 * Fetches the dashboard's figures and recent documents through ApiClient and exposes them as
 * providers. The repository follows apiClientProvider, and each future provider runs its request
 * again when the repository changes or when it is invalidated.
 */
#include "features/dashboard/data/dashboard_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"

#include <QUrlQuery>

namespace {
QUrlQuery recentQuery()
{
    QUrlQuery q;
    // Sends limit=5, taken from recentLimit.
    q.addQueryItem(QStringLiteral("limit"), QString::number(DashboardRepository::recentLimit));
    return q;
}
} // namespace

DashboardRepository::DashboardRepository(std::shared_ptr<ApiClient> client) : _client(std::move(client)) {}

QCoro::Task<DashboardStats> DashboardRepository::stats()
{
    // Copying the shared pointer before the await keeps the client alive for the whole request.
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::dashboardStats));
    co_return DashboardStats::fromJson(r.data);
}

QCoro::Task<RecentActivity> DashboardRepository::recent()
{
    auto client = _client;
    const QUrlQuery query = recentQuery();
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::dashboardRecent, query));
    co_return RecentActivity::fromJson(r.data);
}

const state::Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider{
    [](state::Ref ref) { return std::make_shared<DashboardRepository>(ref.watch(apiClientProvider)); }};

const state::FutureProvider<DashboardStats> dashboardStatsProvider{
    [](state::Ref ref) { return ref.watch(dashboardRepositoryProvider)->stats(); }, state::AutoDispose};

const state::FutureProvider<RecentActivity> dashboardRecentProvider{
    [](state::Ref ref) { return ref.watch(dashboardRepositoryProvider)->recent(); }, state::AutoDispose};

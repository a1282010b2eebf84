#pragma once

#include "core/state/providers.h"
#include "features/dashboard/domain/dashboard_stats.h"

#include <QCoro/QCoroTask>

#include <memory>

class ApiClient;

// The two read-only figures endpoints. Failures arrive as AppException; an answer of the wrong shape
// fails with JsonTypeError.
class DashboardRepository {
public:
    static constexpr int recentLimit = 5;

    explicit DashboardRepository(std::shared_ptr<ApiClient> client);
    QCoro::Task<DashboardStats> stats();
    QCoro::Task<RecentActivity> recent();

private:
    std::shared_ptr<ApiClient> _client;
};

extern const state::Provider<std::shared_ptr<DashboardRepository>> dashboardRepositoryProvider;
// Dropped when the dashboard is left, so coming back to the area fetches them again; only the
// dashboard watches or invalidates them.
extern const state::FutureProvider<DashboardStats> dashboardStatsProvider;
extern const state::FutureProvider<RecentActivity> dashboardRecentProvider;

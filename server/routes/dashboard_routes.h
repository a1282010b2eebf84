#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /dashboard/stats and /dashboard/recent
void registerDashboardRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

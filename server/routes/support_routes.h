#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// POST /support
void registerSupportRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// GET /health (public), POST /support
void registerSupportRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

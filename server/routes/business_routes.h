#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// GET/PUT/DELETE /business and POST /business/logo
void registerBusinessRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

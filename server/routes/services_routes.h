#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /services and /services/:id (DELETE deactivates)
void registerServiceRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

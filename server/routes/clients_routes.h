#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /clients, /clients/:id, /clients/:id/documents
void registerClientRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

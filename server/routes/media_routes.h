#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// GET /media/logos/:name, without a token (the app fetches logos as plain downloads)
void registerMediaRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

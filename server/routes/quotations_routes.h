#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /quotations, /quotations/:id, and its /status, /send and /convert moves
void registerQuotationRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

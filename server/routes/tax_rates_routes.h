#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /tax-rates and /tax-rates/:id (DELETE deactivates)
void registerTaxRateRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

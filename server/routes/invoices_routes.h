#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /invoices, /invoices/:id, and its /send and /payments moves
void registerInvoiceRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

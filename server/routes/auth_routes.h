#pragma once

namespace dorvelta::server {
class Router;
struct ServerContext;
// /auth/otp/request, /auth/otp/verify, /auth/refresh, /auth/logout, /auth/forgot-password, /auth/me
void registerAuthRoutes(Router &router, const ServerContext &context);
} // namespace dorvelta::server

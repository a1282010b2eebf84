#pragma once

#include "domain/document_store.h"
#include "http/api_types.h"

namespace dorvelta::server {

class Router;
struct ServerContext;

// The routes quotations and invoices share: list, create, read and replace under `base`
// ("/api/quotations"). Status moves differ per kind and stay with each kind's routes.
void registerDocumentRoutes(Router &router, const ServerContext &context, DocumentKind kind, const QString &base);

// A status move the document's current state does not allow.
ApiError refusedMove(const QString &message);

} // namespace dorvelta::server

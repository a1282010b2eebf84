/*
 * Registers two unrelated routes: a public health check and a signed-in endpoint where a user
 * files a support request. The support handler validates title and description together, then
 * stores them with the caller's business and user ids. It echoes the stored fields back with the
 * new id and timestamp.
 */
#include "routes/support_routes.h"

#include "auth/tokens.h"
#include "domain/validation.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"

namespace dorvelta::server {

void registerSupportRoutes(Router &router, const ServerContext &context)
{
    // For service monitors and the package's start check: answers once the database answers.
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("/api/health"), Access::Public,
               [&context](ApiRequest &) {
                   // The result is discarded; the call only shows that the database answers before
                   // "ok" is returned.
                   context.db.selectOne(QStringLiteral("SELECT 1 AS ok"));
                   return ApiResponse::json({{QStringLiteral("status"), QStringLiteral("ok")}});
               });
    router.add(QHttpServerRequest::Method::Post, QStringLiteral("/api/support"), Access::SignedIn,
               [&context](ApiRequest &request) {
                   const QJsonObject body = jsonBody(request);
                   FieldErrors errors;
                   BodyReader reader(body, errors);
                   const QString title = reader.requiredText(QStringLiteral("title"), QStringLiteral("Title"), 200);
                   const QString description =
                       reader.requiredText(QStringLiteral("description"), QStringLiteral("Description"), 5000);
                   // Both fields are required, the title up to 200 characters and the description
                   // up to 5000, and problems in both are reported together.
                   errors.throwIfAny();
                   const QString id = newId();
                   const QString stamp = context.timestamp();
                   context.db.exec(QStringLiteral("INSERT INTO support_requests (id, business_id, user_id, title, "
                                                  "description, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                                   {id, request.businessId(), request.auth.userId, title, description, stamp});
                   // Answers with the values just bound into the insert, with no read-back query.
                   return ApiResponse::json({{QStringLiteral("id"), id},
                                             {QStringLiteral("title"), title},
                                             {QStringLiteral("description"), description},
                                             {QStringLiteral("created_at"), stamp}},
                                            201);
               });
}

} // namespace dorvelta::server

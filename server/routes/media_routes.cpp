/*
 * Serves uploaded logo files by name, without sign-in. The media store maps the name to a path,
 * and the file is sent whole with its type and long-lived cache headers.
 */
#include "routes/media_routes.h"

#include "http/router.h"
#include "service/server_context.h"
#include "storage/media_store.h"

#include <QFile>

namespace dorvelta::server {

void registerMediaRoutes(Router &router, const ServerContext &context)
{
    router.add(QHttpServerRequest::Method::Get, QStringLiteral("/media/logos/:name"), Access::Public,
               [&context](ApiRequest &request) {
                   const auto path = context.media.logoPath(request.param(0));
                   // value_or keeps QFile constructible when no path is found; that case, like a
                   // file that cannot be opened, ends in not-found.
                   QFile file(path.value_or(QString()));
                   if (!path || !file.open(QIODevice::ReadOnly))
                       throw ApiError::notFound();
                   ApiResponse response = ApiResponse::bytes(MediaStore::mimeTypeOf(*path), file.readAll());
                   // Every upload gets a new name, so a stored file never changes.
                   response.headers.append({QByteArray("Cache-Control"), QByteArray("public, max-age=31536000, immutable")});
                   // nosniff makes browsers keep the type derived from the file name instead of
                   // guessing one from the bytes.
                   response.headers.append({QByteArray("X-Content-Type-Options"), QByteArray("nosniff")});
                   return response;
               });
}

} // namespace dorvelta::server

#pragma once

#include "service/server_config.h"

#include <QDate>
#include <QDateTime>

namespace dorvelta::server {

class AuthService;
class Database;
class Mailer;
class MediaStore;
class ReadCache;

// What every route handler may use; owned by DorveltaServer.
struct ServerContext {
    const ServerConfig &config;
    Database &db;
    Mailer &mailer;
    AuthService &auth;
    MediaStore &media;
    ReadCache &cache;

    QDateTime now() const { return config.clock(); }
    // Calendar questions (this month, overdue, expired) follow the server's local date.
    QDate today() const { return config.clock().toLocalTime().date(); }
    // Stored and answered as ISO 8601 UTC with milliseconds, which also sorts by time.
    QString timestamp() const { return config.clock().toUTC().toString(Qt::ISODateWithMs); }
};

inline QString apiDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace dorvelta::server

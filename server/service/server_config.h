#pragma once

#include "auth/smtp_settings.h"
#include "http/http_limits.h"
#include "service/clock.h"

#include <QDir>
#include <QHostAddress>
#include <QUrl>

namespace dorvelta::server {

struct ServerConfig {
    QString dataDir;
    QString databasePath; // empty: dorvelta.sqlite in the data folder
    // postgres://user@host:port/dbname instead of the SQLite file; the password is given apart.
    QString databaseAddress;
    QString databasePassword; // empty: PGPASSWORD, if set
    // Off: every client search and dashboard figure is read from the database.
    bool readCache = true;
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 8787;
    Clock clock = systemClock();
    bool echoMail = true;

    int accessTokenSeconds = 15 * 60;
    int refreshTokenDays = 30;
    int codeSeconds = 10 * 60;
    int codeMaxAttempts = 5;
    int mailsPerAddressPerHour = 5;

    qint64 maxJsonBody = 1024 * 1024;
    qint64 maxLogoBytes = 2 * 1024 * 1024;
    // Beyond this a request is refused before its body is read.
    qint64 hardBodyLimit = 8 * 1024 * 1024;
    // Connections, time-outs and buffers of the HTTP front (its body limit is the one above).
    HttpLimits http;

    // Real mail; without a host, mails go to the console and the outbox.
    SmtpSettings smtp;

    QString resolvedDatabasePath() const
    {
        return databasePath.isEmpty() ? QDir(dataDir).filePath(QStringLiteral("dorvelta.sqlite"))
                                      : databasePath;
    }
    QString describeDatabase() const
    {
        // Without its options, which may name key files.
        return databaseAddress.isEmpty() ? resolvedDatabasePath() : QUrl(databaseAddress).adjusted(QUrl::RemoveQuery | QUrl::RemovePassword).toString();
    }
    QString outboxDir() const { return QDir(dataDir).filePath(QStringLiteral("outbox")); }
    QString mediaDir() const { return QDir(dataDir).filePath(QStringLiteral("media")); }

    // HTTPS on the port: PEM certificate (chain) and private key files, both or neither.
    QString tlsCertificateFile;
    QString tlsKeyFile;
    // Reverse proxies whose X-Forwarded-For names the client (see HttpFrontend).
    QList<QHostAddress> trustedProxies;

    bool usesTls() const { return !tlsCertificateFile.isEmpty() || !tlsKeyFile.isEmpty(); }
};

} // namespace dorvelta::server

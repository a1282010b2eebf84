#pragma once

#include "auth/auth_service.h"
#include "auth/mailer.h"
#include "http/router.h"
#include "service/idempotency.h"
#include "service/server_config.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/media_store.h"
#include "storage/read_cache.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace dorvelta::server {

class HttpFrontend;

// The whole service: storage, sign-in, mail outbox, media and the HTTP routes. Runs on
// the thread that creates it; every request is answered on that thread's event loop.
class DorveltaServer : public QObject
{
    Q_OBJECT
public:
    explicit DorveltaServer(ServerConfig config, QObject *parent = nullptr);
    ~DorveltaServer() override;

    // Prepares the data folder, opens and migrates the database and starts listening.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    const ServerContext &context() const { return m_context; }

    // Stops accepting connections, lets requests in flight finish and their answers go
    // out (for at most graceMs), then closes the database and emits stopped().
    void shutdown(int graceMs = 5000);

signals:
    void stopped();

private:
    void registerRoutes();
    void finishShutdown();
    void purgeExpired();

    ServerConfig m_config;
    Database m_db;
    Mailer m_mailer;
    MediaStore m_media;
    AuthService m_auth;
    ReadCache m_cache;
    IdempotentRequests m_idempotent;
    ServerContext m_context;
    Router m_router;
    HttpFrontend *m_http = nullptr;
    QTimer m_purgeTimer;
    QTimer m_drainTimer;
    QDeadlineTimer m_drainDeadline;
    quint16 m_port = 0;
    bool m_stopping = false;
};

} // namespace dorvelta::server

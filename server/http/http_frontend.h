#pragma once

#include "http/router.h"

#include <QAbstractHttpServer>
#include <QPointer>

namespace dorvelta::server {

class GuardedTcpServer;

// Qt HttpServer front: turns each parsed request into an ApiRequest, lets the router
// answer it and writes the answer. Paths are matched on their raw segments, decoded one
// by one, so an encoded "/" can never stand for a path separator.
class HttpFrontend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    HttpFrontend(const Router &router, QObject *parent = nullptr);

    // Binds a guarded listening socket; returns the port, or 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port, qint64 hardBodyLimit,
                     QString *error);
    void stopAccepting();
    bool hasWorkInFlight() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const Router &m_router;
    QList<QPointer<GuardedTcpServer>> m_listeners;
};

ApiRequest toApiRequest(const QHttpServerRequest &request);

} // namespace dorvelta::server

/*
 * Accepts connections for the HTTP service, over TLS when a configuration is set. Each accepted
 * socket is either refused with a 503 when the overall or per-address cap is reached, or handed to
 * an HttpConnection that is tracked until its socket disconnects. Per-address counts and the
 * shared body allowance live here: connections reserve body bytes through reserveBody and give
 * them back through releaseBody. hasWorkInFlight asks each tracked connection in turn.
 */
#include "http/http_frontend.h"

#include "http/forwarded_for.h"
#include "http/http_connection.h"

#include <QSslSocket>
#include <QTimer>

namespace dorvelta::server {

HttpFrontend::HttpFrontend(const Router &router, const HttpLimits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_router(router)
    , m_limits(limits)
{
}

HttpFrontend::~HttpFrontend()
{
    // Connections are children; they give back their allowance as they go.
    for (HttpConnection *connection : std::as_const(m_connections))
        connection->socket()->disconnect(this);
    qDeleteAll(m_connections);
}

quint16 HttpFrontend::listenOn(const QHostAddress &address, quint16 port, QString *error)
{
    if (!listen(address, port)) {
        if (error)
            *error = errorString();
        return 0;
    }
    return serverPort();
}

void HttpFrontend::stopAccepting()
{
    close();
}

bool HttpFrontend::hasWorkInFlight() const
{
    for (const HttpConnection *connection : m_connections) {
        if (connection->hasWorkInFlight())
            return true;
    }
    return false;
}

bool HttpFrontend::reserveBody(qint64 bytes)
{
    // With a budget of 10 MB, 8 MB already reserved and a 3 MB request, 11 MB exceeds the budget,
    // so the reservation is refused and the caller answers busy.
    if (m_bodyBytes + bytes > m_limits.bodyBudgetBytes)
        return false;
    m_bodyBytes += bytes;
    return true;
}

void HttpFrontend::releaseBody(qint64 bytes)
{
    m_bodyBytes -= bytes;
}

QHostAddress HttpFrontend::clientAddress(const QHostAddress &peer, const QList<QByteArray> &forwardedFor) const
{
    return forwardedClientAddress(peer, forwardedFor, m_trustedProxies);
}

QTcpSocket *HttpFrontend::acceptSocket(qintptr handle)
{
    if (!m_tls) {
        auto *socket = new QTcpSocket(this);
        if (socket->setSocketDescriptor(handle))
            return socket;
        delete socket;
        return nullptr;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return nullptr;
    }
    socket->setSslConfiguration(*m_tls);
    // Plain HTTP, a protocol or cipher we do not speak, a client refusing our certificate: the
    // connection ends without an answer, which could not be read anyway. Queued, so that the
    // socket is not closed inside its own error report.
    connect(socket, &QSslSocket::errorOccurred, socket, [socket] {
        if (!socket->isEncrypted())
            QMetaObject::invokeMethod(socket, &QSslSocket::abort, Qt::QueuedConnection);
    });
    socket->startServerEncryption();
    return socket;
}

void HttpFrontend::incomingConnection(qintptr handle)
{
    QTcpSocket *socket = acceptSocket(handle);
    if (!socket)
        return;
    const QHostAddress peer = socket->peerAddress();
    const bool proxy = isListedProxy(peer, m_trustedProxies);
    // operator[] creates a zero entry for a new address, which the refusal path below removes
    // again so refused peers leave nothing behind.
    int &fromPeer = m_perAddress[peer];
    // A trusted proxy skips only the per-address cap; the overall cap still applies to it.
    if (m_connections.size() >= m_limits.maxConnections || (!proxy && fromPeer >= m_limits.maxConnectionsPerAddress)) {
        if (fromPeer == 0)
            m_perAddress.remove(peer);
        // Told why rather than dropped, then closed; it never counts as a connection. Over TLS
        // the answer waits for the handshake.
        const QByteArray body = errorEnvelope(ApiError::busy());
        const auto refuse = [socket, body] {
            HttpConnection::sendOn(socket, "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                           "Connection: close\r\nContent-Length: " + QByteArray::number(body.size())
                                               + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        if (auto *tls = qobject_cast<QSslSocket *>(socket); tls && !tls->isEncrypted())
            connect(tls, &QSslSocket::encrypted, tls, refuse);
        else
            refuse();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Ends a refused socket after lingerMs even if the client never closes it or never
        // finishes its handshake.
        QTimer::singleShot(m_limits.lingerMs, socket, &QTcpSocket::abort);
        return;
    }
    ++fromPeer;
    auto *connection = new HttpConnection(socket, this);
    m_connections.insert(connection);
    connect(socket, &QTcpSocket::disconnected, this, [this, connection, peer] { forget(connection, peer); });
}

void HttpFrontend::forget(HttpConnection *connection, const QHostAddress &peer)
{
    // A connection already forgotten is not counted down a second time.
    if (!m_connections.remove(connection))
        return;
    // The entry goes once its count reaches zero, so the map holds only addresses with open
    // connections.
    if (--m_perAddress[peer] <= 0)
        m_perAddress.remove(peer);
    connection->deleteLater();
}

} // namespace dorvelta::server

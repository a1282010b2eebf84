#pragma once

#include "http/http_limits.h"
#include "http/router.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

namespace dorvelta::server {

class HttpConnection;

// The HTTP/1.1 side of the service: accepts connections, caps how many there are (in all
// and per client address) and how much body data they may buffer together, and hands each
// complete request to the router. Parsing, framing and time-outs live in HttpConnection.
// With a TLS configuration every connection is HTTPS; the handshake runs inside the time a
// request's headers have, and a connection whose handshake fails is closed unanswered.
// A trusted proxy carries many clients over its own address, so it is exempt from the
// per-address cap (not from the overall one), and requests it forwards count as coming from
// the address its X-Forwarded-For names (see forwardedClientAddress).
class HttpFrontend : public QTcpServer
{
    Q_OBJECT
public:
    HttpFrontend(const Router &router, const HttpLimits &limits, QObject *parent = nullptr);
    ~HttpFrontend() override;

    // Returns the port, or 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port, QString *error);
    void stopAccepting();
    // A request half-received or an answer not yet sent, which a graceful stop waits for.
    bool hasWorkInFlight() const;

    // Before listening.
    void setTls(const QSslConfiguration &config) { m_tls = config; }
    void setTrustedProxies(const QList<QHostAddress> &proxies) { m_trustedProxies = proxies; }

    const Router &router() const { return m_router; }
    const HttpLimits &limits() const { return m_limits; }

    // The address a request on a connection from `peer` counts as coming from.
    QHostAddress clientAddress(const QHostAddress &peer, const QList<QByteArray> &forwardedFor) const;

    // The shared allowance for buffered bodies; false when it is used up.
    bool reserveBody(qint64 bytes);
    void releaseBody(qint64 bytes);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void forget(HttpConnection *connection, const QHostAddress &peer);
    QTcpSocket *acceptSocket(qintptr handle);

    const Router &m_router;
    HttpLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    QList<QHostAddress> m_trustedProxies;
    QSet<HttpConnection *> m_connections;
    QHash<QHostAddress, int> m_perAddress;
    qint64 m_bodyBytes = 0;
};

} // namespace dorvelta::server

#pragma once

#include <QHash>
#include <QTcpServer>

class QTcpSocket;

namespace dorvelta::server {

// Listening socket that watches what each connection sends before Qt HttpServer buffers
// it: Qt 6.4 keeps a whole body in memory however large it is, so a request announcing
// (or sending) more than the hard limit is answered 413 at once and the rest of its bytes
// are read and dropped. It also knows whether any request is half-received or any answer
// unsent, which a graceful shutdown waits for.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    GuardedTcpServer(qint64 hardLimit, QObject *parent = nullptr);

    // Called once a request has been answered on the socket.
    void requestFinished(QTcpSocket *socket);
    bool hasWorkInFlight() const;

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Connection {
        qint64 pending = 0;   // bytes received since the last answer
        bool discarding = false;
        qint64 toDiscard = 0; // declared bytes still to drop after a 413
    };

    void inspect(QTcpSocket *socket);
    void reject(QTcpSocket *socket, qint64 declaredLength, const QByteArray &chunk);

    qint64 m_hardLimit;
    QHash<QTcpSocket *, Connection> m_connections;
};

} // namespace dorvelta::server

#include "http/guarded_tcp_server.h"

#include "http/api_types.h"

#include <QTcpSocket>
#include <QTimer>

namespace dorvelta::server {

namespace {

constexpr qint64 HeaderAllowance = 64 * 1024;
constexpr int DrainTimeoutMs = 5000;

// The largest Content-Length announced in this chunk of the stream, or -1.
qint64 announcedLength(const QByteArray &chunk)
{
    static const QByteArray key = "\ncontent-length:";
    const QByteArray lower = chunk.toLower();
    qint64 largest = -1;
    for (qsizetype at = lower.indexOf(key); at >= 0; at = lower.indexOf(key, at + 1)) {
        const qsizetype end = lower.indexOf('\n', at + key.size());
        if (end < 0)
            break;
        bool ok = false;
        const qint64 value = lower.mid(at + key.size(), end - at - key.size()).trimmed().toLongLong(&ok);
        if (ok)
            largest = std::max(largest, value);
    }
    return largest;
}

} // namespace

GuardedTcpServer::GuardedTcpServer(qint64 hardLimit, QObject *parent)
    : QTcpServer(parent)
    , m_hardLimit(hardLimit)
{
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    m_connections.insert(socket, {});
    // Connected before Qt HttpServer's own handler, so this sees every chunk first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
    addPendingConnection(socket);
}

void GuardedTcpServer::inspect(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (it->discarding) {
        const bool counting = it->toDiscard > 0;
        it->toDiscard -= socket->readAll().size();
        if (counting && it->toDiscard <= 0)
            socket->disconnectFromHost();
        return;
    }
    // Qt HttpServer 6.4 reads each chunk inside a socket transaction that it only commits
    // once the request is complete, so every read walks all bytes already parsed and a
    // large body costs quadratic time (about a second for 2 MB). The parser has consumed
    // those bytes; only a WebSocket upgrade would roll back, and we serve none. Committing
    // here keeps each read to the new bytes.
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    const QByteArray fresh = socket->peek(socket->bytesAvailable());
    it->pending += fresh.size();
    const qint64 declared = announcedLength(fresh);
    if (declared > m_hardLimit || it->pending > m_hardLimit + HeaderAllowance)
        reject(socket, declared, fresh);
}

void GuardedTcpServer::reject(QTcpSocket *socket, qint64 declaredLength, const QByteArray &chunk)
{
    auto &connection = m_connections[socket];
    connection.discarding = true;
    // Without a usable length the drain simply ends with the timer below.
    connection.toDiscard = 0;
    const qsizetype headerEnd = chunk.indexOf("\r\n\r\n");
    if (declaredLength > 0 && headerEnd >= 0)
        connection.toDiscard = declaredLength - (chunk.size() - headerEnd - 4);
    else if (declaredLength > 0)
        connection.toDiscard = declaredLength;
    // Stop Qt HttpServer from parsing (and buffering) the rest of this request.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll(); // the chunk inspected above

    const QByteArray body = errorEnvelope(ApiError::payloadTooLarge());
    socket->write("HTTP/1.1 413 Payload Too Large\r\n"
                  "Content-Type: application/json\r\n"
                  "Connection: close\r\n"
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Keep reading what the client still sends, so that closing does not reset the
    // connection before it has read the answer.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { inspect(socket); });
    QTimer::singleShot(DrainTimeoutMs, socket, [socket] { socket->disconnectFromHost(); });
    if (declaredLength > 0 && connection.toDiscard <= 0)
        socket->disconnectFromHost();
}

void GuardedTcpServer::requestFinished(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it != m_connections.end())
        it->pending = 0;
}

bool GuardedTcpServer::hasWorkInFlight() const
{
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it->discarding)
            continue;
        if (it->pending > 0 || it.key()->bytesToWrite() > 0)
            return true;
    }
    return false;
}

} // namespace dorvelta::server

/*
 * Serves HTTP/1.1 on loopback from scripts keyed by the upper-cased method plus the path below the
 * prefix. `accept` adopts each connection and sends its reads to `readFrom`, which buffers the
 * bytes per socket and cuts out each complete request: headers up to the blank line, then a body
 * of Content-Length bytes. Each request is recorded before `answer` picks the route's handler,
 * falls back to the 404 envelope, and then holds the reply, delays it or hands it to `write`. The
 * `Reply` factories build the status, content type and body that `write` turns into the response.
 */
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testsupport {

namespace {

// Any status not listed here gets the generic phrase "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

// The method is upper-cased so "get" and "GET" share a key: ("get", "/auth/me") becomes "GET
// /auth/me".
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + ' ' + path;
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    // The name is matched without regard to case, and the first header with that name wins.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error;
    // The brackets let a bare scalar such as 42 parse as well as an object. A body like "1,2"
    // would give two elements and an empty body none, so both come back undefined.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

Reply Reply::json(int status, const QJsonValue &body)
{
    Reply r;
    r.status = status;
    if (body.isObject())
        r.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        r.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A scalar is written inside an array and the brackets are then cut off, so true becomes
        // "[true]" and then "true".
        const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        r.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return r;
}

Reply Reply::error(int status, const QString &message, const QString &code)
{
    QJsonObject e{{"message", message}};
    // The "code" key is left out entirely when no code is given.
    if (!code.isEmpty())
        e.insert("code", code);
    return json(status, QJsonObject{{"error", e}});
}

Reply Reply::html(int status, const QByteArray &page)
{
    return raw(status, "text/html; charset=utf-8", page);
}

Reply Reply::raw(int status, const QByteArray &contentType, const QByteArray &body)
{
    Reply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

Reply Reply::noAnswer()
{
    Reply r;
    r.never = true;
    return r;
}

ScriptedServer::ScriptedServer(QString prefix, QObject *parent) : QObject(parent), _prefix(std::move(prefix)) {}

ScriptedServer::~ScriptedServer() = default;

bool ScriptedServer::listen()
{
    // Port 0 lets the system choose one; the port actually bound is read back next.
    _server = new QTcpServer(this);
    if (!_server->listen(QHostAddress::LocalHost, 0))
        return false;
    _port = _server->serverPort();
    connect(_server, &QTcpServer::newConnection, this, &ScriptedServer::accept);
    return true;
}

QString ScriptedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(_prefix);
}

void ScriptedServer::on(const QByteArray &method, const QString &path, QList<Reply> replies)
{
    auto queue = std::make_shared<QList<Reply>>(std::move(replies));
    // Each route gets its own queue. An answer is taken off only while more than one remains, so
    // [401, 200] answers 401, then 200 every time after that.
    _handlers.insert(routeKey(method, path), [queue](const RecordedRequest &) {
        if (queue->size() > 1)
            return queue->takeFirst();
        return queue->first();
    });
}

void ScriptedServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    // Scripting a route again replaces its earlier script.
    _handlers.insert(routeKey(method, path), std::move(handler));
}

void ScriptedServer::refuseConnections()
{
    if (_server) {
        _server->close();
        // Sockets still under the listener have not been taken by `accept` yet, so they are
        // aborted here.
        for (QTcpSocket *socket : _server->findChildren<QTcpSocket *>())
            socket->abort();
    }
    // Sockets that `accept` has taken are children of this object.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
}

void ScriptedServer::stopListening()
{
    if (_server)
        _server->close();
}

QList<RecordedRequest> ScriptedServer::requests(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : _requests)
        if (r.method == method.toUpper() && r.path == path)
            out << r;
    return out;
}

void ScriptedServer::accept()
{
    // One signal can cover several pending connections, so the loop drains them all. Making each
    // socket a child lets `refuseConnections` find it.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        ++_connections;
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            // The socket emits this signal itself, so it is deleted later rather than at once.
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::readFrom(QTcpSocket *socket)
{
    // Buffering per socket keeps a partly received request across several readyRead calls.
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    // One request at a time per connection, as a client without pipelining sends them.
    for (;;) {
        // Without a blank line yet, the headers are incomplete, so reading waits for more data.
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // A request line with fewer than two words has no target, so the connection is dropped.
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        RecordedRequest request;
        request.method = requestLine[0];
        request.rawTarget = QString::fromLatin1(requestLine[1]);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The whole body must be buffered first: headers ending at 100 with Content-Length 20 need
        // 124 bytes.
        if (buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        // The request is removed before answering, so the next pass of the loop starts at any
        // request that follows it.
        buffer.remove(0, headerEnd + 4 + contentLength);

        QString target = request.rawTarget;
        const int q = target.indexOf('?');
        if (q >= 0) {
            request.query = QUrlQuery(target.mid(q + 1));
            target.truncate(q);
        }
        // "/api/auth/me?x=1" gives the path "/auth/me" and the query x=1; a target outside the
        // prefix is kept whole.
        request.path = target.startsWith(_prefix) ? target.mid(_prefix.size()) : target;
        _requests.append(request);
        answer(socket, request);
    }
}

void ScriptedServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    const auto handler = _handlers.value(routeKey(request.method, request.path));
    const Reply reply = handler ? handler(request) : Reply::error(404, QStringLiteral("Not found"), QStringLiteral("NOT_FOUND"));
    // A never-answered request is still recorded, and its connection stays open.
    if (reply.never)
        return;
    if (reply.delayMs > 0) {
        // The guard drops the reply if the socket has gone away during the delay.
        QPointer<QTcpSocket> guard = socket;
        QTimer::singleShot(reply.delayMs, this, [guard, reply]() {
            if (guard)
                write(guard, reply);
        });
        return;
    }
    write(socket, reply);
}

void ScriptedServer::write(QTcpSocket *socket, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    // Keep-alive lets the client send its next request on the same connection, which `readFrom`
    // handles.
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

} // namespace testsupport

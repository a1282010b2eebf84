#pragma once

// A scriptable HTTP/1.1 peer on 127.0.0.1 for client tests. It records every request (method, path,
// query, headers, body), answers from per-route scripts, and can refuse connections, accept and
// never answer, answer with HTML or after a delay.
//
//   testsupport::ScriptedServer server;
//   QVERIFY(server.listen());
//   server.on("GET", "/auth/me", Reply::json(200, QJsonObject{...}));
//   server.on("GET", "/things", [](const Request &r) { return r.header("Authorization") == "Bearer b"
//                                                        ? Reply::json(200, {}) : Reply::error(401, "..."); });
//   ... client with base URL server.baseUrl() ...
//   QCOMPARE(server.requests("GET", "/things").size(), 2);

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QMetaType>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct RecordedRequest {
    QByteArray method;
    QString path;       // below the prefix ("/auth/me"), still percent-encoded as sent
    QString rawTarget;  // the request target as sent ("/api/auth/me?x=1")
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return header(name).has_value(); }
    std::optional<QByteArray> header(const QByteArray &name) const;
    QJsonValue json() const; // the body parsed as JSON (undefined when it does not parse)
};

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;     // answer after this long
    bool never = false;  // keep the connection open and never answer

    static Reply json(int status, const QJsonValue &body);
    // The service's envelope {"error": {"message", "code"}}.
    static Reply error(int status, const QString &message, const QString &code = QString());
    static Reply html(int status, const QByteArray &page = "<html><body><h1>Bad Gateway</h1></body></html>");
    static Reply raw(int status, const QByteArray &contentType, const QByteArray &body);
    static Reply noAnswer();
    Reply after(int ms) const
    {
        Reply r = *this;
        r.delayMs = ms;
        return r;
    }
};

class ScriptedServer : public QObject {
public:
    using Handler = std::function<Reply(const RecordedRequest &)>;

    explicit ScriptedServer(QString prefix = QStringLiteral("/api"), QObject *parent = nullptr);
    ~ScriptedServer() override;

    // Binds 127.0.0.1 on a port the system picks.
    bool listen();
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/api"

    // Answers in turn; the last answer repeats once the others are used.
    void on(const QByteArray &method, const QString &path, QList<Reply> replies);
    void on(const QByteArray &method, const QString &path, const Reply &reply) { on(method, path, QList<Reply>{reply}); }
    void on(const QByteArray &method, const QString &path, Handler handler);
    // Unscripted requests get a 404 with the service's envelope.

    // Closes the listener and every open connection: new connections to the port are refused.
    void refuseConnections();
    // Closes the listener only: connections open now (and an answer being written) carry on, new
    // ones are refused. Safe to call from a handler.
    void stopListening();

    const QList<RecordedRequest> &requests() const { return _requests; }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &path) const;
    void clearRequests() { _requests.clear(); }
    // Connections accepted so far (including ones never answered).
    int connectionCount() const { return _connections; }

private:
    struct Connection;
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    static void write(QTcpSocket *socket, const Reply &reply);

    QString _prefix;
    QTcpServer *_server = nullptr;
    quint16 _port = 0;
    QHash<QString, Handler> _handlers;
    QList<RecordedRequest> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
    int _connections = 0;
};

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::Reply)

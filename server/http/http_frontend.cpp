#include "http/http_frontend.h"

#include "http/guarded_tcp_server.h"

#include <QHttpServerResponder>
#include <QTcpSocket>

namespace dorvelta::server {

namespace {

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

ApiRequest toApiRequest(const QHttpServerRequest &request)
{
    ApiRequest api;
    api.method = request.method();
    const QString rawPath = request.url().path(QUrl::FullyEncoded);
    for (const QString &segment : rawPath.split(u'/', Qt::SkipEmptyParts))
        api.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    api.query = request.query();
    api.body = request.body();
    api.contentType = headerValue(request, "content-type");
    api.authorization = headerValue(request, "authorization");
    return api;
}

HttpFrontend::HttpFrontend(const Router &router, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_router(router)
{
}

quint16 HttpFrontend::listenOn(const QHostAddress &address, quint16 port, qint64 hardBodyLimit,
                               QString *error)
{
    auto *listener = new GuardedTcpServer(hardBodyLimit, this);
    if (!listener->listen(address, port)) {
        if (error)
            *error = listener->errorString();
        delete listener;
        return 0;
    }
    bind(listener);
    m_listeners.append(listener);
    return listener->serverPort();
}

void HttpFrontend::stopAccepting()
{
    for (const auto &listener : std::as_const(m_listeners)) {
        if (listener)
            listener->close();
    }
}

bool HttpFrontend::hasWorkInFlight() const
{
    for (const auto &listener : m_listeners) {
        if (listener && listener->hasWorkInFlight())
            return true;
    }
    return false;
}

bool HttpFrontend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ApiRequest api = toApiRequest(request);
    const ApiResponse response = m_router.dispatch(api);

    QHttpServerResponder responder = makeResponder(request, socket);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(response.status);
    responder.writeStatusLine(status);
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);

    if (auto *listener = qobject_cast<GuardedTcpServer *>(socket->parent()))
        listener->requestFinished(socket);
    return true;
}

void HttpFrontend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest answers everything; this only satisfies the base class.
    makeResponder(request, socket).write(errorEnvelope(ApiError::notFound()), "application/json",
                                         QHttpServerResponder::StatusCode::NotFound);
}

} // namespace dorvelta::server

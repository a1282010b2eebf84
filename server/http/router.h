#pragma once

#include "http/api_types.h"

#include <functional>

namespace dorvelta::server {

enum class Access { Public, SignedIn };

// Route table matched on whole path segments; ":name" segments capture a value.
// A path that exists with other methods answers 405, anything else 404, both with the
// error envelope. Handlers report failures by throwing ApiError.
class Router
{
public:
    using Method = QHttpServerRequest::Method;
    using Handler = std::function<ApiResponse(ApiRequest &)>;
    // Checks the Authorization header; throws ApiError (401) when it is not acceptable.
    using Authenticator = std::function<AuthContext(const QByteArray &authorization)>;

    static constexpr qint64 DefaultMaxBody = 1024 * 1024;

    void setAuthenticator(Authenticator authenticator);
    // Told after every signed-in request that changed data: anything but GET, answered
    // with success. A refused write changed nothing, so it costs the caches nothing.
    void setWriteObserver(std::function<void(const ApiRequest &)> observer);
    // Runs a signed-in POST that carries an Idempotency-Key: given the request and the work
    // that answers it, does the work once per key and answers repeats with what it answered.
    using Replayer = std::function<ApiResponse(const ApiRequest &, const std::function<ApiResponse()> &work)>;
    void setReplayer(Replayer replayer);
    void add(Method method, const QString &pattern, Access access, Handler handler,
             qint64 maxBody = DefaultMaxBody);

    // Never throws: every failure becomes an envelope (500 only for our own faults).
    ApiResponse dispatch(ApiRequest &request) const;

private:
    struct Route {
        Method method;
        QStringList parts;
        Access access;
        Handler handler;
        qint64 maxBody;
    };

    static bool matches(const Route &route, const QStringList &segments, QStringList *params);
    ApiResponse run(const Route &route, ApiRequest &request) const;

    QList<Route> m_routes;
    Authenticator m_authenticator;
    std::function<void(const ApiRequest &)> m_writeObserver;
    Replayer m_replayer;
    // A full disk is told to the log once, not for every request, until a write succeeds.
    mutable bool m_storageFullLogged = false;
};

QByteArray methodName(QHttpServerRequest::Method method);

} // namespace dorvelta::server

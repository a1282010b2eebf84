/*
 * Holds the route table and turns one ApiRequest into one ApiResponse. dispatch tries the routes
 * in the order they were added and picks the first one whose path and method fit. run then applies
 * the body limit, authentication and idempotent replay before the handler, and turns each
 * exception into an error envelope. The write observer and the storage-full log flag carry state
 * across requests; the flag is mutable so the const dispatch path can reset and set it.
 */
#include "http/router.h"

#include "storage/database.h"

#include <QDebug>

#include <exception>

namespace dorvelta::server {

// These names appear in the Allow header and in log lines; methods outside the list print as
// UNKNOWN.
QByteArray methodName(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get: return "GET";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Post: return "POST";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    case M::Connect: return "CONNECT";
    case M::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

void Router::setAuthenticator(Authenticator authenticator)
{
    m_authenticator = std::move(authenticator);
}

void Router::setWriteObserver(std::function<void(const ApiRequest &)> observer)
{
    m_writeObserver = std::move(observer);
}

void Router::setReplayer(Replayer replayer)
{
    m_replayer = std::move(replayer);
}

void Router::add(Method method, const QString &pattern, Access access, Handler handler,
                 qint64 maxBody)
{
    // Empty segments are dropped, so "/items/:id" and "items/:id/" both give the parts items and
    // :id.
    m_routes.append({method, pattern.split(u'/', Qt::SkipEmptyParts), access,
                     std::move(handler), maxBody});
}

bool Router::matches(const Route &route, const QStringList &segments, QStringList *params)
{
    // Segment counts must be equal, so there is no prefix or wildcard matching. params is written
    // only after a full match.
    if (route.parts.size() != segments.size())
        return false;
    QStringList captured;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &part = route.parts.at(i);
        if (part.startsWith(u':'))
            captured.append(segments.at(i));
        else if (part != segments.at(i))
            return false;
    }
    if (params)
        *params = captured;
    return true;
}

ApiResponse Router::dispatch(ApiRequest &request) const
{
    QByteArrayList allowed;
    for (const Route &route : m_routes) {
        // This first pass tests only the path. Routes whose path fits but whose method differs add
        // their methods to a possible 405.
        if (!matches(route, request.segments, nullptr))
            continue;
        if (route.method != request.method) {
            allowed.append(methodName(route.method));
            // The front answers HEAD wherever GET is served.
            if (route.method == Method::Get)
                allowed.append("HEAD");
            continue;
        }
        // Matching again, now into request.params, stores the captures in pattern order: items/:id
        // against items/42 gives ["42"].
        matches(route, request.segments, &request.params);
        ApiResponse response = run(route, request);
        // Only a non-GET answer below 400 counts as a write. It resets the storage-full flag so
        // that a later full disk is logged again, and it reaches the observer only when a business
        // was authenticated.
        if (request.method != Method::Get && response.status < 400) {
            m_storageFullLogged = false;
            if (m_writeObserver && !request.auth.businessId.isEmpty())
                m_writeObserver(request);
        }
        return response;
    }
    // The path exists only under other methods, so the answer is 405 listing every collected
    // method, with HEAD added for each GET.
    if (!allowed.isEmpty()) {
        ApiResponse response = ApiResponse::error(
            {405, QStringLiteral("METHOD_NOT_ALLOWED"),
             QStringLiteral("This method is not allowed here."), {}});
        response.headers.append({QByteArray("Allow"), allowed.join(", ")});
        return response;
    }
    return ApiResponse::error(ApiError::notFound());
}

ApiResponse Router::run(const Route &route, ApiRequest &request) const
{
    try {
        // The body limit is checked before authentication, so an oversized body gets 413 even from
        // a caller who would be refused.
        if (request.body.size() > route.maxBody)
            throw ApiError::payloadTooLarge();
        if (route.access == Access::SignedIn) {
            if (!m_authenticator)
                throw ApiError::unauthorized();
            // request.auth is replaced by the authenticator's result, and an ApiError it throws
            // becomes the envelope below.
            request.auth = m_authenticator(request.authorization);
            // The replayer decides whether the handler runs at all. Public routes, other methods
            // and requests without a key go straight to the handler.
            if (m_replayer && request.method == Method::Post && !request.idempotencyKey.isEmpty())
                return m_replayer(request, [&] { return route.handler(request); });
        }
        return route.handler(request);
    } catch (const ApiError &error) {
        return ApiResponse::error(error);
    } catch (const std::exception &e) {
        // Storage that is busy or full is the caller's to wait for; anything else is our fault.
        if (const auto *storage = dynamic_cast<const DatabaseError *>(&e)) {
            if (storage->kind == DatabaseError::Kind::Busy)
                return ApiResponse::error(ApiError::busy());
            if (storage->kind == DatabaseError::Kind::StorageFull) {
                if (!m_storageFullLogged) {
                    m_storageFullLogged = true;
                    qWarning().noquote() << "dorvelta-server: out of storage space; writes fail until space is made:"
                                         << e.what();
                }
                return ApiResponse::error(ApiError::storageFull());
            }
        }
        qWarning().noquote() << "dorvelta-server: request failed:" << methodName(request.method)
                             << request.segments.join(u'/') << "-" << e.what();
    } catch (...) {
        qWarning().noquote() << "dorvelta-server: request failed:" << methodName(request.method)
                             << request.segments.join(u'/');
    }
    return ApiResponse::error({500, QStringLiteral("INTERNAL_ERROR"),
                               QStringLiteral("Something went wrong on the server."), {}});
}

} // namespace dorvelta::server

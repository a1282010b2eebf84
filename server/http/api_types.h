#pragma once

#include "http/api_error.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrlQuery>

namespace dorvelta::server {

// Who is calling, once the bearer token has been checked.
struct AuthContext {
    QString userId;
    QString businessId;
    QString sessionId;
};

struct ApiRequest {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QStringList segments; // percent-decoded path segments, empty ones dropped
    QUrlQuery query;
    QByteArray body;
    QByteArray contentType;
    QByteArray authorization;
    // Idempotency-Key: the client's name for one action, the same on every repeat of it.
    QByteArray idempotencyKey;
    QStringList params; // values of the ":name" segments of the matched route, in order
    AuthContext auth;   // filled for routes that need a signed-in user
    // Who sent it: the peer, or behind a trusted proxy the client the proxy names. For limits
    // and logs kept per client address.
    QHostAddress clientAddress;

    QString param(int index) const { return params.value(index); }
    QString businessId() const { return auth.businessId; }
};

struct ApiResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static ApiResponse json(const QJsonObject &object, int status = 200);
    static ApiResponse noContent();
    static ApiResponse error(const ApiError &error);
    static ApiResponse bytes(const QByteArray &contentType, const QByteArray &body);
};

// Throws 415 unless the request declares a JSON body ("application/json", any parameters).
void requireJsonContentType(const ApiRequest &request);

// Serialises the error envelope by hand so that "fields" keeps the order in which the
// problems were found (QJsonObject would sort the keys).
QByteArray errorEnvelope(const ApiError &error);

} // namespace dorvelta::server

#pragma once

// What travels through the HTTP client and its interceptor chain: the request as a repository made
// it, the response, and the client's own failure (ApiError), to which ErrorInterceptor attaches the
// AppException that callers see.

#include "core/network/app_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Header names compare without regard to case.
std::optional<QByteArray> headerValue(const HttpHeaders &headers, const QByteArray &name);
void setHeaderValue(HttpHeaders &headers, const QByteArray &name, const QByteArray &value);
void removeHeader(HttpHeaders &headers, const QByteArray &name);

// One file part of a multipart form. The bytes are read when the request is made, so the same
// request can be sent again after a token refresh.
struct MultipartFile {
    QString field;
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

struct ApiRequest {
    QByteArray method;   // "GET", "POST", "PUT", "PATCH", "DELETE"
    QString path;        // relative to the base URL, exactly as the repository gave it
    QUrlQuery query;
    HttpHeaders headers;
    std::optional<QByteArray> body; // JSON text
    QList<MultipartFile> files;     // a multipart form when not empty
    QVariantMap extra;              // options for the interceptors, never sent ("retried")

    void setJson(const QJsonValue &value); // an object or array
    bool isMultipart() const { return !files.isEmpty(); }
    bool retried() const { return extra.value(QStringLiteral("retried")).toBool(); }
    std::optional<QByteArray> header(const QByteArray &name) const { return headerValue(headers, name); }
};

struct ApiResponse {
    int statusCode = 0;
    // A body the service marks as JSON, decoded (null when empty); any other body as a JSON string.
    QJsonValue data;
    bool isJson = false;
    QByteArray rawBody;
    HttpHeaders headers;
};

// The HTTP client's own failure. It reaches repositories only through `guarded`, which turns it
// into the AppException that ErrorInterceptor attached.
struct ApiError : std::exception {
    enum class Kind {
        connectionError, // refused, unreachable host, name not found
        connectTimeout,  // no connection within the connect time-out
        insecureConnection, // https could not be set up (an untrusted certificate); `message` says why
        badResponse,     // an answer with a status outside 200-299
        cancelled,
        unknown,         // anything else, including a JSON body that does not parse
    };

    Kind kind = Kind::unknown;
    ApiRequest request;
    std::optional<ApiResponse> response;
    QString message;
    std::shared_ptr<const AppException> appException; // the cause, once ErrorInterceptor has run

    ApiError(Kind kind, ApiRequest request, std::optional<ApiResponse> response, QString message);
    const char *what() const noexcept override { return _what.c_str(); }
    std::optional<int> statusCode() const
    {
        return response ? std::optional<int>(response->statusCode) : std::nullopt;
    }

private:
    std::string _what;
};

// One link of the client's chain; classes of our own do not derive from a base, they hand the
// client these two functions. onRequest may change the request before it is sent. onError either
// resolves the failure by returning a response or passes it on by throwing an ApiError (the same or
// another); the next interceptor then sees that one.
struct Interceptor {
    std::function<QCoro::Task<>(ApiRequest &)> onRequest;
    std::function<QCoro::Task<ApiResponse>(ApiError)> onError;
};

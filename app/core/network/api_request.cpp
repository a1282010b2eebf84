/*
 * Looks up and replaces headers in an ordered list of name/value pairs, and encodes a request's
 * JSON body and the client's failure.
 */
#include "core/network/api_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QByteArray> headerValue(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void removeHeader(HttpHeaders &headers, const QByteArray &name)
{
    headers.removeIf([&name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void setHeaderValue(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    // Removing every match first leaves exactly one pair of that name, now at the end of the list.
    removeHeader(headers, name);
    headers.append({name, value});
}

void ApiRequest::setJson(const QJsonValue &value)
{
    // A string, number, bool or null clears the body instead, so the request goes out without one.
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body.reset();
}

// _what is declared after message, so this->message is already set when it is converted.
ApiError::ApiError(Kind kind, ApiRequest request, std::optional<ApiResponse> response, QString message)
    : kind(kind), request(std::move(request)), response(std::move(response)), message(std::move(message)),
      _what(this->message.toStdString())
{
}

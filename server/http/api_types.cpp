/*
 * Builds HTTP responses as status, content type and body, and produces the JSON error envelope for
 * any ApiError. The envelope is written by hand. Each string is escaped through Qt's JSON writer,
 * so field problems keep the order they were found in.
 */
#include "http/api_types.h"

#include <QJsonDocument>

namespace dorvelta::server {

namespace {

QByteArray jsonString(const QString &text)
{
    // A one-element array is the shortest way to borrow Qt's string escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Strips the surrounding brackets, so the text a"b becomes the quoted, escaped string "a\"b".
    return array.mid(1, array.size() - 2);
}

} // namespace

ApiResponse ApiResponse::json(const QJsonObject &object, int status)
{
    ApiResponse response;
    response.status = status;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

ApiResponse ApiResponse::noContent()
{
    ApiResponse response;
    response.status = 204;
    // A 204 carries no body, so no content type is sent.
    response.contentType.clear();
    return response;
}

ApiResponse ApiResponse::error(const ApiError &error)
{
    ApiResponse response;
    response.status = error.status;
    response.body = errorEnvelope(error);
    return response;
}

ApiResponse ApiResponse::bytes(const QByteArray &contentType, const QByteArray &body)
{
    ApiResponse response;
    response.contentType = contentType;
    response.body = body;
    return response;
}

void requireJsonContentType(const ApiRequest &request)
{
    // Only the media type is compared, so "Application/JSON; charset=utf-8" passes. A missing
    // header compares as empty and is rejected.
    const QByteArray mime = request.contentType.split(';').first().trimmed().toLower();
    if (mime != "application/json")
        throw ApiError{415, QStringLiteral("UNSUPPORTED_MEDIA_TYPE"), QStringLiteral("Send the request body as JSON."), {}};
}

QByteArray errorEnvelope(const ApiError &error)
{
    QByteArray out = R"({"error":{"code":)" + jsonString(error.code) + R"(,"message":)"
                     + jsonString(error.message);
    // "fields" is written only when there are field problems.
    if (!error.fields.isEmpty()) {
        out += R"(,"fields":{)";
        bool first = true;
        for (const auto &[field, problem] : error.fields) {
            // Commas go between pairs only, never before the first one.
            if (!first)
                out += ',';
            first = false;
            out += jsonString(field) + ':' + jsonString(problem);
        }
        out += '}';
    }
    out += "}}";
    return out;
}

} // namespace dorvelta::server

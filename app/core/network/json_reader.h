#pragma once

// Reading records out of decoded response bodies. A body without the keys or types a record needs is
// not a service failure: it fails with JsonTypeError, which no screen mistakes for an AppException.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

struct JsonTypeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace json {

// The value as an object; anything else fails.
QJsonObject requireObject(const QJsonValue &v, const char *what);
// Text under `key`; missing, null or not text fails.
QString requireString(const QJsonObject &o, const char *key);
// Text under `key`, or nothing when missing or null; any other type fails.
std::optional<QString> optionalString(const QJsonObject &o, const char *key);
// Text under `key`, or `fallback` when missing or null; any other type fails.
QString stringOr(const QJsonObject &o, const char *key, const QString &fallback);
// An object under `key`; missing or not an object fails.
QJsonObject requireObject(const QJsonObject &o, const char *key);

} // namespace json

namespace json {

// The keys of the object at `path` (keys from the top) in the order they appear in the JSON text;
// QJsonObject sorts its keys, so where the service's order matters it is read from the text.
// Empty when the text does not parse or holds no object there.
QStringList keyOrder(const QByteArray &text, const QStringList &path);

} // namespace json

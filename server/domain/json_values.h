#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

namespace dorvelta::server {

// A stored text column as JSON: NULL (or empty) becomes null.
inline QJsonValue textOrNullJson(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    const QString text = value.toString();
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A list of tax components stored as JSON text.
QJsonArray storedJsonArray(const QVariant &value);
QString jsonArrayText(const QJsonArray &array);

} // namespace dorvelta::server

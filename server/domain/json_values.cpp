/*
 * Converts stored JSON text to an array and back, compactly.
 */
#include "domain/json_values.h"

#include <QJsonDocument>

namespace dorvelta::server {

QJsonArray storedJsonArray(const QVariant &value)
{
    // Unparsable or non-array text, and a NULL column, give an empty array.
    return QJsonDocument::fromJson(value.toString().toUtf8()).array();
}

QString jsonArrayText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace dorvelta::server

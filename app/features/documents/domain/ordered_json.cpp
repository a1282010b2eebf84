/*
 * Builds JSON object text by appending "key":value pairs to one byte buffer, so the members keep
 * the order they were added in. Each key and each plain value is escaped by QJsonDocument.
 */
#include "features/documents/domain/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// A one-element array lets QJsonDocument write a lone value with its escaping.
QByteArray valueText(const QJsonValue &v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // Drops the surrounding brackets, so [ "a" ] written compactly as ["a"] gives "a".
    return a.mid(1, a.size() - 2);
}
} // namespace

OrderedJson &OrderedJson::add(const QString &key, const QJsonValue &value)
{
    return addText(key, valueText(value));
}

OrderedJson &OrderedJson::addText(const QString &key, const QByteArray &jsonText)
{
    // A comma goes only between members, so the first pair has none.
    if (!_members.isEmpty())
        _members += ',';
    _members += valueText(key) + ':' + jsonText;
    return *this;
}

QByteArray OrderedJson::text() const
{
    return '{' + _members + '}';
}

QByteArray OrderedJson::arrayText(const QList<QByteArray> &elements)
{
    return '[' + elements.join(',') + ']';
}

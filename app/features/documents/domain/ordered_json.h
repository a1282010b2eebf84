#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// Compact JSON object text with the keys in the order they were added. QJsonObject sorts its keys,
// and the service's request bodies are written in a fixed order, so bodies are built from this.
class OrderedJson {
public:
    OrderedJson &add(const QString &key, const QJsonValue &value);
    // A value that is already JSON text (a nested ordered object or array).
    OrderedJson &addText(const QString &key, const QByteArray &jsonText);
    QByteArray text() const;

    static QByteArray arrayText(const QList<QByteArray> &elements);

private:
    QByteArray _members;
};

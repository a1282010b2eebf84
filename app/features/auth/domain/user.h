#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The signed-in user. Nothing reads its values; holding one proves that somebody is signed in.
struct User {
    QString id;
    QString businessId;
    QString email;

    // Fails with JsonTypeError when a key is missing or not text.
    static User fromJson(const QJsonValue &json);
    QJsonObject toJson() const;

    bool operator==(const User &) const = default;
};

#pragma once

#include "core/utils/number.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// One named part of a line's tax, such as the central and the state half of GST. Rate card services
// carry lists of them too.
struct TaxComponent {
    QString name;
    Number rate; // percent

    // Fails with JsonTypeError when the value is not an object or "name" is missing or not text; a
    // bad or missing rate reads as 0.
    static TaxComponent fromJson(const QJsonValue &json);
    // Exactly {"name", "rate"}.
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // the same, "name" first

    bool operator==(const TaxComponent &) const = default;
};

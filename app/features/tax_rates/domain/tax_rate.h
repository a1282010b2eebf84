#pragma once

#include "core/utils/number.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A named percentage the business applies to its lines (CGST 9, IGST 18, VAT 5). Services and lines
// keep copies of it as TaxComponents, so editing a rate later changes nothing already stored.
struct TaxRate {
    QString id; // "" for a rate not yet saved
    QString name;
    Number rate; // percent
    bool isDefault = false; // pre-selected on every new service and line; several may be
    bool isActive = true;

    // Fails with JsonTypeError when "id" or "name" is missing or not text; a bad or missing rate
    // reads as 0, missing flags as not default and active.
    static TaxRate fromJson(const QJsonValue &json);
    // Exactly "name", "rate", "is_default", in that order (the text form keeps it).
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    bool operator==(const TaxRate &) const = default;
};

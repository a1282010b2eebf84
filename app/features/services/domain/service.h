#pragma once

#include "core/utils/number.h"
#include "features/documents/domain/tax_component.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One line of the rate card: what the business sells, at what price per unit and with which tax.
// Quotation and invoice lines are filled from it.
struct Service {
    QString id; // "" for a service not yet saved
    QString name;
    std::optional<QString> description;
    Number rate; // price per unit
    QString unit; // may be ""
    Number taxRate = Number(18); // percent; the sum of the components when there are any
    QList<TaxComponent> taxComponents;
    std::optional<QString> hsnSac;
    bool isActive = true;

    // Fails with JsonTypeError when "id" or "name" is missing or not text, or "tax_components" is
    // not a list; numbers that do not read give 0 (rate) and 18 (tax rate).
    static Service fromJson(const QJsonValue &json);
    // "name", "description", "rate", "unit", "tax_rate", then "tax_components" only when there
    // are any, then "hsn_sac"; absent texts as null. Never "id" or "is_active".
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // the same with the keys in that order

    bool operator==(const Service &) const = default;
};

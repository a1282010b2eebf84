#pragma once

#include "core/utils/number.h"
#include "features/documents/domain/tax_component.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The fields a caller wants to replace in a LineItem; those left out keep their value.
struct LineItemChanges {
    std::optional<QString> description = std::nullopt;
    std::optional<Number> quantity = std::nullopt;
    std::optional<Number> unitPrice = std::nullopt;
    std::optional<Number> taxRate = std::nullopt;
    std::optional<QList<TaxComponent>> taxComponents = std::nullopt;
    std::optional<std::optional<QString>> hsnSac = std::nullopt;
};

// One line of a quotation or invoice.
struct LineItem {
    std::optional<QString> id;        // the service's id of the line; never sent back
    std::optional<QString> serviceId; // the rate card service the line was taken from
    QString description;
    std::optional<QString> unit; // from the service; shown, never sent
    std::optional<QString> hsnSac; // the HSN or SAC code, sent only when set
    Number quantity = Number(1);
    Number unitPrice;
    Number taxRate; // the line's whole tax, percent
    QList<TaxComponent> taxComponents;
    std::optional<Number> lineTotal; // the service's pre-tax amount, when the line came from it

    // Fails with JsonTypeError when "description" is missing or not text, "tax_components" is
    // neither a list nor null, or one of its elements is not a component; numbers never fail.
    static LineItem fromJson(const QJsonValue &json);
    // "service_id" (only when set), "description", "hsn_sac" (only when set), "quantity",
    // "unit_price", "tax_rate", "tax_components" (only when not empty). Never "id", "unit" or "line_total": the service
    // computes the amounts itself.
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // the same object with its keys in that order

    // Pre-tax amount: the service's line total when there is one, else quantity × unit price; to cents.
    double computedLineTotal() const;
    // The line's tax, to cents.
    double taxAmount() const;

    // A copy with the changes. It never keeps `lineTotal`: the service's amount belongs to the line
    // as it was stored, not to a changed one.
    LineItem copyWith(const LineItemChanges &changes) const;
    // The same line with no tax at all, as a tax-exempt document sends it.
    LineItem withoutTax() const { return copyWith({.taxRate = Number(0), .taxComponents = QList<TaxComponent>{}}); }

    bool operator==(const LineItem &) const = default;
};

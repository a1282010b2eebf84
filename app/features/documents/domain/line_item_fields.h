#pragma once

// What the line item form does with its fields, apart from the widgets: the texts a line starts
// with, what picking a service changes, which tax rates start selected, and the line the texts make.

#include "features/documents/domain/line_item.h"
#include "features/services/domain/service.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

inline const QString lineFieldsRequiredMessage = QStringLiteral("Description, quantity and price are required");

struct LineItemFields {
    QString description;
    QString quantity;
    QString unitPrice;
    QString manualTaxRate; // used only with no service and no named tax rates
    std::optional<QString> serviceId;
    QList<TaxComponent> serviceComponents; // the tax of a line taken from a service

    // A new line: quantity 1, no price, tax 0. An existing one: its numbers as they print (2, 2.5,
    // 2.0); its typed tax only when it has no components; its components only when it came from a
    // service.
    static LineItemFields from(const std::optional<LineItem> &existing);

    // The fields after picking `service`: its name and price, and its tax components in place of any
    // chosen rates. Quantity and the typed tax stay; the service's unit and single rate are not used.
    LineItemFields withService(const Service &service) const;
};

// The rates selected when the tax rates first arrive: none for a line from a service; for an existing
// line with components, the rates equal to one of them by name and by rate; for a new line the
// defaults; none otherwise.
QSet<QString> seedLineTaxSelection(const QList<TaxRate> &rates, const std::optional<LineItem> &existing,
                                   const LineItemFields &fields);

// The line's tax: a service's components (their rates summed); else the selected rates when the
// business has any; else the typed percentage (0 when it does not read) without components.
struct LineTax {
    Number rate;
    QList<TaxComponent> components;
};
LineTax lineTaxOf(const LineItemFields &fields, const QList<TaxRate> &rates, const QSet<QString> &selected);

// The line the form returns, or nothing when the trimmed description is empty or the quantity or the
// price does not read as a number (1,5 does not). Zero and negative numbers are taken as typed. The
// line keeps `existingId`; it carries no unit and no service total, so its amount is recomputed.
std::optional<LineItem> lineFromFields(const LineItemFields &fields, const QList<TaxRate> &rates,
                                       const QSet<QString> &selected, const std::optional<QString> &existingId);

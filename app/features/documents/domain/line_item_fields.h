#pragma once

// What the line item form does with its fields, apart from the widgets: the texts a line starts
// with, what picking a service changes, which tax rates start selected, and the line the texts make.

#include "features/documents/domain/line_item.h"
#include "features/services/domain/service.h"
#include "features/tax_rates/domain/tax_choices.h"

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
    QString hsnSac; // the HSN or SAC code as typed; a picked service brings its own
    // The tax of a line taken from a service: its parts, and its total (a service without parts
    // keeps a typed percentage).
    QList<TaxComponent> serviceComponents;
    Number serviceTaxRate;

    // A new line: quantity 1, no price, tax 0. An existing one: its numbers as they print (2, 2.5,
    // 2.0); its typed tax only when it has no components; its tax as stored when it came from a
    // service.
    static LineItemFields from(const std::optional<LineItem> &existing);

    // The fields after picking `service`: its name and price, and its tax in place of any chosen
    // rates: its components, or its percentage when it has none. Quantity and the typed tax stay;
    // the service's unit is not used.
    LineItemFields withService(const Service &service) const;
};

// The tax chips when the tax rates first arrive: for a new line the defaults; for an existing one
// exactly the tax it keeps (see TaxChoices::forStored); for a line from a service, whose tax is the
// service's, the rates with none on.
TaxChoices lineTaxChoices(const QList<TaxRate> &rates, const std::optional<LineItem> &existing,
                          const LineItemFields &fields);

// The line's tax: a service's; else what the chips give when there are any; else the typed
// percentage (0 when it does not read) without components.
struct LineTax {
    Number rate;
    QList<TaxComponent> components;
};
LineTax lineTaxOf(const LineItemFields &fields, const TaxChoices &tax);

// The line the form returns, or nothing when the trimmed description is empty or the quantity or the
// price does not read as a number (1,5 does not). Zero and negative numbers are taken as typed. The
// line keeps `existingId`; it carries no unit and no service total, so its amount is recomputed.
std::optional<LineItem> lineFromFields(const LineItemFields &fields, const TaxChoices &tax,
                                       const std::optional<QString> &existingId);

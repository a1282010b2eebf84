#pragma once

// What the service sheet does with its fields, apart from the widgets: which tax rates start
// selected, and the service that the typed texts describe.

#include "features/services/domain/service.h"
#include "features/tax_rates/domain/tax_choices.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct ServiceForm {
    QString name;
    QString description;
    QString rate;
    QString unit;
    QString manualTaxRate; // used only when the business has no tax rates
    QString hsnSac;

    // The fields of a new service (tax 18) or of `existing`, numbers as they print.
    static ServiceForm from(const std::optional<Service> &existing);
};

// The tax chips when the sheet opens: for a new service the defaults; for an edited one exactly the
// tax it keeps (see TaxChoices::forStored).
TaxChoices serviceTaxChoices(const QList<TaxRate> &rates, const std::optional<Service> &existing);

// The service to send, or nothing when the trimmed name is empty or the rate is not a number. With
// tax chips on offer the tax is what they give (the stored tax while untouched; none on: 0 and no
// components); without, the manual field (0 when it is not a number). Texts are trimmed; empty
// optional ones become none.
std::optional<Service> serviceFromForm(const ServiceForm &form, const TaxChoices &tax, const QString &id);

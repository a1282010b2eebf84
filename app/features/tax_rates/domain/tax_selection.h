#pragma once

// How a chosen set of tax rates becomes a service's or a line's tax: the total is the plain sum of
// the chosen rates (9 and 9 give 18, 2.5 and 2.5 give 5.0), the components are copies of them, both
// in the order of the list. The service sheet and the line item form share these.

#include "features/documents/domain/tax_component.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// a + b, an integer while both are integers.
Number addNumbers(const Number &a, const Number &b);

// The sum of the selected rates, from the whole number 0, unrounded.
Number selectedRatesTotal(const QList<TaxRate> &rates, const QSet<QString> &selected);
// One component per selected rate (its name and rate), in list order.
QList<TaxComponent> selectedComponents(const QList<TaxRate> &rates, const QSet<QString> &selected);
// The ids of the rates marked default.
QSet<QString> defaultRateIds(const QList<TaxRate> &rates);
// The rates that match one of `components` by name and by value (9 matches 9.0).
QSet<QString> ratesMatching(const QList<TaxRate> &rates, const QList<TaxComponent> &components);
// A set with `id` taken out when present and put in otherwise.
QSet<QString> toggled(QSet<QString> selected, const QString &id);

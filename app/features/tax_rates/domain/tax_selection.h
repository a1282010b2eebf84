#pragma once

// Small rules under the tax chips (TaxChoices): how two rates add up, and which rates start on.

#include "features/documents/domain/tax_component.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QList>
#include <QSet>
#include <QString>

// a + b, an integer while both are integers.
Number addNumbers(const Number &a, const Number &b);

// The ids of the rates marked default.
QSet<QString> defaultRateIds(const QList<TaxRate> &rates);

#pragma once

#include "domain/money.h"

#include <QJsonArray>

namespace dorvelta::server {

class BodyReader;

// Reads "tax_components" (a list of {"name", "rate"}) and checks that, when there are
// any, "tax_rate" is their sum: the app splits the rounded line tax by these rates, so a
// mismatch would make its tax rows disagree with our totals.
QJsonArray readTaxComponents(BodyReader &reader, const std::optional<Number> &taxRate);

} // namespace dorvelta::server

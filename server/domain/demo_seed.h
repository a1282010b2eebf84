#pragma once

#include <QString>

namespace dorvelta::server {

struct ServerContext;

QString demoEmail();
// Fills one lived-in business (clients, a rate card, GST rates, quotations and invoices
// in every status, payments this month and last) unless the demo account exists already.
bool seedDemoBusiness(const ServerContext &context, QString *error);

} // namespace dorvelta::server

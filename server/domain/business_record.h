#pragma once

#include <QJsonObject>

namespace dorvelta::server {

class Database;

// The business profile as the app reads it; 404 when there is no such business.
QJsonObject businessJson(Database &db, const QString &businessId);

} // namespace dorvelta::server

#pragma once

#include "service/server_config.h"

namespace dorvelta::server {

// One file holds a server's data: a consistent copy of the database taken while the server
// runs (SQLite's VACUUM INTO, or pg_dump for PostgreSQL) and the media folder, as a gzipped
// tar archive. The outbox is not kept: its codes have expired long before a restore.
//
// Restoring needs an empty data folder (and, on PostgreSQL, a database without our tables),
// so a restore never mixes two businesses' histories.
bool backupTo(const ServerConfig &config, const QString &file, QString *error);
bool restoreFrom(const ServerConfig &config, const QString &file, QString *error);

} // namespace dorvelta::server

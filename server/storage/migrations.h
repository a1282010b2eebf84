#pragma once

#include <QString>

namespace dorvelta::server {

class Database;

// Brings the schema up to the newest version (SQLite's user_version, PostgreSQL's
// schema_version table); each step runs in its own write transaction. Returns false and
// fills error when a step fails or the database was written by a newer server.
bool migrate(Database &db, QString *error);

int schemaVersion();

} // namespace dorvelta::server

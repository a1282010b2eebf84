#pragma once

#include <QString>

namespace dorvelta::server {

class Database;

// Brings the schema up to the newest version (PRAGMA user_version); each step runs in
// its own transaction. Returns false and fills error when a step fails or the file was
// written by a newer server.
bool migrate(Database &db, QString *error);

int schemaVersion();

} // namespace dorvelta::server

#pragma once

#include <QJsonObject>
#include <QString>

namespace dorvelta::server {

class SqlRow;

// Client columns as selected with an optional alias prefix ("c_name" ...), shared by
// the clients routes and every document that embeds its client.
QString clientColumns(const QString &table, const QString &aliasPrefix);
QJsonObject clientJson(const SqlRow &row, const QString &aliasPrefix = {});

// What the search matches: name, contact, e-mail and GSTIN, lower-cased once here so a
// search is a plain substring test.
QString clientSearchText(const QString &name, const QString &contact, const QString &email,
                         const QString &gstin);

} // namespace dorvelta::server

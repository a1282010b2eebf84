/*
 * Keeps one list of client columns that is used both to build the SELECT list and to read the row
 * back. A query that embeds a client under an alias prefix therefore gets the same JSON keys as
 * the clients routes. A lower-cased search string is also assembled from four client fields.
 */
#include "domain/client_record.h"

#include "domain/json_values.h"
#include "storage/database.h"

#include <QStringList>

namespace dorvelta::server {

namespace {

const QStringList &columns()
{
    // The single column list. Adding a column here adds it both to clientColumns and to
    // clientJson's keys.
    static const QStringList all = {
        QStringLiteral("id"),      QStringLiteral("name"),    QStringLiteral("contact_name"),
        QStringLiteral("email"),   QStringLiteral("phone"),   QStringLiteral("gstin"),
        QStringLiteral("state_code"),
        QStringLiteral("address"), QStringLiteral("city"),    QStringLiteral("notes"),
        QStringLiteral("created_at"), QStringLiteral("updated_at")};
    return all;
}

} // namespace

QString clientColumns(const QString &table, const QString &aliasPrefix)
{
    QStringList parts;
    for (const QString &column : columns())
        parts.append(QStringLiteral("%1.%2 AS %3%2").arg(table, column, aliasPrefix));
    return parts.join(QStringLiteral(", "));
}

QJsonObject clientJson(const SqlRow &row, const QString &aliasPrefix)
{
    QJsonObject json;
    for (const QString &column : columns())
        json.insert(column, textOrNullJson(row.value(aliasPrefix + column)));
    return json;
}

QString clientSearchText(const QString &name, const QString &contact, const QString &email,
                         const QString &gstin)
{
    // Joining with '\n' keeps a search term without a newline from matching across the end of one
    // field and the start of the next.
    return QStringList{name, contact, email, gstin}.join(u'\n').toLower();
}

} // namespace dorvelta::server

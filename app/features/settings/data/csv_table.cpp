/*
 * Turns lists of JSON records into CSV bytes: columnsOf walks every record to gather flattened
 * column names, cell reads each name back as a dotted path, and table writes the header and one
 * row per record through field. The same column list has to reach both cell and table, so that
 * each row has exactly as many cells as the header.
 */
#include "features/settings/data/csv_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace csv {

namespace {

// Depth-first over one object: a nested object adds its keys under "name." and is not a column
// itself, while arrays and scalars are. The skip list applies only at the top level, so a nested
// key called "items" still becomes a column.
void collect(const QJsonObject &object, const QString &prefix, const QStringList &skip, QStringList &columns)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString name = prefix + it.key();
        if (prefix.isEmpty() && skip.contains(name))
            continue;
        if (it.value().isObject())
            collect(it.value().toObject(), name + u'.', skip, columns);
        else if (!columns.contains(name))
            columns.append(name);
    }
}

// Example: 12.0 gives "12", 333.33 gives "333.33" and 0.1 + 0.2 gives "0.30000000000000004". The
// magnitude bound keeps the qint64 cast in range, and NaN or infinity take the 'g' path.
QString numberText(double value)
{
    // Whole amounts read as whole numbers; anything else in the shortest form that reads back to the
    // same double, never "333.32999999999998".
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9007199254740992.0)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Example: a,b goes out as "a,b" in quotes, and a lone " goes out as """" (doubled, then
    // wrapped).
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

QStringList columnsOf(const QList<QJsonObject> &records, const QStringList &skip, const QStringList &first)
{
    QStringList found;
    for (const QJsonObject &record : records)
        collect(record, QString(), skip, found);
    // A JSON object keeps its keys sorted; the columns that name a record read best on the left.
    QStringList columns;
    // Example: found ["client.name", "id", "total"] with first ["id", "number", "name"] gives id,
    // client.name, total. Names in first that no record has are dropped.
    for (const QString &name : first) {
        if (found.removeOne(name))
            columns.append(name);
    }
    return columns + found;
}

QString cell(const QJsonObject &record, const QString &column)
{
    QJsonValue value = record;
    // A step through a value that is not an object yields an empty object, so a missing path ends
    // Undefined and falls through to the empty cell.
    for (const QString &part : column.split(u'.'))
        value = value.toObject().value(part);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

QByteArray table(const QStringList &columns, const QList<QJsonObject> &records)
{
    QByteArray out = "\xEF\xBB\xBF";
    auto row = [&out](const QStringList &cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            out += field(cells[i]);
        }
        out += "\r\n";
    };
    row(columns);
    for (const QJsonObject &record : records) {
        QStringList cells;
        cells.reserve(columns.size());
        for (const QString &column : columns)
            cells.append(cell(record, column));
        row(cells);
    }
    return out;
}

} // namespace csv

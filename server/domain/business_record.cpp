/*
 * Builds the business profile JSON from one businesses row, and throws the not-found ApiError when
 * the id matches nothing. Columns are split into always-text keys and optional keys. hsn_digits
 * goes out as a number, and the stored logo file name is replaced by a public URL.
 */
#include "domain/business_record.h"

#include "domain/json_values.h"
#include "http/api_error.h"
#include "storage/database.h"
#include "storage/media_store.h"

#include <QStringList>

namespace dorvelta::server {

QJsonObject businessJson(Database &db, const QString &businessId)
{
    const auto row = db.selectOne(
        QStringLiteral("SELECT id, name, owner_name, email, phone, address, city, gstin, pan, logo_file, "
                       "currency, tax_label, invoice_prefix, quote_prefix, gst_registration, state_code, hsn_digits, "
                       "lut_reference, created_at, updated_at "
                       "FROM businesses WHERE id = ?"),
        {businessId});
    if (!row)
        throw ApiError::notFound();
    QJsonObject json;
    // These keys always carry a string, because they are read with text() whatever the column
    // holds.
    static const QStringList texts = {
        QStringLiteral("id"),       QStringLiteral("name"),      QStringLiteral("owner_name"),
        QStringLiteral("email"),    QStringLiteral("currency"),  QStringLiteral("tax_label"),
        QStringLiteral("invoice_prefix"), QStringLiteral("quote_prefix"), QStringLiteral("gst_registration"),
        QStringLiteral("created_at"), QStringLiteral("updated_at")};
    for (const QString &key : texts)
        json.insert(key, row->text(key));
    static const QStringList optional = {QStringLiteral("phone"), QStringLiteral("address"),
                                         QStringLiteral("city"), QStringLiteral("gstin"),
                                         QStringLiteral("pan"), QStringLiteral("state_code"),
                                         QStringLiteral("lut_reference")};
    // These go through textOrNullJson instead of text(), so the JSON value for an unset column is
    // decided by that helper rather than forced to a string.
    for (const QString &key : optional)
        json.insert(key, textOrNullJson(row->value(key)));
    // Sent as a JSON number, unlike every other column here.
    json.insert(QStringLiteral("hsn_digits"), int(row->integer(QStringLiteral("hsn_digits"))));
    // logo_file itself is never put in the JSON. The app gets logo_url: null when no file is
    // stored, otherwise the path MediaStore::publicPath builds from the file name.
    const QString logo = row->text(QStringLiteral("logo_file"));
    json.insert(QStringLiteral("logo_url"),
                logo.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(MediaStore::publicPath(logo)));
    return json;
}

} // namespace dorvelta::server

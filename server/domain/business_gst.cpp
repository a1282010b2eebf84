/*
 * Reads a business's GST registration, state code, HSN digit count and LUT reference from its row
 * into BusinessGst. It throws the not-found ApiError when no business has that id.
 */
#include "domain/business_gst.h"

#include "http/api_error.h"
#include "storage/database.h"

namespace dorvelta::server {

BusinessGst businessGst(Database &db, const QString &businessId)
{
    const auto row = db.selectOne(QStringLiteral("SELECT gst_registration, state_code, hsn_digits, lut_reference "
                                                 "FROM businesses WHERE id = ?"),
                                  {businessId});
    if (!row)
        throw ApiError::notFound();
    BusinessGst gst;
    // A stored key that registrationFromKey does not recognise, an empty one included, is read as
    // no registration.
    gst.registration = gst::registrationFromKey(row->text(QStringLiteral("gst_registration"))).value_or(gst::Registration::None);
    gst.stateCode = row->text(QStringLiteral("state_code"));
    gst.hsnDigits = int(row->integer(QStringLiteral("hsn_digits")));
    gst.lutReference = row->text(QStringLiteral("lut_reference"));
    return gst;
}

} // namespace dorvelta::server

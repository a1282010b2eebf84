/*
 * Serves the signed-in business's own profile: read, replace and delete, plus upload of a logo. A
 * profile update reads and checks every field first and merges the GST settings over the stored
 * ones through readGst. When the business is registered, it also checks both number prefixes
 * against GST rules; only then does it write one UPDATE and answer with the profile read back. A
 * logo upload parses the multipart body and checks the "file" part's size and sniffed image kind.
 * It then stores the new file, points the row at it, and removes the old file last; deleting the
 * business drops the row before its logo.
 */
#include "routes/business_routes.h"

#include "domain/business_gst.h"
#include "domain/business_record.h"
#include "domain/validation.h"
#include "http/multipart.h"
#include "http/router.h"
#include "routes/route_helpers.h"
#include "service/server_context.h"
#include "storage/database.h"
#include "storage/media_store.h"

#include "gst/document_numbers.h"
#include "gst/gstin.h"

#include <QRegularExpression>

namespace dorvelta::server {

namespace {

using M = QHttpServerRequest::Method;

// Gives the fallback only for an empty value, so "" becomes for instance "INR", while any sent
// text is kept as it is.
QString withDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

// The GST keys of a profile update over what is stored: a key left out keeps its value, so
// an unregistered business's request can stay as it always was.
BusinessGst readGst(BodyReader &reader, const QJsonObject &body, BusinessGst gst, const QString &gstin)
{
    // A value that is not a string, or an unknown key, leaves the stored registration in place and
    // records a problem, which the caller's throwIfAny turns into a refusal.
    const QString registrationKey = QStringLiteral("gst_registration");
    if (body.contains(registrationKey)) {
        const QJsonValue value = body.value(registrationKey);
        const auto registration = value.isString() ? gst::registrationFromKey(value.toString()) : std::nullopt;
        if (registration)
            gst.registration = *registration;
        else
            reader.problem(registrationKey,
                           QStringLiteral("GST registration must be \"none\", \"regular\" or \"composition\"."));
    }
    if (body.contains(QStringLiteral("state_code"))) {
        // Sent explicitly, even as an empty text, it replaces the stored code; the GSTIN rule
        // below can still overwrite it.
        gst.stateCode = reader.optionalText(QStringLiteral("state_code"), QStringLiteral("State"), 2);
        checkStateCode(reader, QStringLiteral("state_code"), gst.stateCode);
    }
    // The GSTIN names the state it was issued in; nothing else can be right.
    if (gst::isValidGstin(gstin))
        gst.stateCode = gst::stateCodeOfGstin(gstin);
    const QString digitsKey = QStringLiteral("hsn_digits");
    if (body.contains(digitsKey)) {
        const QJsonValue value = body.value(digitsKey);
        // Only the JSON numbers 4 and 6 pass: 4.5, "6" or 8 are refused, and the stored digits
        // stay.
        if (value.isDouble() && (value.toDouble() == 4 || value.toDouble() == 6))
            gst.hsnDigits = value.toInt();
        else
            reader.problem(digitsKey, QStringLiteral("HSN/SAC digits must be 4 or 6."));
    }
    if (body.contains(QStringLiteral("lut_reference")))
        gst.lutReference = reader.optionalText(QStringLiteral("lut_reference"), QStringLiteral("LUT reference"), 40);
    // Checked last, on the merged result, so a registered business needs a state from the body,
    // the store or its GSTIN.
    if (gst.registered() && gst.stateCode.isEmpty())
        reader.problem(QStringLiteral("state_code"), QStringLiteral("Choose the state where the business is registered."));
    return gst;
}

ApiResponse updateBusiness(const ServerContext &context, const ApiRequest &request)
{
    const QJsonObject body = jsonBody(request);
    FieldErrors errors;
    BodyReader reader(body, errors);
    // Name, owner name and email are required on every update; the other texts are optional and
    // capped at the lengths shown.
    const QString name = reader.requiredText(QStringLiteral("name"), QStringLiteral("Business name"), 120);
    const QString ownerName = reader.requiredText(QStringLiteral("owner_name"), QStringLiteral("Owner name"), 120);
    QString email = reader.requiredText(QStringLiteral("email"), QStringLiteral("Email"), 254);
    checkEmail(reader, QStringLiteral("email"), email);
    const QString phone = reader.optionalText(QStringLiteral("phone"), QStringLiteral("Phone"), 30);
    const QString address = reader.optionalText(QStringLiteral("address"), QStringLiteral("Address"), 300);
    const QString city = reader.optionalText(QStringLiteral("city"), QStringLiteral("City"), 100);
    QString gstin = reader.optionalText(QStringLiteral("gstin"), QStringLiteral("GSTIN"), 15);
    checkGstin(reader, QStringLiteral("gstin"), gstin);
    QString pan = reader.optionalText(QStringLiteral("pan"), QStringLiteral("PAN"), 10);
    checkPan(reader, QStringLiteral("pan"), pan);
    // Upper-cased before the default applies, so "usd" becomes "USD" and an empty value "INR"; the
    // pattern then refuses anything but three letters, such as "US1".
    const QString currency = withDefault(
        reader.optionalText(QStringLiteral("currency"), QStringLiteral("Currency"), 3).toUpper(), QStringLiteral("INR"));
    static const QRegularExpression currencyCode(QStringLiteral("^[A-Z]{3}$"));
    if (!currencyCode.match(currency).hasMatch())
        reader.problem(QStringLiteral("currency"), QStringLiteral("Currency must be a three-letter code like INR."));
    const QString taxLabel = withDefault(
        reader.optionalText(QStringLiteral("tax_label"), QStringLiteral("Tax label"), 20), QStringLiteral("GST"));
    const QString invoicePrefix = withDefault(
        reader.optionalText(QStringLiteral("invoice_prefix"), QStringLiteral("Invoice prefix"), 12), QStringLiteral("INV-"));
    const QString quotePrefix = withDefault(
        reader.optionalText(QStringLiteral("quote_prefix"), QStringLiteral("Quote prefix"), 12), QStringLiteral("QT-"));
    // The stored GST settings are the base, so keys left out keep their values; this must come
    // before the prefix checks, which depend on the merged registration.
    const BusinessGst gst = readGst(reader, body, businessGst(context.db, request.businessId()), gstin);
    // A tax invoice's number has at most 16 characters of a few kinds.
    if (gst.registered()) {
        // An empty problem text means the prefix is acceptable; otherwise the text is appended to
        // the field's label, as "Invoice prefix " followed by the reason.
        if (const QString problem = gst::gstPrefixProblem(invoicePrefix); !problem.isEmpty())
            reader.problem(QStringLiteral("invoice_prefix"), QStringLiteral("Invoice prefix ") + problem);
        if (const QString problem = gst::gstPrefixProblem(quotePrefix); !problem.isEmpty())
            reader.problem(QStringLiteral("quote_prefix"), QStringLiteral("Quote prefix ") + problem);
    }
    // The UPDATE below runs only when no field had a problem.
    errors.throwIfAny();

    // Currency, tax label and both prefixes always carry a value thanks to withDefault, while the
    // optional texts go through textOrNull.
    context.db.exec(QStringLiteral("UPDATE businesses SET name = ?, owner_name = ?, email = ?, phone = ?, "
                                   "address = ?, city = ?, gstin = ?, pan = ?, currency = ?, tax_label = ?, "
                                   "invoice_prefix = ?, quote_prefix = ?, gst_registration = ?, state_code = ?, "
                                   "hsn_digits = ?, lut_reference = ?, updated_at = ? WHERE id = ?"),
                    {name, ownerName, email, textOrNull(phone), textOrNull(address), textOrNull(city),
                     textOrNull(gstin), textOrNull(pan), currency, taxLabel, invoicePrefix, quotePrefix,
                     gst::registrationKey(gst.registration), textOrNull(gst.stateCode), gst.hsnDigits,
                     textOrNull(gst.lutReference), context.timestamp(), request.businessId()});
    // The answer is read back from the database, so it shows what was stored, including the merged
    // GST fields.
    return ApiResponse::json(businessJson(context.db, request.businessId()));
}

ApiResponse uploadLogo(const ServerContext &context, const ApiRequest &request)
{
    QList<MultipartPart> parts;
    if (!parseMultipart(request.contentType, request.body, &parts))
        throw ApiError::badRequest(QStringLiteral("INVALID_MULTIPART"),
                                   QStringLiteral("Send the logo as a multipart form with a part named \"file\"."));
    // Only the first part named "file" is used; any other parts are ignored.
    const auto file = std::find_if(parts.cbegin(), parts.cend(),
                                   [](const MultipartPart &part) { return part.name == QLatin1String("file"); });
    if (file == parts.cend() || file->data.isEmpty())
        throw ApiError::validation(QStringLiteral("file"), QStringLiteral("Choose an image file."));
    // The limit in the message is maxLogoBytes in whole megabytes, so 2097152 bytes reads as 2 MB.
    if (file->data.size() > context.config.maxLogoBytes)
        throw ApiError::payloadTooLarge(
            QStringLiteral("The logo must be at most %1 MB.").arg(context.config.maxLogoBytes / (1024 * 1024)));
    // The kind is judged from the bytes alone, not from a file name or declared type, and is
    // passed on to saveLogo.
    const auto kind = sniffImage(file->data);
    if (!kind)
        throw ApiError{415, QStringLiteral("UNSUPPORTED_MEDIA_TYPE"),
                       QStringLiteral("The logo must be a PNG, JPEG or WebP image."), {}};

    // The old file name is read before the row changes, so it can be removed once the new one is
    // in place.
    const auto previous = context.db.selectOne(QStringLiteral("SELECT logo_file FROM businesses WHERE id = ?"),
                                               {request.businessId()});
    // Saving first and removing the old file last means the row never names a file that has
    // already been deleted.
    const QString fileName = context.media.saveLogo(file->data, *kind);
    context.db.exec(QStringLiteral("UPDATE businesses SET logo_file = ?, updated_at = ? WHERE id = ?"),
                    {fileName, context.timestamp(), request.businessId()});
    // Skipped when the row is missing or had no logo.
    if (previous && !previous->isNull(QStringLiteral("logo_file")))
        context.media.removeLogo(previous->text(QStringLiteral("logo_file")));
    return ApiResponse::json({{QStringLiteral("logo_url"), MediaStore::publicPath(fileName)}});
}

ApiResponse deleteBusiness(const ServerContext &context, const ApiRequest &request)
{
    // The logo name must be read now, because after the DELETE the row that names it is gone.
    const auto row = context.db.selectOne(QStringLiteral("SELECT logo_file FROM businesses WHERE id = ?"),
                                          {request.businessId()});
    // Foreign keys cascade to the user, its sessions and tokens, and every record.
    context.db.exec(QStringLiteral("DELETE FROM businesses WHERE id = ?"), {request.businessId()});
    if (row && !row->isNull(QStringLiteral("logo_file")))
        context.media.removeLogo(row->text(QStringLiteral("logo_file")));
    return ApiResponse::noContent();
}

} // namespace

// Every route acts on request.businessId() rather than on an id from the path.
void registerBusinessRoutes(Router &router, const ServerContext &context)
{
    router.add(M::Get, QStringLiteral("/api/business"), Access::SignedIn, [&context](ApiRequest &request) {
        return ApiResponse::json(businessJson(context.db, request.businessId()));
    });
    router.add(M::Put, QStringLiteral("/api/business"), Access::SignedIn,
               [&context](ApiRequest &request) { return updateBusiness(context, request); });
    router.add(M::Delete, QStringLiteral("/api/business"), Access::SignedIn,
               [&context](ApiRequest &request) { return deleteBusiness(context, request); });
    // The file size is checked on the part itself, for a clearer message; the listening
    // socket still refuses anything beyond the hard limit.
    router.add(M::Post, QStringLiteral("/api/business/logo"), Access::SignedIn,
               [&context](ApiRequest &request) { return uploadLogo(context, request); },
               context.config.hardBodyLimit);
}

} // namespace dorvelta::server

/*
 * Moves a Business between its service JSON and its fields, and applies partial changes to it.
 * fromJson requires four text keys and lets every other key fall back to the field's default.
 * toJson builds the editable keys, adding the four GST keys only when sendsGstKeys says so.
 * toJsonText writes the same values as text in jsonKeys order, because QJsonObject sorts its keys.
 * copyWith copies the profile and replaces only the fields that a BusinessChanges sets.
 */
#include "features/auth/domain/business.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonValue orNull(const std::optional<QString> &v)
{
    // An empty field is written as an explicit null rather than left out, so the service receives
    // the cleared value.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
} // namespace

Business Business::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "business");
    Business b;
    b.id = json::requireString(o, "id");
    b.name = json::requireString(o, "name");
    b.ownerName = json::requireString(o, "owner_name");
    b.email = json::requireString(o, "email");
    b.phone = json::optionalString(o, "phone");
    b.address = json::optionalString(o, "address");
    b.city = json::optionalString(o, "city");
    b.gstin = json::optionalString(o, "gstin");
    b.pan = json::optionalString(o, "pan");
    b.logoUrl = json::optionalString(o, "logo_url");
    // Passing the current default keeps "INR", "GST", "INV-", "QT-" and "none" when a key is
    // missing.
    b.currency = json::stringOr(o, "currency", b.currency);
    b.taxLabel = json::stringOr(o, "tax_label", b.taxLabel);
    b.invoicePrefix = json::stringOr(o, "invoice_prefix", b.invoicePrefix);
    b.quotePrefix = json::stringOr(o, "quote_prefix", b.quotePrefix);
    b.gstRegistration = json::stringOr(o, "gst_registration", b.gstRegistration);
    b.stateCode = json::optionalString(o, "state_code");
    // A missing or non-numeric hsn_digits keeps 4.
    b.hsnDigits = o.value(QLatin1String("hsn_digits")).toInt(b.hsnDigits);
    b.lutReference = json::optionalString(o, "lut_reference");
    return b;
}

QJsonObject Business::toJson() const
{
    QJsonObject o;
    o.insert("name", name);
    o.insert("owner_name", ownerName);
    o.insert("email", email);
    o.insert("phone", orNull(phone));
    o.insert("address", orNull(address));
    o.insert("city", orNull(city));
    o.insert("gstin", orNull(gstin));
    o.insert("pan", orNull(pan));
    o.insert("currency", currency);
    o.insert("tax_label", taxLabel);
    o.insert("invoice_prefix", invoicePrefix);
    o.insert("quote_prefix", quotePrefix);
    // Same condition as in toJsonText, so the keys written there are all present here.
    if (sendsGstKeys()) {
        o.insert("gst_registration", gstRegistration);
        o.insert("state_code", orNull(stateCode));
        o.insert("hsn_digits", hsnDigits);
        o.insert("lut_reference", orNull(lutReference));
    }
    return o;
}

const QStringList &Business::jsonKeys()
{
    static const QStringList keys{"name", "owner_name", "email", "phone", "address", "city",
                                  "gstin", "pan", "currency", "tax_label", "invoice_prefix", "quote_prefix"};
    return keys;
}

bool Business::sendsGstKeys() const
{
    // An unregistered business with no state, 4 HSN digits and no LUT gives false and sends twelve
    // keys; setting only hsnDigits to 6 gives true and sends sixteen.
    return isGstRegistered() || stateCode || hsnDigits != 4 || lutReference;
}

QByteArray Business::toJsonText() const
{
    const QJsonObject o = toJson();
    QByteArray out = "{";
    // A copy, so appending the GST keys leaves the static list unchanged.
    QStringList keys = jsonKeys();
    if (sendsGstKeys())
        keys << "gst_registration" << "state_code" << "hsn_digits" << "lut_reference";
    for (const QString &key : keys) {
        // A size above 1 means a pair already follows the opening brace.
        if (out.size() > 1)
            out += ',';
        // One-element arrays let QJsonDocument write a lone key or value with its escaping.
        const QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
        const QByteArray v = QJsonDocument(QJsonArray{o.value(key)}).toJson(QJsonDocument::Compact);
        // Stripping the brackets leaves the escaped key and value: ["name"] and ["Shop"] become
        // "name":"Shop", and [null] becomes null.
        out += k.mid(1, k.size() - 2) + ':' + v.mid(1, v.size() - 2);
    }
    return out + '}';
}

Business Business::copyWith(const BusinessChanges &c) const
{
    Business b = *this;
    if (c.name) b.name = *c.name;
    if (c.ownerName) b.ownerName = *c.ownerName;
    if (c.email) b.email = *c.email;
    // Optional fields take the whole optional, which always holds a value here, so a change can
    // set them but not empty them.
    if (c.phone) b.phone = c.phone;
    if (c.address) b.address = c.address;
    if (c.city) b.city = c.city;
    if (c.gstin) b.gstin = c.gstin;
    if (c.pan) b.pan = c.pan;
    if (c.logoUrl) b.logoUrl = c.logoUrl;
    if (c.currency) b.currency = *c.currency;
    if (c.taxLabel) b.taxLabel = *c.taxLabel;
    if (c.invoicePrefix) b.invoicePrefix = *c.invoicePrefix;
    if (c.quotePrefix) b.quotePrefix = *c.quotePrefix;
    if (c.gstRegistration) b.gstRegistration = *c.gstRegistration;
    // stateCode and lutReference are nested optionals: an engaged outer optional holding nullopt
    // clears the field, unlike the other optional fields.
    if (c.stateCode) b.stateCode = *c.stateCode;
    if (c.hsnDigits) b.hsnDigits = *c.hsnDigits;
    if (c.lutReference) b.lutReference = *c.lutReference;
    return b;
}

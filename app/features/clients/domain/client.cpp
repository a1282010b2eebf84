/*
 * Converts a Client to and from the service's JSON. fromJson reads two required strings and eight
 * optional ones; toJsonText writes the editable fields through OrderedJson so they keep the
 * written order, and toJson parses that same text back, so the two outputs always agree.
 */
#include "features/clients/domain/client.h"

#include "core/network/json_reader.h"
#include "features/documents/domain/ordered_json.h"

#include <QJsonDocument>

namespace {
QJsonValue orNull(const std::optional<QString> &v)
{
    // An absent value is written as an explicit null, so the key is still sent and an update
    // clears that field on the service.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
} // namespace

Client Client::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "client");
    Client c;
    c.id = json::requireString(o, "id");
    c.name = json::requireString(o, "name");
    c.contactName = json::optionalString(o, "contact_name");
    c.email = json::optionalString(o, "email");
    c.phone = json::optionalString(o, "phone");
    c.gstin = json::optionalString(o, "gstin");
    c.address = json::optionalString(o, "address");
    c.city = json::optionalString(o, "city");
    c.notes = json::optionalString(o, "notes");
    c.stateCode = json::optionalString(o, "state_code");
    return c;
}

QJsonObject Client::toJson() const
{
    // Going through the text leaves a single writer to keep in step with fromJson.
    return QJsonDocument::fromJson(toJsonText()).object();
}

QByteArray Client::toJsonText() const
{
    OrderedJson o;
    o.add(QStringLiteral("name"), name);
    o.add(QStringLiteral("contact_name"), orNull(contactName));
    o.add(QStringLiteral("email"), orNull(email));
    o.add(QStringLiteral("phone"), orNull(phone));
    o.add(QStringLiteral("gstin"), orNull(gstin));
    o.add(QStringLiteral("address"), orNull(address));
    o.add(QStringLiteral("city"), orNull(city));
    o.add(QStringLiteral("notes"), orNull(notes));
    // Unlike the other optional fields, an unset state code leaves the key out instead of writing
    // null.
    if (stateCode)
        o.add(QStringLiteral("state_code"), *stateCode);
    return o.text();
}

#include "features/clients/domain/client.h"

#include "core/network/json_reader.h"

namespace {
QJsonValue orNull(const std::optional<QString> &v)
{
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
    return c;
}

QJsonObject Client::toJson() const
{
    QJsonObject o;
    o.insert("name", name);
    o.insert("contact_name", orNull(contactName));
    o.insert("email", orNull(email));
    o.insert("phone", orNull(phone));
    o.insert("gstin", orNull(gstin));
    o.insert("address", orNull(address));
    o.insert("city", orNull(city));
    o.insert("notes", orNull(notes));
    return o;
}

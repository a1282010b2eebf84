/*
 * Converts a User to and from JSON using the same three text keys, so a round trip keeps all three
 * values.
 */
#include "features/auth/domain/user.h"

#include "core/network/json_reader.h"

User User::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "user");
    return User{json::requireString(o, "id"), json::requireString(o, "business_id"), json::requireString(o, "email")};
}

QJsonObject User::toJson() const
{
    return QJsonObject{{"id", id}, {"business_id", businessId}, {"email", email}};
}

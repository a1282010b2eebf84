#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// A customer of the business: the party a quotation or invoice is addressed to. A client is edited
// as a whole (its form sends every field), so the record has no copyWith.
struct Client {
    QString id; // "" for a client not yet saved
    QString name;
    std::optional<QString> contactName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> gstin;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> notes; // kept for the service; no screen sets or shows it
    std::optional<QString> stateCode; // GST state code: from the GSTIN, else chosen; sent only when set

    // Fails with JsonTypeError when "id" or "name" is missing or not text, or another key holds
    // something other than text or null.
    static Client fromJson(const QJsonValue &json);
    // The eight editable keys, absent values as null, then "state_code" when set; never "id".
    QJsonObject toJson() const;
    // The same eight keys as JSON text in the order above, for a request body (QJsonObject would
    // sort them).
    QByteArray toJsonText() const;

    bool operator==(const Client &) const = default;
};

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The fields a caller wants to replace in a Business; those left out keep their value, so a change
// can set a field but never clear it. Named in field order: `b.copyWith({.phone = "98..."})`.
struct BusinessChanges {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> ownerName = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<QString> city = std::nullopt;
    std::optional<QString> gstin = std::nullopt;
    std::optional<QString> pan = std::nullopt;
    std::optional<QString> logoUrl = std::nullopt;
    std::optional<QString> currency = std::nullopt;
    std::optional<QString> taxLabel = std::nullopt;
    std::optional<QString> invoicePrefix = std::nullopt;
    std::optional<QString> quotePrefix = std::nullopt;
    std::optional<QString> gstRegistration = std::nullopt;
    std::optional<std::optional<QString>> stateCode = std::nullopt;
    std::optional<int> hsnDigits = std::nullopt;
    std::optional<std::optional<QString>> lutReference = std::nullopt;
};

// The business profile that every document carries.
struct Business {
    QString id;
    QString name;
    QString ownerName;
    QString email;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> gstin;
    std::optional<QString> pan;
    std::optional<QString> logoUrl; // a path or address on the service: see ApiEndpoints::resolveMediaUrl
    QString currency = QStringLiteral("INR");
    QString taxLabel = QStringLiteral("GST");
    QString invoicePrefix = QStringLiteral("INV-");
    QString quotePrefix = QStringLiteral("QT-");
    // GST registration: "none" (documents as an unregistered business makes them), "regular" or
    // "composition"; the state the business is registered in; the HSN length it must print (4 or
    // 6, by turnover); the reference of its Letter of Undertaking for exports.
    QString gstRegistration = QStringLiteral("none");
    std::optional<QString> stateCode;
    int hsnDigits = 4;
    std::optional<QString> lutReference;

    bool isGstRegistered() const { return gstRegistration != QLatin1String("none"); }
    bool isCompositionScheme() const { return gstRegistration == QLatin1String("composition"); }

    // Fails with JsonTypeError when id, name, owner_name or email is missing, or a value has the wrong
    // type; a missing or null optional field takes its default.
    static Business fromJson(const QJsonValue &json);
    // The twelve editable keys in a fixed order, absent values as null; never "id" or "logo_url"
    // (the logo changes only through its upload). The four GST keys follow only when any of them is
    // set away from its default, so an unregistered business sends what it always sent.
    QJsonObject toJson() const;
    // The keys of toJson in their order, and the same object as compact JSON text in that order
    // (QJsonObject itself sorts its keys, so the request body is written from this text).
    static const QStringList &jsonKeys();
    QByteArray toJsonText() const;
    Business copyWith(const BusinessChanges &changes) const;
    bool sendsGstKeys() const;

    bool operator==(const Business &) const = default;
};

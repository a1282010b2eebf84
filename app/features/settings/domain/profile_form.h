#pragma once

#include "features/auth/domain/business.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The texts of the settings form, as typed.
struct ProfileForm {
    QString name;
    QString ownerName;
    QString email;
    QString phone;
    QString address;
    QString city;
    QString gstin;
    QString pan;
    QString taxLabel;
    QString invoicePrefix;
    QString quotePrefix;
    QString currency = QStringLiteral("INR");
    QString gstRegistration = QStringLiteral("none");
    QString stateCode; // chosen; a valid GSTIN's own state wins
    int hsnDigits = 4;
    QString lutReference;

    // The form filled from a stored profile (absent values as empty texts).
    static ProfileForm of(const Business &business);
    bool operator==(const ProfileForm &) const = default;
};

// The profile to store from `current` and the form, every text trimmed. Name, owner and e-mail are
// sent as they are (empty included: the service judges them). An emptied phone, address, city,
// GSTIN or PAN is gone from the profile (sent as null). A registered business's state is its
// GSTIN's when that is valid.
Business profileFromForm(const Business &current, const ProfileForm &form);

// The fields every document needs a value in: the tax label and the two prefixes. When one is
// empty, `fields` names the empty ones (the form's keys: "tax_label", "invoice_prefix",
// "quote_prefix") and `message` says so, e.g. "Tax label cannot be empty".
struct ProfileFormProblem {
    QStringList fields;
    QString message;
};
std::optional<ProfileFormProblem> missingRequiredValue(const ProfileForm &form);

// What a registered business must have before its documents can be tax invoices: a state (from
// the GSTIN or chosen) and prefixes that fit a GST number ("Invoice prefix may use only …").
std::optional<ProfileFormProblem> gstProblem(const ProfileForm &form);

// The state the business is registered in: the GSTIN's own when it is valid, else the chosen one.
QString effectiveStateCode(const ProfileForm &form);

// Where the logo is fetched from: the stored path resolved against the service, with `version` as
// the query item "v" added to whatever query the address already has, so a new upload is fetched
// anew instead of coming from a cache. Empty when there is no logo.
QUrl logoAddress(const std::optional<QString> &logoUrl, qint64 version, const QString &baseUrl);

#pragma once

#include "features/auth/domain/business.h"

#include <QString>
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

    // The form filled from a stored profile (absent values as empty texts).
    static ProfileForm of(const Business &business);
    bool operator==(const ProfileForm &) const = default;
};

// The profile to store from `current` and the form. Name, owner and e-mail are sent as trimmed
// (empty included: the service judges them). An emptied phone, address, city, GSTIN or PAN keeps
// the stored value, and so does an emptied tax label or prefix, so a stray clear never wipes what
// every document prints.
Business profileFromForm(const Business &current, const ProfileForm &form);

// Where the logo is fetched from: the stored path resolved against the service, with `version` as
// the query item "v" added to whatever query the address already has, so a new upload is fetched
// anew instead of coming from a cache. Empty when there is no logo.
QUrl logoAddress(const std::optional<QString> &logoUrl, qint64 version, const QString &baseUrl);

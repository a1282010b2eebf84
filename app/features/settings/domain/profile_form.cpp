#include "features/settings/domain/profile_form.h"

#include "core/network/api_endpoints.h"

#include <QUrlQuery>

namespace {

std::optional<QString> presentOrAbsent(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString orCurrent(const QString &text, const QString &current)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? current : trimmed;
}

} // namespace

ProfileForm ProfileForm::of(const Business &b)
{
    return ProfileForm{b.name,
                       b.ownerName,
                       b.email,
                       b.phone.value_or(QString()),
                       b.address.value_or(QString()),
                       b.city.value_or(QString()),
                       b.gstin.value_or(QString()),
                       b.pan.value_or(QString()),
                       b.taxLabel,
                       b.invoicePrefix,
                       b.quotePrefix,
                       b.currency};
}

Business profileFromForm(const Business &current, const ProfileForm &form)
{
    return current.copyWith({.name = form.name.trimmed(),
                             .ownerName = form.ownerName.trimmed(),
                             .email = form.email.trimmed(),
                             .phone = presentOrAbsent(form.phone),
                             .address = presentOrAbsent(form.address),
                             .city = presentOrAbsent(form.city),
                             .gstin = presentOrAbsent(form.gstin),
                             .pan = presentOrAbsent(form.pan),
                             .currency = form.currency,
                             .taxLabel = orCurrent(form.taxLabel, current.taxLabel),
                             .invoicePrefix = orCurrent(form.invoicePrefix, current.invoicePrefix),
                             .quotePrefix = orCurrent(form.quotePrefix, current.quotePrefix)});
}

QUrl logoAddress(const std::optional<QString> &logoUrl, qint64 version, const QString &baseUrl)
{
    const QString resolved = ApiEndpoints::resolveMediaUrl(logoUrl, baseUrl);
    if (resolved.isEmpty())
        return {};
    QUrl url(resolved);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("v"));
    query.addQueryItem(QStringLiteral("v"), QString::number(version));
    url.setQuery(query);
    return url;
}

/*
 * Converts between a stored business profile and the settings form's texts, and checks the form
 * before it is saved. ProfileForm::of turns absent values into empty texts, and profileFromForm
 * turns them back, trimming each text and storing an empty one as absent. missingRequiredValue and
 * gstProblem return one problem with the form keys to mark. gstProblem and profileFromForm both
 * use effectiveStateCode, so the state that is checked is the state that is stored. logoAddress
 * builds the logo URL with a version query item.
 */
#include "features/settings/domain/profile_form.h"

#include "core/network/api_endpoints.h"
#include "gst/document_numbers.h"
#include "gst/gstin.h"

#include <QUrlQuery>

namespace {

// Whitespace-only text counts as absent: "  " gives nullopt, while " Pune " gives "Pune".
std::optional<QString> presentOrAbsent(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}


} // namespace

ProfileForm ProfileForm::of(const Business &b)
{
    // The values are positional and follow ProfileForm's field order, so a field added to or moved
    // in the struct must be moved here too.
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
                       b.currency,
                       b.gstRegistration,
                       b.stateCode.value_or(QString()),
                       b.hsnDigits,
                       b.lutReference.value_or(QString())};
}

Business profileFromForm(const Business &current, const ProfileForm &form)
{
    // Currency is taken as it is, without trimming, unlike the other texts set here.
    Business b = current.copyWith({.name = form.name.trimmed(),
                                   .ownerName = form.ownerName.trimmed(),
                                   .email = form.email.trimmed(),
                                   .currency = form.currency,
                                   .taxLabel = form.taxLabel.trimmed(),
                                   .invoicePrefix = form.invoicePrefix.trimmed(),
                                   .quotePrefix = form.quotePrefix.trimmed()});
    // copyWith can only set; what the user emptied is cleared here.
    b.phone = presentOrAbsent(form.phone);
    b.address = presentOrAbsent(form.address);
    b.city = presentOrAbsent(form.city);
    b.gstin = presentOrAbsent(form.gstin);
    b.pan = presentOrAbsent(form.pan);
    // Registration kind and HSN length are copied as chosen, with no check of their values.
    b.gstRegistration = form.gstRegistration;
    b.hsnDigits = form.hsnDigits;
    // An unregistered business keeps its stored state: nothing GST-related is sent for it.
    b.stateCode = presentOrAbsent(form.gstRegistration == QLatin1String("none") ? form.stateCode : effectiveStateCode(form));
    b.lutReference = presentOrAbsent(form.lutReference);
    return b;
}

// Every empty field is collected, but the message names only the first one in list order. For
// example, with the tax label filled and both prefixes blank, fields is ["invoice_prefix",
// "quote_prefix"] and the message is "Invoice prefix cannot be empty".
std::optional<ProfileFormProblem> missingRequiredValue(const ProfileForm &form)
{
    const QList<std::tuple<QString, QString, QString>> required = {
        {QStringLiteral("tax_label"), QStringLiteral("Tax label"), form.taxLabel},
        {QStringLiteral("invoice_prefix"), QStringLiteral("Invoice prefix"), form.invoicePrefix},
        {QStringLiteral("quote_prefix"), QStringLiteral("Quote prefix"), form.quotePrefix}};
    ProfileFormProblem problem;
    for (const auto &[key, label, text] : required) {
        if (!text.trimmed().isEmpty())
            continue;
        if (problem.fields.isEmpty())
            problem.message = label + QStringLiteral(" cannot be empty");
        problem.fields.append(key);
    }
    if (problem.fields.isEmpty())
        return std::nullopt;
    return problem;
}

QString effectiveStateCode(const ProfileForm &form)
{
    // The GSTIN is trimmed and upper-cased before it is read, so a lower-case or space-padded
    // GSTIN still gives its state. An empty result falls back to the chosen state.
    const QString fromGstin = gst::stateCodeOfGstin(form.gstin.trimmed().toUpper());
    return fromGstin.isEmpty() ? form.stateCode : fromGstin;
}

// Checks stop at the first problem, in this order: the state, then the invoice prefix, then the
// quote prefix. Each problem names a single field.
std::optional<ProfileFormProblem> gstProblem(const ProfileForm &form)
{
    if (form.gstRegistration == QLatin1String("none"))
        return std::nullopt;
    if (effectiveStateCode(form).isEmpty())
        return ProfileFormProblem{{QStringLiteral("state_code")},
                                  QStringLiteral("Choose the state where the business is registered.")};
    const QList<std::pair<QString, QString>> prefixes = {{QStringLiteral("invoice_prefix"), QStringLiteral("Invoice prefix")},
                                                         {QStringLiteral("quote_prefix"), QStringLiteral("Quote prefix")}};
    for (const auto &[key, label] : prefixes) {
        // The loop only carries key and label, so the text is picked by the key.
        const QString text = key == QLatin1String("invoice_prefix") ? form.invoicePrefix : form.quotePrefix;
        const QString problem = gst::gstPrefixProblem(text.trimmed());
        if (!problem.isEmpty())
            return ProfileFormProblem{{key}, label + QLatin1Char(' ') + problem};
    }
    return std::nullopt;
}

// Any "v" already in the query is removed before the new one is added, so the value is replaced
// rather than repeated. For example, ".../logo.png?v=3&s=1" with version 7 becomes
// ".../logo.png?s=1&v=7".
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

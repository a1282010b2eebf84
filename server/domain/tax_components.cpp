/*
 * Validates the optional tax_components list of a request through the caller's BodyReader. Each
 * entry is read by a nested reader that reports into the same error list under a
 * "tax_components[i]." prefix. Well-formed entries are rebuilt into a fresh array with the rates
 * in their original integer or real form. Their rates are summed so that the total can be checked
 * against tax_rate.
 */
#include "domain/tax_components.h"

#include "domain/validation.h"

#include <QJsonObject>

#include <cmath>

namespace dorvelta::server {

namespace {

// A rate splits into a handful of parts (CGST + SGST, cess); more is never a real tax.
constexpr int MaxComponents = 10;

} // namespace

QJsonArray readTaxComponents(BodyReader &reader, const std::optional<Number> &taxRate)
{
    const auto list = reader.optionalArray(QStringLiteral("tax_components"), QStringLiteral("Tax components"));
    QJsonArray components;
    if (!list)
        return components;
    // An over-long list is rejected whole, before any entry is read.
    if (list->size() > MaxComponents) {
        reader.problem(QStringLiteral("tax_components"),
                       QStringLiteral("A tax can have at most %1 components.").arg(MaxComponents));
        return components;
    }
    double sum = 0;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const QString key = QStringLiteral("tax_components[%1]").arg(i);
        if (!list->at(i).isObject()) {
            reader.problem(key, QStringLiteral("Each tax component must have a name and a rate."));
            continue;
        }
        const QJsonObject item = list->at(i).toObject();
        // Shares the parent's error list and message prefix, so a bad name shows up as
        // "tax_components[1].name".
        BodyReader componentReader(item, reader.errors(), reader.field(key + u'.'), reader.messagePrefix());
        const QString name = componentReader.requiredText(QStringLiteral("name"), QStringLiteral("Tax name"), 40);
        const auto rate = componentReader.requiredNumber(QStringLiteral("rate"), QStringLiteral("Tax rate"));
        if (rate && (rate->toDouble() < 0 || rate->toDouble() > 100))
            componentReader.problem(QStringLiteral("rate"), QStringLiteral("Tax rate must be between 0 and 100."));
        // Entries missing a usable name or rate are left out of both the result and the sum.
        if (name.isEmpty() || !rate)
            continue;
        sum += rate->toDouble();
        components.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("rate"), rate->toJson()}});
    }
    // The tolerance absorbs double rounding in the sum, so 0.1 + 0.2, which gives
    // 0.30000000000000004, still matches a rate of 0.3. The check runs only when at least one
    // component was kept and a tax rate was given.
    if (!components.isEmpty() && taxRate && std::abs(sum - taxRate->toDouble()) > 1e-6)
        reader.problem(QStringLiteral("tax_rate"),
                       QStringLiteral("Tax rate must equal the sum of its tax components."));
    return components;
}

} // namespace dorvelta::server

/*
 * Decides which service base URL to use from the --server option, the environment, the stored
 * preference and the built-in address, together with whether to store, forget or leave the
 * preference. resolve gathers these inputs, applies the decision to the preferences store and
 * returns the address.
 */
#include "core/network/service_address.h"

#include "core/network/api_endpoints.h"
#include "core/network/app_exception.h"
#include "core/platform/platform_services.h"

#include <QDebug>

namespace service_address {

namespace {

std::optional<QString> given(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    // "https://host/api/" and "https://host/api" are one service.
    while (trimmed.endsWith('/') && !trimmed.endsWith(QLatin1String("//")))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The match ignores case, so "Default" also picks the built-in server.
bool isDefaultWord(const QString &text) { return text.compare(defaultWord, Qt::CaseInsensitive) == 0; }

} // namespace

Choice choose(const std::optional<QString> &option, const std::optional<QString> &environment,
              const std::optional<QString> &stored, const QString &builtIn)
{
    if (const auto chosen = given(option)) {
        if (isDefaultWord(*chosen))
            return {builtIn, Choice::Remember::forget};
        // An address that is refused is still used for this start, but the stored preference is
        // left as it was.
        const bool usable = ApiEndpoints::baseUrlProblem(*chosen).isEmpty();
        return {*chosen, usable ? Choice::Remember::store : Choice::Remember::unchanged};
    }
    if (const auto fromEnvironment = given(environment))
        return {isDefaultWord(*fromEnvironment) ? builtIn : *fromEnvironment, Choice::Remember::unchanged};
    // A stored "default" falls through to the built-in address.
    if (const auto remembered = given(stored); remembered && !isDefaultWord(*remembered))
        return {*remembered, Choice::Remember::unchanged};
    return {builtIn, Choice::Remember::unchanged};
}

QString resolve(const std::optional<QString> &option)
{
    const platform::PreferencesStore &store = platform::preferencesStore();
    std::optional<QString> environment;
    // A variable that is set but blank still reaches choose, where given() treats it as not given.
    if (qEnvironmentVariableIsSet(environmentVariable))
        environment = qEnvironmentVariable(environmentVariable);
    const QVariant stored = store.value(preferenceKey);
    const Choice choice = choose(option, environment,
                                 stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt,
                                 ApiEndpoints::baseUrl());
    // A failing store is only logged; the chosen address is returned either way.
    try {
        if (choice.remember == Choice::Remember::store)
            store.setValue(preferenceKey, choice.baseUrl);
        else if (choice.remember == Choice::Remember::forget)
            store.remove(preferenceKey);
    } catch (const AppException &e) {
        qWarning().noquote() << "dorvelta: the service address is used but not remembered:" << e.message;
    }
    return choice.baseUrl;
}

} // namespace service_address

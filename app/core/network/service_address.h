#pragma once

#include <QString>

#include <optional>

// Which Dorvelta service the app talks to. In order: the --server option of this start, the
// DORVELTA_SERVER environment variable, the address a previous --server left in the preferences,
// the built-in local server. Only --server is remembered (the environment is there again on each
// start of its own accord); the word "default" instead of an address chooses the local server,
// and as --server it also forgets the remembered address. An address the app refuses to use (see
// ApiEndpoints::baseUrlProblem) is never remembered.
namespace service_address {

inline const QString defaultWord = QStringLiteral("default");
inline const QString preferenceKey = QStringLiteral("service/address");
inline const char *environmentVariable = "DORVELTA_SERVER";

struct Choice {
    enum class Remember { unchanged, store, forget };
    QString baseUrl;
    Remember remember = Remember::unchanged;
};

// The decision alone; empty texts count as not given.
Choice choose(const std::optional<QString> &option, const std::optional<QString> &environment,
              const std::optional<QString> &stored, const QString &builtIn);

// Reads the environment and the preferences store, applies the choice to the store and returns
// the base URL to use. A store that cannot keep the address only costs remembering it.
QString resolve(const std::optional<QString> &option);

} // namespace service_address

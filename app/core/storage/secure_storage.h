#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Text items by key in some credential store. A plain set of functions, so tests (and the host) can
// put their own store in place.
struct CredentialStore {
    std::function<QCoro::Task<std::optional<QString>>(QString key)> read;
    std::function<QCoro::Task<>(QString key, QString value)> write;
    std::function<QCoro::Task<>(QString key)> remove;
};

// How long the keychain may take to answer before it is taken as unreachable.
inline constexpr std::chrono::milliseconds keychainAnswerLimit{4000};

// The system keychain through QtKeychain, never with its plain-file fallback. When no keychain can
// be reached (no session bus, a headless machine without a secret service, or one that does not answer within
// `answerLimit`) it keeps the items in memory for the rest of the run and calls `onUnavailable`
// once. A keychain that refuses access fails the operation.
CredentialStore keychainCredentialStore(const QString &service, std::function<void()> onUnavailable,
                                        std::chrono::milliseconds answerLimit = keychainAnswerLimit);

// Whether a D-Bus session bus is there to talk to (always true where the keychain is not reached
// through D-Bus). Without one, the first D-Bus call would have libdbus autolaunch a bus daemon of
// its own that outlives the app, so the keychain is not even tried.
bool sessionBusReachable();

// Items in memory only. Tests keep `items` to look at (and seed) what is stored.
CredentialStore memoryCredentialStore(std::shared_ptr<QMap<QString, QString>> items = std::make_shared<QMap<QString, QString>>());

// The session's two tokens. It keeps no copy: every read goes to the store. Tokens are never
// printed or logged, here or by callers.
class SecureStorage {
public:
    static inline const QString accessTokenKey = QStringLiteral("access_token");
    static inline const QString refreshTokenKey = QStringLiteral("refresh_token");

    // The service the session was issued by, kept beside the tokens: a session of one service
    // is never handed to another (the app may be pointed at a different service between two
    // starts). A session stored without it predates the choice of service and is taken as it is.
    static inline const QString serviceKey = QStringLiteral("session_service");

    // `service`: the base URL the tokens are for; empty checks nothing.
    explicit SecureStorage(CredentialStore store, QString service = {})
        : _store(std::move(store)), _service(std::move(service)) {}

    QCoro::Task<std::optional<QString>> accessToken() const;
    QCoro::Task<std::optional<QString>> refreshToken() const;
    // Writes the access token, then the refresh token.
    QCoro::Task<> saveSession(const QString &accessToken, const QString &refreshToken);
    // Deletes the access token, then the refresh token.
    QCoro::Task<> clear();

    // The notice for the flag below.
    static QString memoryOnlyMessage()
    {
        return QStringLiteral("No keychain could be reached: you will need to sign in again next time you open Dorvelta.");
    }

private:
    CredentialStore _store;
    QString _service;
};

// Where the tokens are kept: the system keychain unless a test sets an in-memory store here first:
//   container.set(credentialStoreProvider, memoryCredentialStore(items));
extern const state::StateProvider<CredentialStore> credentialStoreProvider;
// Turns true once, when no keychain could be reached and the tokens live in memory for this run;
// the shell tells the user (SecureStorage::memoryOnlyMessage()).
extern const state::StateProvider<bool> keychainUnavailableProvider;
// The one token store.
extern const state::Provider<std::shared_ptr<SecureStorage>> secureStorageProvider;

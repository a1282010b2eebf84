/*
 * Calls the service's sign-in, session and account endpoints and keeps the stored tokens in step
 * with them. Each coroutine copies the shared client and storage pointers into locals before it
 * first suspends, so its frame keeps them alive whatever happens to the repository. Requests pass
 * through guarded, and answers are read from the "answer" object with the json helpers, which
 * throw on a missing key. verifyOtp stores the token pair, logout clears the tokens once the
 * service has been told, and deleteAccount clears them after the service removes the business.
 */
#include "features/auth/data/auth_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "core/network/json_reader.h"
#include "core/storage/secure_storage.h"

#include <QJsonObject>

namespace {
// GCC 12 cannot build an initializer list inside a coroutine ("array used as initializer"), so the
// request bodies are made by plain functions.
QJsonObject object(const char *key, const QString &value)
{
    // QLatin1String turns the plain C key into a JSON key.
    return QJsonObject{{QLatin1String(key), value}};
}

QJsonObject otpRequestBody(const QString &email, const QString &purpose, const std::optional<QString> &businessName,
                           const std::optional<QString> &ownerName)
{
    // "email" and "purpose" are always sent. The two names are added only when the optional holds
    // a value, so an empty string is still sent.
    QJsonObject body{{"email", email}, {"purpose", purpose}};
    if (businessName)
        body.insert("business_name", *businessName);
    if (ownerName)
        body.insert("owner_name", *ownerName);
    return body;
}

QJsonObject otpVerifyBody(const QString &email, const QString &code, const QString &purpose)
{
    return QJsonObject{{"email", email}, {"code", code}, {"purpose", purpose}};
}
} // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<SecureStorage> storage)
    : _client(std::move(client)), _storage(std::move(storage))
{
}

// Each operation keeps its own references, so a repository replaced meanwhile does not matter.

QCoro::Task<> AuthRepository::requestOtp(QString email, QString purpose, std::optional<QString> businessName,
                                         std::optional<QString> ownerName)
{
    // Copied before the co_await so the client outlives this repository if needed.
    auto client = _client;
    co_await guarded(client->post(ApiEndpoints::authOtpRequest, otpRequestBody(email, purpose, businessName, ownerName)));
}

QCoro::Task<User> AuthRepository::verifyOtp(QString code, QString email, QString purpose)
{
    auto client = _client;
    auto storage = _storage;
    const ApiResponse r = co_await guarded(
        client->post(ApiEndpoints::authOtpVerify, otpVerifyBody(email, code, purpose)));
    // Throws when the answer is missing or not an object.
    const QJsonObject o = json::requireObject(r.data, "answer");
    const QString accessToken = json::requireString(o, "access_token");
    const QString refreshToken = json::requireString(o, "refresh_token");
    // The tokens are stored before the user is read, so a bad "user" object fails the call with
    // the session already saved.
    co_await storage->saveSession(accessToken, refreshToken);
    co_return User::fromJson(json::requireObject(o, "user"));
}

QCoro::Task<AuthRepository::Me> AuthRepository::me()
{
    auto client = _client;
    const ApiResponse r = co_await guarded(client->get(ApiEndpoints::authMe));
    const QJsonObject o = json::requireObject(r.data, "answer");
    // Both objects are required; either one missing fails the whole call.
    Me me{Business::fromJson(json::requireObject(o, "business")), User::fromJson(json::requireObject(o, "user"))};
    co_return me;
}

QCoro::Task<bool> AuthRepository::hasSession()
{
    auto storage = _storage;
    // Only the presence of a stored access token is checked; the service is not asked.
    co_return (co_await storage->accessToken()).has_value();
}

QCoro::Task<> AuthRepository::logout()
{
    auto client = _client;
    auto storage = _storage;
    const std::optional<QString> refreshToken = co_await storage->refreshToken();
    // Without a refresh token, the service is not called and only the local tokens are cleared.
    if (refreshToken) {
        try {
            co_await guarded(client->post(ApiEndpoints::authLogout, object("refresh_token", *refreshToken)));
        } catch (...) {
            // Signing out must work without the service; the tokens go either way.
        }
    }
    // Reached whether the logout request succeeded or failed.
    co_await storage->clear();
}

QCoro::Task<> AuthRepository::forgotPassword(QString email)
{
    auto client = _client;
    co_await guarded(client->post(ApiEndpoints::authForgotPassword, object("email", email)));
}

QCoro::Task<> AuthRepository::deleteAccount()
{
    auto client = _client;
    auto storage = _storage;
    // A failure here throws before clear, so the tokens stay stored.
    co_await guarded(client->remove(ApiEndpoints::business));
    co_await storage->clear();
}

// Each repository is built from the client and storage that the two watched providers give.
const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider{[](state::Ref ref) {
    return std::make_shared<AuthRepository>(ref.watch(apiClientProvider), ref.watch(secureStorageProvider));
}};

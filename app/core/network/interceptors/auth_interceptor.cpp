#include "core/network/interceptors/auth_interceptor.h"

#include "core/network/api_endpoints.h"
#include "core/storage/secure_storage.h"

#include <QJsonObject>

#include <stdexcept>

const state::StateProvider<int> sessionExpiredProvider{[](state::Ref) { return 0; }};

namespace {
// Made outside the coroutine: GCC 12 cannot build an initializer list inside one.
QJsonObject refreshBody(const QString &refreshToken)
{
    return QJsonObject{{"refresh_token", refreshToken}};
}
} // namespace

void RefreshOutcome::complete(bool refreshed)
{
    if (_result)
        return;
    _result = refreshed;
    for (auto h : std::exchange(_waiters, {}))
        h.resume();
}

AuthInterceptor::AuthInterceptor(std::shared_ptr<SecureStorage> storage, ApiClient *client,
                                 std::function<QCoro::Task<>()> onSessionExpired)
    : _storage(std::move(storage)), _client(client), _onSessionExpired(std::move(onSessionExpired))
{
}

const QSet<QString> &AuthInterceptor::authFreePaths()
{
    static const QSet<QString> paths{
        QStringLiteral("/auth/register"), QStringLiteral("/auth/login"),          QStringLiteral("/auth/refresh"),
        QStringLiteral("/auth/forgot-password"), QStringLiteral("/auth/reset-password"),
    };
    return paths;
}

Interceptor AuthInterceptor::interceptor()
{
    Interceptor i;
    // The client holds these; the interceptor lives as long as they do.
    auto self = shared_from_this();
    i.onRequest = [self](ApiRequest &r) { return self->onRequest(r); };
    i.onError = [self](ApiError e) { return self->onError(std::move(e)); };
    return i;
}

QCoro::Task<> AuthInterceptor::onRequest(ApiRequest &request)
{
    if (authFreePaths().contains(request.path))
        co_return;
    auto storage = _storage;
    const std::optional<QString> token = co_await storage->accessToken();
    if (token)
        setHeaderValue(request.headers, "Authorization", "Bearer " + token->toUtf8());
}

QCoro::Task<ApiResponse> AuthInterceptor::onError(ApiError error)
{
    auto self = shared_from_this();
    if (error.statusCode() != 401 || error.request.retried() || authFreePaths().contains(error.request.path))
        throw error;

    if (_refreshing) {
        // Another request is refreshing: wait for it, then repeat with whatever it stored.
        auto outcome = _refreshing;
        const bool refreshed = co_await outcome->wait();
        if (!refreshed)
            throw error;
        std::optional<ApiResponse> repeated;
        try {
            repeated = co_await _retry(error.request, std::nullopt);
        } catch (...) {
        }
        if (!repeated)
            throw error; // the caller hears about its own first 401
        co_return *repeated;
    }

    co_return co_await _refreshAndRetry(error);
}

QCoro::Task<ApiResponse> AuthInterceptor::_refreshAndRetry(const ApiError &error)
{
    auto self = shared_from_this();
    auto outcome = std::make_shared<RefreshOutcome>();
    _refreshing = outcome;

    std::optional<ApiResponse> repeated;
    bool failed = false;
    try {
        const QString accessToken = co_await _refreshTokens();
        // Waiting requests repeat themselves alongside the first one.
        outcome->complete(true);
        repeated = co_await _retry(error.request, accessToken);
    } catch (...) {
        failed = true;
    }

    if (failed) {
        outcome->complete(false); // no change when the repeat itself failed after a good refresh
        std::exception_ptr storeFailure;
        try {
            co_await _storage->clear();
            co_await _onSessionExpired();
        } catch (...) {
            storeFailure = std::current_exception();
        }
        if (_refreshing == outcome)
            _refreshing.reset();
        if (storeFailure)
            std::rethrow_exception(storeFailure);
        throw error; // the AppException of the first 401
    }
    if (_refreshing == outcome)
        _refreshing.reset();
    co_return *repeated;
}

QCoro::Task<QString> AuthInterceptor::_refreshTokens()
{
    auto storage = _storage;
    const std::optional<QString> refreshToken = co_await storage->refreshToken();
    if (!refreshToken)
        throw std::runtime_error("No refresh token available");

    // A client of its own: no interceptors (the refresh is never refreshed itself, nor turned into an
    // AppException) and no default headers, but the same connect time-out, so an unreachable service
    // cannot hold every waiting request for ever.
    ApiClientOptions options;
    options.baseUrl = _client->options().baseUrl;
    options.connectTimeout = _client->options().connectTimeout;
    auto plain = ApiClient::create(std::move(options));
    ApiRequest request = plain->newRequest("POST", ApiEndpoints::authRefresh);
    request.setJson(refreshBody(*refreshToken));
    const ApiResponse response = co_await plain->fetch(std::move(request));

    const QJsonObject body = response.data.toObject();
    const QJsonValue access = body.value(QLatin1String("access_token"));
    const QJsonValue refresh = body.value(QLatin1String("refresh_token"));
    if (!response.data.isObject() || !access.isString() || !refresh.isString())
        throw std::runtime_error("Refresh response missing access_token/refresh_token");

    co_await storage->saveSession(access.toString(), refresh.toString());
    co_return access.toString();
}

QCoro::Task<ApiResponse> AuthInterceptor::_retry(ApiRequest request, std::optional<QString> accessToken)
{
    request.extra.insert(QLatin1String("retried"), true);
    if (!accessToken)
        accessToken = co_await _storage->accessToken();
    if (accessToken)
        setHeaderValue(request.headers, "Authorization", "Bearer " + accessToken->toUtf8());
    co_return co_await _client->fetch(std::move(request));
}

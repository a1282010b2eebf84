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

// The refresh call could not be answered on its merits (no connection, a time-out, a 5xx): the
// service has said nothing about the tokens, so they are kept.
struct RefreshUnreachable {
    explicit RefreshUnreachable(ApiError f) : failure(std::move(f)) {}
    ApiError failure;
};

bool isRefusal(const ApiError &failure)
{
    const std::optional<int> status = failure.statusCode();
    return status && *status >= 400 && *status < 500;
}

bool isUnreachable(const ApiError &failure)
{
    const std::optional<int> status = failure.statusCode();
    return !status || *status >= 500;
}

// A failure of the refresh, told to the caller as a failure of its own request (the refresh
// request carries the refresh token in its body and stays in here).
ApiError asFailureOf(const ApiError &cause, const ApiRequest &request)
{
    return ApiError(cause.kind, request, cause.response, cause.message);
}

bool answered401(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.statusCode() == 401;
    } catch (...) {
        return false;
    }
}
} // namespace

void RefreshOutcome::complete(Result result, std::optional<ApiError> failure)
{
    if (_result)
        return;
    _result = result;
    _failure = std::move(failure);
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
    if (!token)
        co_return;
    // The app refuses such an address at start-up; this keeps a client made with one from leaking
    // the token all the same.
    const QString problem = ApiEndpoints::baseUrlProblem(_client->options().baseUrl);
    if (!problem.isEmpty())
        throw ApiError(ApiError::Kind::unknown, request, std::nullopt, problem);
    setHeaderValue(request.headers, "Authorization", "Bearer " + token->toUtf8());
}

QCoro::Task<ApiResponse> AuthInterceptor::onError(ApiError error)
{
    auto self = shared_from_this();
    if (error.statusCode() != 401 || error.request.retried() || authFreePaths().contains(error.request.path))
        throw error;
    if (_refreshing)
        co_return co_await _retryAfterWaiting(error, _refreshing);
    co_return co_await _refreshAndRetry(error);
}

QCoro::Task<ApiResponse> AuthInterceptor::_retryAfterWaiting(const ApiError &error, std::shared_ptr<RefreshOutcome> outcome)
{
    auto self = shared_from_this();
    // Another request is refreshing: wait for it, then repeat with whatever it stored.
    const RefreshOutcome::Result result = co_await outcome->wait();
    if (result == RefreshOutcome::Result::sessionLost)
        throw error;
    if (result == RefreshOutcome::Result::unreachable)
        throw asFailureOf(*outcome->failure(), error.request);

    std::optional<ApiResponse> repeated;
    std::exception_ptr failure;
    try {
        repeated = co_await _retry(error.request, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // A 401 again: the caller hears about its own first one. Whether the session is lost is up to
    // the request that refreshed.
    if (failure && answered401(failure))
        throw error;
    if (failure)
        std::rethrow_exception(failure);
    co_return *repeated;
}

QCoro::Task<ApiResponse> AuthInterceptor::_refreshAndRetry(const ApiError &error)
{
    using Result = RefreshOutcome::Result;
    auto self = shared_from_this();
    auto outcome = std::make_shared<RefreshOutcome>();
    _refreshing = outcome;

    Result result = Result::refreshed;
    std::optional<ApiError> unreachable;
    QString accessToken;
    try {
        accessToken = co_await _refreshTokens();
    } catch (const RefreshUnreachable &e) {
        result = Result::unreachable;
        unreachable = e.failure;
    } catch (...) {
        result = Result::sessionLost;
    }
    // Waiting requests repeat themselves alongside the first one (or give up with it).
    outcome->complete(result, unreachable);

    std::optional<ApiResponse> repeated;
    std::exception_ptr repeatFailure;
    if (result == Result::refreshed) {
        try {
            repeated = co_await _retry(error.request, accessToken);
        } catch (...) {
            repeatFailure = std::current_exception();
        }
        // Refused with the token just issued: the session is gone. Any other failure (a 422 for a
        // bad GSTIN, a 500, a dropped connection) is the request's own and the new pair stays.
        if (repeatFailure && answered401(repeatFailure))
            result = Result::sessionLost;
    }

    std::exception_ptr storeFailure;
    if (result == Result::sessionLost) {
        try {
            co_await _endSession();
        } catch (...) {
            storeFailure = std::current_exception();
        }
    }
    if (_refreshing == outcome)
        _refreshing.reset();
    if (storeFailure)
        std::rethrow_exception(storeFailure);

    switch (result) {
    case Result::sessionLost:
        throw error; // the AppException of the first 401
    case Result::unreachable:
        throw asFailureOf(*unreachable, error.request);
    case Result::refreshed:
        break;
    }
    if (repeatFailure)
        std::rethrow_exception(repeatFailure);
    co_return *repeated;
}

QCoro::Task<> AuthInterceptor::_endSession()
{
    auto self = shared_from_this();
    auto storage = _storage;
    co_await storage->clear();
    co_await _onSessionExpired();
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
    std::optional<ApiResponse> response;
    std::optional<ApiError> failure;
    try {
        response = co_await plain->fetch(std::move(request));
    } catch (const ApiError &e) {
        failure = e;
    }
    if (failure && isUnreachable(*failure))
        throw RefreshUnreachable(*failure);
    if (failure && isRefusal(*failure))
        throw std::runtime_error("The refresh token was refused");
    if (failure)
        throw std::runtime_error("The refresh failed");

    const QJsonObject body = response->data.toObject();
    const QJsonValue access = body.value(QLatin1String("access_token"));
    const QJsonValue refresh = body.value(QLatin1String("refresh_token"));
    if (!response->data.isObject() || !access.isString() || !refresh.isString())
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

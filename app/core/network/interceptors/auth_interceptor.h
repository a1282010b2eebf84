#pragma once

#include "core/network/api_client.h"
#include "core/network/api_request.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SecureStorage;

// The outcome of one token refresh, awaited by every 401 that arrives while it runs.
class RefreshOutcome {
public:
    enum class Result {
        refreshed,   // a new pair is stored
        sessionLost, // the service refused the refresh token (or there was none): the pair is gone
        unreachable, // the service could not be asked: the pair stays, `failure()` says why
    };

    void complete(Result result, std::optional<ApiError> failure = std::nullopt);
    bool isCompleted() const { return _result.has_value(); }
    // Why the service could not be asked (unreachable only).
    const std::optional<ApiError> &failure() const { return _failure; }

    // Holds a plain pointer on purpose: GCC 12 destroys a brace-initialised awaiter temporary twice,
    // so an awaiter must have a trivial destructor (the waiter keeps the outcome alive).
    struct Awaiter {
        RefreshOutcome *outcome;
        bool await_ready() const noexcept { return outcome->_result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { outcome->_waiters.push_back(h); }
        Result await_resume() const noexcept { return *outcome->_result; }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    std::optional<Result> _result;
    std::optional<ApiError> _failure;
    std::vector<std::coroutine_handle<>> _waiters;
};

// First link of the chain: puts the stored access token on each request and, when the service
// answers 401, gets a new token pair once for every request waiting at that moment and repeats them.
// The pair is forgotten (and the lost session reported) only when the service refuses it: the
// refresh answered 4xx, or the repeat answered 401 to the new token. A service that cannot be
// reached, or a repeat that fails for its own reasons (a 422 on a form), leaves the session alone
// and the caller gets that failure.
class AuthInterceptor : public std::enable_shared_from_this<AuthInterceptor> {
public:
    // `client` is the client this interceptor belongs to (it owns the interceptor, so it outlives
    // every call); requests are repeated through it.
    AuthInterceptor(std::shared_ptr<SecureStorage> storage, ApiClient *client, std::function<QCoro::Task<>()> onSessionExpired);

    // Paths that never carry the token and never start a refresh, compared exactly.
    static const QSet<QString> &authFreePaths();

    Interceptor interceptor();
    QCoro::Task<> onRequest(ApiRequest &request);
    QCoro::Task<ApiResponse> onError(ApiError error);

private:
    QCoro::Task<ApiResponse> _retry(ApiRequest request, std::optional<QString> accessToken);
    QCoro::Task<ApiResponse> _refreshAndRetry(const ApiError &error);
    QCoro::Task<ApiResponse> _retryAfterWaiting(const ApiError &error, std::shared_ptr<RefreshOutcome> outcome);
    QCoro::Task<QString> _refreshTokens();
    QCoro::Task<> _endSession();

    std::shared_ptr<SecureStorage> _storage;
    ApiClient *_client;
    std::function<QCoro::Task<>()> _onSessionExpired;
    std::shared_ptr<RefreshOutcome> _refreshing;
};

// Counts the sessions lost since the start (the service refused the tokens); never reset.
extern const state::StateProvider<int> sessionExpiredProvider;

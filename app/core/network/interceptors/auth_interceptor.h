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
    void complete(bool refreshed);
    bool isCompleted() const { return _result.has_value(); }

    // Holds a plain pointer on purpose: GCC 12 destroys a brace-initialised awaiter temporary twice,
    // so an awaiter must have a trivial destructor (the waiter keeps the outcome alive).
    struct Awaiter {
        RefreshOutcome *outcome;
        bool await_ready() const noexcept { return outcome->_result.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { outcome->_waiters.push_back(h); }
        bool await_resume() const noexcept { return *outcome->_result; }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    std::optional<bool> _result;
    std::vector<std::coroutine_handle<>> _waiters;
};

// First link of the chain: puts the stored access token on each request and, when the service
// answers 401, gets a new token pair once for every request waiting at that moment and repeats them.
// When that is impossible it forgets the pair and reports the lost session.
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
    QCoro::Task<QString> _refreshTokens();

    std::shared_ptr<SecureStorage> _storage;
    ApiClient *_client;
    std::function<QCoro::Task<>()> _onSessionExpired;
    std::shared_ptr<RefreshOutcome> _refreshing;
};

// Counts the sessions lost since the start (a refresh that failed); never reset.
extern const state::StateProvider<int> sessionExpiredProvider;

#pragma once

#include "core/network/api_request.h"
#include "core/network/app_exception.h"

#include <QCoro/QCoroTask>

#include <concepts>

// Waits for one request of a repository and turns the client's failure into the AppException that
// ErrorInterceptor attached (or one with the failure's own message when none is attached). Other
// failures pass through unchanged.
//   const ApiResponse r = co_await guarded(_client->get(ApiEndpoints::authMe));
QCoro::Task<ApiResponse> guarded(QCoro::Task<ApiResponse> request);

template <class F>
    requires std::invocable<F> && std::same_as<std::invoke_result_t<F>, QCoro::Task<ApiResponse>>
QCoro::Task<ApiResponse> guarded(F &&start)
{
    return guarded(std::forward<F>(start)());
}

#pragma once

#include "core/network/api_request.h"

// Last link of the chain: turns every failure into the AppException that callers see, attaches it
// to the failure and passes the failure on. It never resolves or retries.
class ErrorInterceptor {
public:
    ErrorInterceptor() = delete;

    static Interceptor interceptor();
    // The AppException for one failure: the service's envelope {"error": {"message", "code",
    // "fields"}} when the body has one, otherwise by the kind of failure.
    static AppException toAppException(const ApiError &error);
};

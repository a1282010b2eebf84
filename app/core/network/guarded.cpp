/*
 * Converts an ApiError into an AppException; an attached one is copied whole, so its code and
 * fields survive.
 */
#include "core/network/guarded.h"

QCoro::Task<ApiResponse> guarded(QCoro::Task<ApiResponse> request)
{
    try {
        co_return co_await std::move(request);
    } catch (const ApiError &e) {
        if (e.appException)
            throw AppException(*e.appException);
        throw AppException(e.message.isEmpty() ? QString::fromLatin1("Something went wrong") : e.message);
    }
}

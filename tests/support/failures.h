#pragma once

// What a task failed with, for tests that expect a failure.

#include "core/network/app_exception.h"
#include "support/await.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace testsupport {

template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task, int timeoutMs = 10000)
{
    try {
        await(std::move(task), timeoutMs);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The AppException a task failed with, or nothing when it succeeded or failed otherwise.
template <class T>
std::optional<AppException> appExceptionOf(QCoro::Task<T> task, int timeoutMs = 10000)
{
    const std::exception_ptr e = failureOf(std::move(task), timeoutMs);
    if (!e)
        return std::nullopt;
    try {
        std::rethrow_exception(e);
    } catch (const AppException &app) {
        return app;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace testsupport

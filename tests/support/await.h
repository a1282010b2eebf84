#pragma once

// Runs a task to its end inside a test slot. Unlike QCoro::waitFor it passes the task's exception on
// (QCoro's own helper keeps waiting for ever when the task throws) and gives up after a time-out.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace testsupport {

namespace detail {
template <class T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline void run(QEventLoop &loop, bool &done, int timeoutMs)
{
    if (done)
        return;
    QTimer::singleShot(timeoutMs, &loop, [&loop]() { loop.exit(1); });
    if (loop.exec() != 0 && !done)
        throw std::runtime_error("task did not finish in time");
}
} // namespace detail

template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::drive<T>(std::move(task), result, error, done, loop);
    detail::run(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task, int timeoutMs = 10000)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::driveVoid(std::move(task), error, done, loop);
    detail::run(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

} // namespace testsupport

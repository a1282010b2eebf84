#pragma once

#include "core/network/app_exception.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class AppButton;

// What a user action shows while it runs and how it reports a failure.
struct UserActionOptions {
    // Anything besides the button that shows the busy state (a link, fields to lock).
    std::function<void(bool busy)> showBusy;
    // A failure the screen answers its own way (a shake, a switch of mode). Returns false to have
    // the message shown as usual.
    std::function<bool(const AppException &)> onAppException;
};

namespace useraction {

// The part of an action that is the same for every screen, kept out of the template below.
class Run {
public:
    Run(QWidget *screen, AppButton *button, UserActionOptions options);
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    // Clears the busy state if the action never did.
    ~Run();

    // False when this button's action is already running: the press is ignored.
    bool start();
    bool screenAlive() const { return !_screen.isNull(); }
    // Before the continuation: it may navigate away and delete the screen.
    void finish();
    // An AppException shows its message, anything else "Something went wrong"; nothing when the
    // screen is gone.
    void fail(std::exception_ptr error);

private:
    void _setBusy(bool busy);

    QPointer<QWidget> _screen;
    QPointer<AppButton> _button;
    UserActionOptions _options;
    bool _started = false;
};

bool isBusy(const AppButton *button);

} // namespace useraction

// An action that ends before it starts (a field is missing): for slots that return runUserAction's
// task on their main path and so need not be coroutines themselves.
QCoro::Task<> finishedUserAction();

// Runs what a press of `button` asks for, the same way on every screen: the button turns busy
// (a second press meanwhile does nothing), `work()` is awaited, and on success `onDone` gets its
// result, but only while `screen` still exists. A failure becomes a notice on `screen`: an
// AppException's message, "Something went wrong" for anything else. The busy state is cleared
// either way. `onDone` may return a task of its own (a closing animation), which is awaited.
//
//     QCoro::Task<> ForgotPasswordScreen::submit()
//     {
//         return runUserAction(this, _sendButton,
//             [repository = ..., email] { return repository->forgotPassword(email); },
//             [this] { _showSent(); });
//     }
//
// Work and continuation are stored in the action's frame until it ends, so what they capture by
// value lives as long as the work does.
template <class Work, class Done>
QCoro::Task<> runUserAction(QWidget *screen, AppButton *button, Work work, Done onDone, UserActionOptions options = {})
{
    using Result = typename std::invoke_result_t<Work &>::value_type;
    useraction::Run run(screen, button, std::move(options));
    if (!run.start())
        co_return;
    try {
        if constexpr (std::is_void_v<Result>) {
            auto task = work();
            co_await std::move(task);
            run.finish();
            if (!run.screenAlive())
                co_return;
            if constexpr (std::is_void_v<std::invoke_result_t<Done &>>) {
                onDone();
            } else {
                auto next = onDone();
                co_await std::move(next);
            }
        } else {
            auto task = work();
            Result result = co_await std::move(task);
            run.finish();
            if (!run.screenAlive())
                co_return;
            if constexpr (std::is_void_v<std::invoke_result_t<Done &, Result>>) {
                onDone(std::move(result));
            } else {
                auto next = onDone(std::move(result));
                co_await std::move(next);
            }
        }
    } catch (...) {
        run.fail(std::current_exception());
    }
}

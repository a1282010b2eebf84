#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// The answer a sheet, a dialog or a pushed page leaves for the coroutine that opened it.
//
//     PendingResult<bool> result;
//     result.closeWhenDestroyed(dialog);          // a window that goes away answers "nothing"
//     connect(ok, &QPushButton::clicked, [result]() mutable { result.answer(true); });
//     const std::optional<bool> answer = co_await result.wait();
//
// Copies share one slot. The first answer or close wins and the rest are ignored. The waiter resumes
// on the next event-loop turn, never from inside the handler (or the destructor) that settled it.
// QCoro's own qCoro(object, &Signal) is not enough here: it waits for ever when the object is deleted
// without emitting, which is exactly what happens when a parent takes a sheet down.
template <class T>
class PendingResult {
public:
    PendingResult() : _state(std::make_shared<State>()) {}

    void answer(T value) { settle(*_state, std::optional<T>(std::move(value))); }
    void close() { settle(*_state, std::nullopt); }
    bool isSettled() const { return _state->settled; }

    // Closes without an answer when `owner` is destroyed before it answered. A direct connection:
    // a queued one would be lost together with the owner.
    void closeWhenDestroyed(QObject *owner) const
    {
        QObject::connect(owner, &QObject::destroyed, [state = _state] { settle(*state, std::nullopt); });
    }

    // Completes with the answer, or nothing when closed without one. One waiter at a time.
    QCoro::Task<std::optional<T>> wait() const { return waitFor(_state); }

private:
    struct State {
        std::optional<T> value;
        bool settled = false;
        std::coroutine_handle<> waiter;
    };

    // Built by a constructor and named, never a brace-initialised temporary: GCC 12 miscompiles
    // those inside a coroutine. Trivial members only; the waiting frame keeps the state alive.
    struct Awaiter {
        explicit Awaiter(State *s) : state(s) {}
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        void await_resume() const noexcept {}
        State *state;
    };

    static void settle(State &state, std::optional<T> value)
    {
        if (state.settled)
            return;
        state.settled = true;
        state.value = std::move(value);
        if (auto h = std::exchange(state.waiter, {}))
            QTimer::singleShot(0, qApp, [h] { h.resume(); });
    }

    // The state comes in by value, so the frame owns it however the caller's copy ends.
    static QCoro::Task<std::optional<T>> waitFor(std::shared_ptr<State> state)
    {
        Awaiter awaiter(state.get());
        co_await awaiter;
        co_return state->value;
    }

    std::shared_ptr<State> _state;
};

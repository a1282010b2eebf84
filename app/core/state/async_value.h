#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace state {

// The value of an asynchronous provider: loading, data or error. While it loads again it keeps the
// previous data or error, and remembers why it loads again:
//  - refreshing: the provider itself was invalidated; `when` keeps showing the previous result;
//  - reloading: something it watches changed; `when` shows loading.
template <class T>
class AsyncValue {
public:
    using ValueType = T;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v._value = std::move(value);
        v._loading = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v._error = std::move(error);
        v._loading = false;
        return v;
    }

    bool isLoading() const { return _loading; }
    bool hasValue() const { return _value.has_value(); }
    bool hasError() const { return static_cast<bool>(_error); }
    bool isRefreshing() const { return _loading && _refreshing && (hasValue() || hasError()); }
    bool isReloading() const { return _loading && !_refreshing && (hasValue() || hasError()); }

    // The data, or nullptr while there is none (a refreshing value still has its previous data).
    const T *valueOrNull() const { return _value ? &*_value : nullptr; }
    std::exception_ptr errorPtr() const { return _error; }

    // The same previous result, now loading again.
    AsyncValue asLoading(bool refresh) const
    {
        AsyncValue v = *this;
        v._loading = true;
        v._refreshing = refresh;
        return v;
    }

    // The three-way choice. Loading shows while there is nothing to show or after a watched input
    // changed; after a refresh the previous error or data stays visible.
    template <class L, class D, class E>
    auto when(L &&onLoading, D &&onData, E &&onError) const
    {
        if (_loading && !isRefreshing())
            return onLoading();
        if (_error)
            return onError(_error);
        if (_value)
            return onData(*_value);
        return onLoading();
    }

    // A data-only transform that keeps loading and error.
    template <class F>
    auto whenData(F &&f) const -> AsyncValue<std::invoke_result_t<F, const T &>>
    {
        using U = std::invoke_result_t<F, const T &>;
        AsyncValue<U> out = AsyncValue<U>::loading();
        if (_error)
            out = AsyncValue<U>::error(_error);
        else if (_value)
            out = AsyncValue<U>::data(f(*_value));
        return _loading && (out.hasValue() || out.hasError()) ? out.asLoading(_refreshing) : out;
    }

private:
    AsyncValue() = default;
    template <class>
    friend class AsyncValue;

    std::optional<T> _value;
    std::exception_ptr _error;
    bool _loading = true;
    bool _refreshing = false;
};

} // namespace state

#pragma once

// The provider kinds. Each provider is one global, non-copyable object whose address is its identity:
//
//   inline const state::Provider<std::shared_ptr<ApiClient>> apiClientProvider{[](state::Ref ref) {...}};
//   inline const state::FutureProviderFamily<Quotation> quotationDetailProvider{
//       [](state::Ref ref, QString id) -> QCoro::Task<Quotation> {...}, state::AutoDispose};
//
// Bodies take `Ref` by value so that an asynchronous body may keep it across its waits.

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

namespace state {

enum Lifetime { KeepAlive, AutoDispose };

namespace detail {

// Runs an asynchronous body to its end and hands the outcome to the node, unless the node was
// recomputed or disposed meanwhile. A body that throws before its first wait reports the same way.
template <class T>
QCoro::Task<> runAsync(QPointer<ProviderContainer> c, std::shared_ptr<Node> n, quint64 generation,
                       std::function<QCoro::Task<T>()> start)
{
    AsyncValue<T> result = AsyncValue<T>::loading();
    try {
        result = AsyncValue<T>::data(co_await start());
    } catch (...) {
        result = AsyncValue<T>::error(std::current_exception());
    }
    if (!c || n->disposed || n->generation != generation)
        co_return;
    // Waiters resume on a later turn, so queue them first: a listener that throws cannot strand them.
    c->finishAsync(*n);
    c->setValue(*n, std::any(std::move(result)));
}

// Starts one asynchronous computation: loading (keeping the previous result), then the outcome.
template <class T>
void startAsync(Ref ref, Node &n, std::function<QCoro::Task<T>()> start)
{
    AsyncValue<T> loading = AsyncValue<T>::loading();
    if (n.hasValue)
        loading = std::any_cast<const AsyncValue<T> &>(n.value).asLoading(n.reason == Reason::Refresh);
    ref.setSelf(std::any(loading));
    runAsync<T>(ref.container(), ref.node(), n.generation, std::move(start));
}

} // namespace detail

// Computed on first read and kept (or dropped when nobody watches, with AutoDispose). A body that
// watches other providers is recomputed when they change.
template <class T>
class Provider {
public:
    using Value = T;
    static constexpr bool isState = false;
    explicit Provider(std::function<T(Ref)> body, Lifetime lifetime = KeepAlive)
        : _body(std::move(body)), _autoDispose(lifetime == AutoDispose) {}
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;

    NodeKey key() const { return {this, {}}; }
    void setup(Node &n) const
    {
        n.autoDispose = _autoDispose;
        n.compute = [body = _body](Ref ref) { ref.setSelf(std::any(body(ref))); };
    }

private:
    std::function<T(Ref)> _body;
    bool _autoDispose;
};

// One value that callers replace with ProviderContainer::set; the body gives the initial value.
template <class T>
class StateProvider {
public:
    using Value = T;
    static constexpr bool isState = true;
    explicit StateProvider(std::function<T(Ref)> initial, Lifetime lifetime = KeepAlive)
        : _initial(std::move(initial)), _autoDispose(lifetime == AutoDispose) {}
    StateProvider(const StateProvider &) = delete;
    StateProvider &operator=(const StateProvider &) = delete;

    NodeKey key() const { return {this, {}}; }
    void setup(Node &n) const
    {
        n.autoDispose = _autoDispose;
        n.compute = [initial = _initial](Ref ref) { ref.setSelf(std::any(initial(ref))); };
    }

private:
    std::function<T(Ref)> _initial;
    bool _autoDispose;
};

// Part of a controller: the current state, whose replacement notifies every watcher.
//
//   class AuthController : public QObject {
//       state::StateHolder<AuthState> _state;
//   public:
//       explicit AuthController(state::Ref ref) : _state(ref, AuthState{}) {}
//       const AuthState &state() const { return _state.get(); }
//   };
template <class S>
class StateHolder {
public:
    StateHolder(Ref ref, S initial) : _ref(std::move(ref)), _value(std::move(initial)) { _ref.setSelf(std::any(_value)); }
    const S &get() const { return _value; }
    void set(S value)
    {
        _value = std::move(value);
        _ref.setSelf(std::any(_value));
    }
    Ref &ref() { return _ref; }

private:
    Ref _ref;
    S _value;
};

// A controller with a state (see StateHolder). `read` gives the state, `notifier` the controller.
template <class C, class S>
class NotifierProvider {
public:
    using Value = S;
    using Controller = C;
    static constexpr bool isState = false;
    explicit NotifierProvider(std::function<std::shared_ptr<C>(Ref)> create, Lifetime lifetime = KeepAlive)
        : _create(std::move(create)), _autoDispose(lifetime == AutoDispose) {}
    NotifierProvider(const NotifierProvider &) = delete;
    NotifierProvider &operator=(const NotifierProvider &) = delete;

    NodeKey key() const { return {this, {}}; }
    void setup(Node &n) const
    {
        n.autoDispose = _autoDispose;
        Node *node = &n;
        n.compute = [create = _create, node](Ref ref) { node->holder = create(ref); };
    }

private:
    std::function<std::shared_ptr<C>(Ref)> _create;
    bool _autoDispose;
};

// An asynchronous value computed by a coroutine body.
template <class T>
class FutureProvider {
public:
    using Value = AsyncValue<T>;
    static constexpr bool isState = false;
    explicit FutureProvider(std::function<QCoro::Task<T>(Ref)> body, Lifetime lifetime = KeepAlive)
        : _body(std::move(body)), _autoDispose(lifetime == AutoDispose) {}
    FutureProvider(const FutureProvider &) = delete;
    FutureProvider &operator=(const FutureProvider &) = delete;

    NodeKey key() const { return {this, {}}; }
    void setup(Node &n) const
    {
        n.autoDispose = _autoDispose;
        Node *node = &n;
        n.compute = [body = _body, node](Ref ref) { detail::startAsync<T>(ref, *node, [body, ref]() { return body(ref); }); };
    }

private:
    std::function<QCoro::Task<T>(Ref)> _body;
    bool _autoDispose;
};

// One asynchronous provider per text key (a record's id): `quotationDetailProvider(id)`.
template <class T>
class FutureProviderFamily {
public:
    using Body = std::function<QCoro::Task<T>(Ref, QString)>;

    class Member {
    public:
        using Value = AsyncValue<T>;
        static constexpr bool isState = false;
        Member(const FutureProviderFamily *family, QString arg) : _family(family), _arg(std::move(arg)) {}
        NodeKey key() const { return {_family, _arg}; }
        void setup(Node &n) const
        {
            n.autoDispose = _family->_autoDispose;
            Node *node = &n;
            n.compute = [body = _family->_body, arg = _arg, node](Ref ref) {
                detail::startAsync<T>(ref, *node, [body, arg, ref]() { return body(ref, arg); });
            };
        }
        const QString &arg() const { return _arg; }

    private:
        const FutureProviderFamily *_family;
        QString _arg;
    };

    explicit FutureProviderFamily(Body body, Lifetime lifetime = KeepAlive)
        : _body(std::move(body)), _autoDispose(lifetime == AutoDispose) {}
    FutureProviderFamily(const FutureProviderFamily &) = delete;
    FutureProviderFamily &operator=(const FutureProviderFamily &) = delete;

    Member operator()(const QString &arg) const { return Member(this, arg); }

private:
    Body _body;
    bool _autoDispose;
};

// For screens: calls `callback(value)` now and on every change, until `widget` is destroyed.
template <ProviderLike P, class F>
void watch(QObject *widget, const P &p, F &&callback, ProviderContainer *c = ProviderContainer::current())
{
    auto sub = std::make_shared<ProviderSubscription>(c->listen(p, std::forward<F>(callback), true, widget));
    QObject::connect(widget, &QObject::destroyed, c, [sub]() { sub->close(); });
}

} // namespace state

#pragma once

#include "core/state/async_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace state {

class ProviderContainer;
class Ref;

// Identity of one cached value: the provider object, plus the key for a family member.
struct NodeKey {
    const void *provider = nullptr;
    QString arg;
    bool operator<(const NodeKey &o) const
    {
        return provider != o.provider ? std::less<const void *>()(provider, o.provider) : arg < o.arg;
    }
};

enum class Reason { Refresh, Reload };

// One cached provider value with its dependency edges. Owned by the container; bodies and pending
// asynchronous results hold it through shared_ptr and check `generation` before touching it.
struct Node {
    NodeKey key;
    bool autoDispose = false;
    bool disposed = false;
    bool dirty = true;
    bool computing = false;
    Reason reason = Reason::Reload;
    quint64 generation = 0;

    std::any value;
    bool hasValue = false;
    std::shared_ptr<void> holder; // the controller of a state holder

    std::function<void(Ref)> compute;

    std::set<Node *> dependencies;
    std::set<Node *> dependents;
    std::map<quint64, std::function<void()>> listeners;
    std::vector<std::function<void()>> onDispose;
    std::vector<std::function<void()>> closeOwnSubscriptions;
    std::vector<std::coroutine_handle<>> waiters;

    int watchers() const { return int(listeners.size() + dependents.size()); }
};

// A live interest in one provider. Closing it (or destroying it) may let an auto-dispose provider go.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderContainer *c, std::weak_ptr<Node> node, quint64 id);
    ProviderSubscription(ProviderSubscription &&o) noexcept;
    ProviderSubscription &operator=(ProviderSubscription &&o) noexcept;
    ProviderSubscription(const ProviderSubscription &) = delete;
    ProviderSubscription &operator=(const ProviderSubscription &) = delete;
    ~ProviderSubscription() { close(); }
    void close();
    bool isActive() const { return _id != 0; }

private:
    QPointer<ProviderContainer> _container;
    std::weak_ptr<Node> _node;
    quint64 _id = 0;
};

// What a provider kind offers the container: its value type, its key and how to compute it.
template <class P>
concept ProviderLike = requires(const P &p, Node &n) {
    typename P::Value;
    { p.key() } -> std::convertible_to<NodeKey>;
    p.setup(n);
};

// Holds every provider's value; all work happens on the thread that owns it (the UI thread).
class ProviderContainer : public QObject {
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The container that screens use; the application sets it once at start, tests set their own.
    static ProviderContainer *current();
    static void setCurrent(ProviderContainer *c);

    template <ProviderLike P>
    typename P::Value read(const P &p)
    {
        auto n = obtain(p);
        ensure(*n);
        scheduleDisposeCheck(n.get());
        return valueOf<P>(*n);
    }

    // The controller behind a state holder.
    template <ProviderLike P>
    auto notifier(const P &p) -> std::shared_ptr<typename P::Controller>
    {
        auto n = obtain(p);
        ensure(*n);
        scheduleDisposeCheck(n.get());
        return std::static_pointer_cast<typename P::Controller>(n->holder);
    }

    // Replaces the value of a simple state provider.
    template <ProviderLike P>
    void set(const P &p, typename P::Value v)
    {
        static_assert(P::isState, "only a state provider's value is replaced from outside");
        auto n = obtain(p);
        ensure(*n);
        setValue(*n, std::any(std::move(v)));
        scheduleDisposeCheck(n.get());
    }
    template <ProviderLike P, class F>
    void update(const P &p, F &&f)
    {
        set(p, f(read(p)));
    }

    // Calls `callback(value)` on every replacement of the value (and at once when `fireImmediately`),
    // until the subscription closes or `context` is destroyed.
    template <ProviderLike P, class F>
    ProviderSubscription listen(const P &p, F &&callback, bool fireImmediately = false, QObject *context = nullptr)
    {
        auto n = obtain(p);
        ensure(*n); // the first value is delivered by fireImmediately, not as a change
        std::weak_ptr<Node> weak = n;
        QPointer<QObject> ctx = context;
        const bool hasContext = context != nullptr;
        auto cb = std::function<void(const typename P::Value &)>(std::forward<F>(callback));
        auto sub = addListener(n, [weak, cb, ctx, hasContext]() {
            if (hasContext && !ctx)
                return;
            if (auto node = weak.lock(); node && node->hasValue)
                cb(std::any_cast<const typename P::Value &>(node->value));
        });
        if (fireImmediately && n->hasValue)
            cb(valueOf<P>(*n));
        return sub;
    }

    // Waits for an asynchronous provider's data; raises its error.
    template <ProviderLike P>
    auto future(const P &p) -> QCoro::Task<typename P::Value::ValueType>
    {
        // `p` may be a temporary family member: only the node is used after the first wait.
        auto keep = listen(p, [](const auto &) {});
        auto n = obtain(p);
        QPointer<ProviderContainer> self = this;
        for (;;) {
            ensure(*n);
            const auto v = std::any_cast<typename P::Value>(n->value);
            if (!v.isLoading()) {
                if (v.hasError())
                    std::rethrow_exception(v.errorPtr());
                co_return *v.valueOrNull();
            }
            co_await Completion{n.get()};
            if (!self || n->disposed)
                throw std::runtime_error("provider disposed while awaited");
        }
    }

    // Drops the cached value; whatever watches it computes it again (previous result kept visible).
    template <ProviderLike P>
    void invalidate(const P &p)
    {
        invalidateKey(p.key());
    }
    // Every member of a family.
    void invalidateFamily(const void *family);

    bool exists(const NodeKey &key) const { return _nodes.count(key) > 0; }
    template <ProviderLike P>
    bool exists(const P &p) const
    {
        return exists(p.key());
    }
    int nodeCount() const { return int(_nodes.size()); }

    // Runs pending recomputations and disposals now instead of on the next event-loop turn.
    void flush();

    // --- used by Ref and the provider kinds ---
    std::shared_ptr<Node> obtainNode(const NodeKey &key, const std::function<void(Node &)> &setup);
    void ensure(Node &n);
    void setValue(Node &n, std::any v);
    void addDependency(Node &dependent, Node &dependency);
    ProviderSubscription addListener(const std::shared_ptr<Node> &n, std::function<void()> cb);
    void removeListener(Node &n, quint64 id);
    void invalidateKey(const NodeKey &key);
    void markDirty(Node &n, Reason reason);
    void finishAsync(Node &n);

private:
    // Holds a plain pointer on purpose: GCC 12 destroys a brace-initialised awaiter temporary twice,
    // so an awaiter must have a trivial destructor (the waiting coroutine keeps the node alive).
    struct Completion {
        Node *node;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { node->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    template <ProviderLike P>
    std::shared_ptr<Node> obtain(const P &p)
    {
        return obtainNode(p.key(), [&p](Node &n) { p.setup(n); });
    }
    template <ProviderLike P>
    static typename P::Value valueOf(const Node &n)
    {
        return std::any_cast<typename P::Value>(n.value);
    }

    void recompute(Node &n);
    void detach(Node &n);
    void dispose(Node &n);
    void scheduleDisposeCheck(Node *n);
    void scheduleFlush();

    std::map<NodeKey, std::shared_ptr<Node>> _nodes;
    std::vector<std::weak_ptr<Node>> _toRecompute;
    std::vector<std::weak_ptr<Node>> _toCheckDispose;
    bool _flushScheduled = false;
    quint64 _nextListenerId = 1;
};

// Handed to a provider body: watch / read other providers, listen, register on-dispose callbacks.
// It stays valid to copy into an asynchronous body; after the value was recomputed or disposed its
// calls do nothing (watch and read still answer).
class Ref {
public:
    Ref(ProviderContainer *c, std::shared_ptr<Node> n) : _c(c), _n(std::move(n)), _generation(_n->generation) {}

    ProviderContainer *container() const { return _c; }
    bool mounted() const { return _c && !_n->disposed && _n->generation == _generation; }

    template <ProviderLike P>
    typename P::Value watch(const P &p)
    {
        if (!mounted())
            return _c->read(p);
        auto dep = _c->obtainNode(p.key(), [&p](Node &n) { p.setup(n); });
        _c->addDependency(*_n, *dep);
        _c->ensure(*dep);
        return std::any_cast<typename P::Value>(dep->value);
    }
    template <ProviderLike P>
    typename P::Value read(const P &p)
    {
        return _c->read(p);
    }
    template <ProviderLike P>
    auto notifier(const P &p)
    {
        return _c->notifier(p);
    }
    template <ProviderLike P>
    auto future(const P &p)
    {
        return _c->future(p);
    }

    // `callback(value)` on every replacement of p's value while this provider lives.
    template <ProviderLike P, class F>
    void listen(const P &p, F &&callback)
    {
        if (!mounted())
            return;
        auto sub = std::make_shared<ProviderSubscription>(_c->listen(p, std::forward<F>(callback)));
        _n->closeOwnSubscriptions.push_back([sub]() { sub->close(); });
    }

    void onDispose(std::function<void()> cb)
    {
        if (mounted())
            _n->onDispose.push_back(std::move(cb));
    }
    void invalidateSelf()
    {
        if (mounted())
            _c->invalidateKey(_n->key);
    }

    // Replaces the value of this provider (used by state holders).
    void setSelf(std::any v)
    {
        if (mounted())
            _c->setValue(*_n, std::move(v));
    }
    const std::any &selfValue() const { return _n->value; }
    const std::shared_ptr<Node> &node() const { return _n; }

private:
    QPointer<ProviderContainer> _c;
    std::shared_ptr<Node> _n;
    quint64 _generation;
};

} // namespace state

/*
 * Keeps a map from NodeKey to shared Node and moves each node through computing, value
 * replacement, invalidation and disposal on the owning thread. A read calls ensure, which runs
 * recompute only for a dirty node. recompute first detaches the node from its old dependencies and
 * runs its dispose and own-subscription callbacks, then bumps the generation so stale Refs and
 * asynchronous results stop acting. setValue notifies listeners and dirties dependents; markDirty
 * spreads dirtiness downward and queues watched nodes. Recomputing and auto-disposal are deferred
 * to flush, which one queued call per event-loop turn runs until both queues drain.
 */
#include "core/state/provider_container.h"

#include <QMetaObject>

namespace state {

namespace {
QPointer<ProviderContainer> &currentContainer()
{
    // A QPointer, so current() yields null once the registered container is destroyed rather than
    // a dangling pointer.
    static QPointer<ProviderContainer> c;
    return c;
}
} // namespace

ProviderSubscription::ProviderSubscription(ProviderContainer *c, std::weak_ptr<Node> node, quint64 id)
    : _container(c), _node(std::move(node)), _id(id)
{
}

ProviderSubscription::ProviderSubscription(ProviderSubscription &&o) noexcept
    : _container(o._container), _node(std::move(o._node)), _id(o._id)
{
    // Zeroing the id leaves the moved-from subscription inactive, so its destructor's close()
    // cannot remove the listener this object now owns.
    o._id = 0;
}

ProviderSubscription &ProviderSubscription::operator=(ProviderSubscription &&o) noexcept
{
    if (this != &o) {
        // Releases the listener this object held before it takes over the other one.
        close();
        _container = o._container;
        _node = std::move(o._node);
        _id = o._id;
        o._id = 0;
    }
    return *this;
}

void ProviderSubscription::close()
{
    if (_id == 0)
        return;
    // When the node has expired or been disposed, or the container is gone, its listeners were
    // already cleared, so only the id is reset.
    if (auto n = _node.lock(); n && _container && !n->disposed)
        _container->removeListener(*n, _id);
    _id = 0;
}

ProviderContainer::ProviderContainer(QObject *parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer()
{
    // Dispose everything; pending asynchronous results see `disposed` and drop themselves.
    auto nodes = std::move(_nodes);
    // Two passes: every node is marked disposed and loses its edges before any callback runs, so
    // callbacks meet only disposed nodes and no edges to follow.
    for (auto &[key, n] : nodes) {
        n->disposed = true;
        n->dependents.clear();
        n->dependencies.clear();
    }
    for (auto &[key, n] : nodes) {
        for (auto &cb : std::exchange(n->onDispose, {}))
            cb();
        // Every node is already disposed here, so each close only clears its subscription id and
        // never calls back into the container.
        for (auto &close : std::exchange(n->closeOwnSubscriptions, {}))
            close();
        n->listeners.clear();
        n->holder.reset();
    }
}

ProviderContainer *ProviderContainer::current() { return currentContainer(); }
void ProviderContainer::setCurrent(ProviderContainer *c) { currentContainer() = c; }

std::shared_ptr<Node> ProviderContainer::obtainNode(const NodeKey &key, const std::function<void(Node &)> &setup)
{
    auto it = _nodes.find(key);
    if (it != _nodes.end())
        return it->second;
    auto n = std::make_shared<Node>();
    n->key = key;
    // setup runs only when the node is created; an existing node keeps the compute and lifetime it
    // got then.
    if (setup)
        setup(*n);
    _nodes.emplace(key, n);
    return n;
}

void ProviderContainer::ensure(Node &n)
{
    // A node whose body is still running is not started again, which stops a cycle of reads from
    // recursing.
    if (n.dirty && !n.computing && !n.disposed)
        recompute(n);
}

void ProviderContainer::recompute(Node &n)
{
    auto it = _nodes.find(n.key);
    if (it == _nodes.end())
        return;
    // self keeps the node alive while its body runs, even if something erases it from the map
    // meanwhile.
    std::shared_ptr<Node> self = it->second;
    // Old edges and callbacks go first, so the body registers again exactly the dependencies it
    // watches on this run.
    detach(n);
    // Refs and asynchronous runs made for the previous generation now see a mismatch and do
    // nothing.
    ++n.generation;
    n.dirty = false;
    n.computing = true;
    try {
        n.compute(Ref(this, self));
    } catch (...) {
        // A synchronous body that throws leaves the provider uncomputed: the next read tries again.
        n.computing = false;
        n.dirty = true;
        throw;
    }
    n.computing = false;
    n.reason = Reason::Reload;
}

void ProviderContainer::detach(Node &n)
{
    for (Node *dep : std::exchange(n.dependencies, {})) {
        dep->dependents.erase(&n);
        // The dependency may be left without watchers; flush decides later whether to dispose it,
        // since the body about to run may watch it again.
        scheduleDisposeCheck(dep);
    }
    for (auto &cb : std::exchange(n.onDispose, {}))
        cb();
    for (auto &close : std::exchange(n.closeOwnSubscriptions, {}))
        close();
}

void ProviderContainer::setValue(Node &n, std::any v)
{
    n.value = std::move(v);
    n.hasValue = true;
    // Ids are copied first because a callback may add or remove listeners; each one is looked up
    // again so a listener removed by an earlier callback is skipped.
    std::vector<quint64> ids;
    ids.reserve(n.listeners.size());
    for (const auto &[id, cb] : n.listeners)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = n.listeners.find(id);
        if (it == n.listeners.end())
            continue;
        auto cb = it->second; // the callback may close its own subscription
        try {
            cb();
        } catch (...) {
            // One failing watcher must neither silence the others nor leave the container half-notified.
        }
    }
    for (Node *d : std::vector<Node *>(n.dependents.begin(), n.dependents.end()))
        markDirty(*d, Reason::Reload);
}

void ProviderContainer::addDependency(Node &dependent, Node &dependency)
{
    dependent.dependencies.insert(&dependency);
    dependency.dependents.insert(&dependent);
}

ProviderSubscription ProviderContainer::addListener(const std::shared_ptr<Node> &n, std::function<void()> cb)
{
    const quint64 id = _nextListenerId++;
    n->listeners.emplace(id, std::move(cb));
    return ProviderSubscription(this, n, id);
}

void ProviderContainer::removeListener(Node &n, quint64 id)
{
    n.listeners.erase(id);
    scheduleDisposeCheck(&n);
}

void ProviderContainer::invalidateKey(const NodeKey &key)
{
    auto it = _nodes.find(key);
    if (it != _nodes.end())
        markDirty(*it->second, Reason::Refresh);
}

void ProviderContainer::invalidateFamily(const void *family)
{
    std::vector<std::shared_ptr<Node>> members;
    for (auto &[key, n] : _nodes)
        if (key.provider == family)
            members.push_back(n);
    for (auto &n : members)
        markDirty(*n, Reason::Refresh);
}

void ProviderContainer::markDirty(Node &n, Reason reason)
{
    // A body that is running now reads the newest values anyway.
    if (n.computing || n.disposed)
        return;
    // A dirty node that already has a value has already spread dirtiness and queued itself; a
    // dirty node without a value still goes on and gets queued.
    if (n.dirty && n.hasValue)
        return;
    // Only the first dirtying sets the reason: an invalidation (Refresh) followed by a dependency
    // change stays a Refresh.
    if (!n.dirty)
        n.reason = reason;
    n.dirty = true;
    for (Node *d : std::vector<Node *>(n.dependents.begin(), n.dependents.end()))
        markDirty(*d, Reason::Reload);
    // Only watched nodes are recomputed eagerly; an unwatched one stays dirty until a read calls
    // ensure.
    if (n.watchers() > 0) {
        _toRecompute.push_back(_nodes.at(n.key));
        scheduleFlush();
    }
}

void ProviderContainer::finishAsync(Node &n)
{
    for (auto h : std::exchange(n.waiters, {}))
        QMetaObject::invokeMethod(this, [h]() { h.resume(); }, Qt::QueuedConnection);
}

void ProviderContainer::scheduleDisposeCheck(Node *n)
{
    // The real check happens in flush, so a node that gains a watcher before then survives.
    if (!n->autoDispose || n->disposed)
        return;
    auto it = _nodes.find(n->key);
    if (it == _nodes.end())
        return;
    _toCheckDispose.push_back(it->second);
    scheduleFlush();
}

void ProviderContainer::scheduleFlush()
{
    if (_flushScheduled)
        return;
    _flushScheduled = true;
    QMetaObject::invokeMethod(this, [this]() { flush(); }, Qt::QueuedConnection);
}

void ProviderContainer::flush()
{
    _flushScheduled = false;
    // Loops because recomputing can queue disposal checks through detach, and disposal can queue
    // more; it ends when a pass adds nothing.
    while (!_toRecompute.empty() || !_toCheckDispose.empty()) {
        for (auto &weak : std::exchange(_toRecompute, {})) {
            auto n = weak.lock();
            if (n && !n->disposed && n->watchers() > 0) {
                try {
                    ensure(*n);
                } catch (...) {
                    // Runs from the event loop, where nothing could catch it; the provider stays
                    // uncomputed and the next read raises the error to its caller.
                }
            }
        }
        for (auto &weak : std::exchange(_toCheckDispose, {})) {
            auto n = weak.lock();
            // Every condition is checked again, since the node may have gained a watcher or
            // started computing after it was queued.
            if (n && !n->disposed && n->autoDispose && n->watchers() == 0 && !n->computing)
                dispose(*n);
        }
    }
}

void ProviderContainer::dispose(Node &n)
{
    // keep holds the node until the end, because erasing its map entry may drop the last
    // shared_ptr while n is still in use.
    auto keep = _nodes.at(n.key);
    n.disposed = true;
    detach(n);
    n.listeners.clear();
    n.holder.reset();
    _nodes.erase(n.key);
}

} // namespace state

/*
 * Exercises ProviderContainer, which computes provider values lazily, caches them, tracks which
 * provider watches which, and recomputes or disposes them. Providers are namespace-scope constants
 * whose bodies bump counters, so each test can tell how often a body ran; init gives every test a
 * fresh container, made current, and resets those counters, and cleanup destroys it. Gate holds
 * the asynchronous list body until the test calls open, so the loading, refreshing and reloading
 * faces of an AsyncValue can be inspected. Recomputes after set or invalidate, and auto-disposal,
 * happen later from the event loop, hence the QTRY_ and qWait calls.
 */
#include "core/state/providers.h"
#include "support/await.h"

#include <QCoro/QCoroSignal>
#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace state;

// Holds an asynchronous body until the test opens it, so each face of a value can be looked at.
class Gate : public QObject {
    Q_OBJECT
public:
    // Suspends until the next opened signal; one open resumes every body waiting at that moment.
    QCoro::Task<> wait() { co_await qCoro(this, &Gate::opened); }
    void open() { emit opened(); }
signals:
    void opened();
};

namespace {

int plainRuns = 0;
// The value equals the number of times the body has run, which makes caching visible.
const Provider<int> plainProvider{[](Ref) { return ++plainRuns; }};

// Starts at 1 and is changed through set and update.
const StateProvider<int> counterProvider{[](Ref) { return 1; }};
int doubledRuns = 0;
// Watches counterProvider, so it reruns when the counter changes; doubledRuns counts those runs.
const Provider<int> doubledProvider{[](Ref ref) {
    ++doubledRuns;
    return ref.watch(counterProvider) * 2;
}};
// AutoDispose: dropped once nothing listens, unlike the providers it builds on.
const Provider<int> quadrupledProvider{[](Ref ref) { return ref.watch(doubledProvider) * 2; }, AutoDispose};

// Recreated in init and deleted in cleanup; the list body waits on whichever gate exists at that
// time.
Gate *gate = nullptr;
int fetches = 0;
bool failNext = false;
const StateProvider<QString> searchProvider{[](Ref) { return QString(); }};
// The result names the query and the fetch count, for example list:acme#2, so a test can tell
// which run produced it.
const FutureProvider<QString> listProvider{
    [](Ref ref) -> QCoro::Task<QString> {
        const QString query = ref.watch(searchProvider);
        ++fetches;
        co_await gate->wait();
        // failNext is read only after the gate opens, so a test may set it before opening.
        if (failNext)
            throw std::runtime_error("offline");
        co_return QStringLiteral("list:%1#%2").arg(query).arg(fetches);
    },
    AutoDispose};

int detailDisposals = 0;
// A family: each id is its own cached entry, and since the body never suspends, its data is there
// at once.
const FutureProviderFamily<QString> detailProvider{
    [](Ref ref, QString id) -> QCoro::Task<QString> {
        // Counts disposals across all keys.
        ref.onDispose([] { ++detailDisposals; });
        ++fetches;
        co_return QStringLiteral("detail:") + id;
    },
    AutoDispose};

class Counter : public QObject {
public:
    // The state starts at 0; setting it notifies listeners of the provider.
    explicit Counter(Ref ref) : _state(ref, 0) {}
    int state() const { return _state.get(); }
    void increment() { _state.set(_state.get() + 1); }

private:
    StateHolder<int> _state;
};
const NotifierProvider<Counter, int> counterControllerProvider{
    [](Ref ref) { return std::make_shared<Counter>(ref); }};

QList<int> heard;
const Provider<int> listeningProvider{[](Ref ref) {
    // listen reports later changes only: heard receives 1 and 2 but not the initial 0.
    ref.listen(counterControllerProvider, [](const int &v) { heard << v; });
    return 0;
}};

template <class T>
QString face(const AsyncValue<T> &v)
{
    // Reduces an AsyncValue to one word via when, with data prefixed so the payload shows.
    return v.when([] { return QStringLiteral("loading"); },
                  [](const T &d) { return QStringLiteral("data ") + d; },
                  [](std::exception_ptr) { return QStringLiteral("error"); });
}

} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderContainer> c;

private slots:
    void init()
    {
        // Made current so that state::watch, which takes no container, reaches this one.
        c = std::make_unique<ProviderContainer>();
        ProviderContainer::setCurrent(c.get());
        gate = new Gate;
        plainRuns = doubledRuns = fetches = detailDisposals = 0;
        failNext = false;
        heard.clear();
    }
    void cleanup()
    {
        // The container is destroyed while the gate its suspended bodies may await still exists.
        c.reset();
        delete gate;
    }

    void cachesUntilInvalidated()
    {
        // The second read is served from the cache; only invalidate runs the body again.
        QCOMPARE(c->read(plainProvider), 1);
        QCOMPARE(c->read(plainProvider), 1);
        c->invalidate(plainProvider);
        QCOMPARE(c->read(plainProvider), 2);
        QCOMPARE(plainRuns, 2);
    }

    void stateChangeRecomputesWatchers()
    {
        QList<int> seen;
        // The true argument asks for an immediate call with the current value, hence 4 at once.
        auto sub = c->listen(quadrupledProvider, [&](const int &v) { seen << v; }, true);
        QCOMPARE(seen, QList<int>{4});
        c->set(counterProvider, 5);
        // 5 doubled twice is 20; the recompute is batched, so it is awaited.
        QTRY_COMPARE(seen, (QList<int>{4, 20}));
        c->update(counterProvider, [](int v) { return v + 1; });
        QTRY_COMPARE(seen.last(), 24);
        // One run at first and one per change gives 3.
        QCOMPARE(doubledRuns, 3);
    }

    void invalidateCascadesToWatchers()
    {
        QList<int> seen;
        auto sub = c->listen(quadrupledProvider, [&](const int &v) { seen << v; }, true);
        // Invalidating the middle provider recomputes it and then its watcher, which yields a
        // second value.
        c->invalidate(doubledProvider);
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(doubledRuns, 2);
        // An unwatched provider is only recomputed when read again.
        sub.close();
        QTest::qWait(1);
        c->invalidate(doubledProvider);
        QTest::qWait(1);
        QCOMPARE(doubledRuns, 2);
        // The read recomputes on demand: counter 1 doubled is 2.
        QCOMPARE(c->read(doubledProvider), 2);
        QCOMPARE(doubledRuns, 3);
    }

    void familyKeysAreSeparateAndCached()
    {
        // Listening keeps both keys alive, and each was fetched once.
        auto a = c->listen(detailProvider(QStringLiteral("a")), [](const auto &) {});
        auto b = c->listen(detailProvider(QStringLiteral("b")), [](const auto &) {});
        QCOMPARE(*c->read(detailProvider(QStringLiteral("a"))).valueOrNull(), QStringLiteral("detail:a"));
        QCOMPARE(*c->read(detailProvider(QStringLiteral("b"))).valueOrNull(), QStringLiteral("detail:b"));
        QCOMPARE(fetches, 2);
        // Invalidating one key leaves the other cached.
        c->invalidate(detailProvider(QStringLiteral("a")));
        // flush makes the pending recompute happen before the next line runs.
        c->flush();
        QCOMPARE(fetches, 3);
        // invalidateFamily refetches both live keys, so 3 plus 2 makes 5.
        c->invalidateFamily(&detailProvider);
        c->flush();
        QCOMPARE(fetches, 5);
    }

    void autoDisposeDropsAndRefetchesOnRewatch()
    {
        {
            auto sub = c->listen(detailProvider(QStringLiteral("x")), [](const auto &) {});
            QCOMPARE(fetches, 1);
        }
        // Disposal is deferred: the entry still exists right after the last listener goes and is
        // gone shortly after.
        QVERIFY(c->exists(detailProvider(QStringLiteral("x"))));
        QTRY_VERIFY(!c->exists(detailProvider(QStringLiteral("x"))));
        QCOMPARE(detailDisposals, 1);
        // Nothing remains, because this family watches no other provider.
        QCOMPARE(c->nodeCount(), 0);
        auto again = c->listen(detailProvider(QStringLiteral("x")), [](const auto &) {});
        // Watching again after disposal fetches anew.
        QCOMPARE(fetches, 2);
    }

    // doubledProvider is not AutoDispose, so it stays cached with no listener and its body does
    // not rerun.
    void keepAliveProviderSurvivesWithoutWatchers()
    {
        {
            auto sub = c->listen(doubledProvider, [](const int &) {});
        }
        QTest::qWait(1);
        QVERIFY(c->exists(doubledProvider));
        QCOMPARE(c->read(doubledProvider), 2);
        QCOMPARE(doubledRuns, 1);
    }

    void autoDisposeCascadesThroughDependencies()
    {
        {
            auto sub = c->listen(quadrupledProvider, [](const int &) {});
        }
        QTRY_VERIFY(!c->exists(quadrupledProvider));
        // What it watched lives on (kept alive); the edge from it is gone.
        QVERIFY(c->exists(doubledProvider));
        // With its only watcher gone, changing the counter no longer reruns doubledProvider, so
        // doubledRuns stays 1.
        c->set(counterProvider, 3);
        QTest::qWait(1);
        QCOMPARE(doubledRuns, 1);
    }

    void refreshKeepsPreviousData()
    {
        QStringList faces;
        // faces records every notification, starting with the loading face.
        auto sub = c->listen(listProvider, [&](const AsyncValue<QString> &v) { faces << face(v); }, true);
        QCOMPARE(faces, QStringList{QStringLiteral("loading")});
        gate->open();
        QTRY_COMPARE(faces.last(), QStringLiteral("data list:#1"));

        // Invalidating while data exists gives a refreshing state: isLoading is true, yet when
        // still shows the old data.
        c->invalidate(listProvider);
        QTRY_COMPARE(fetches, 2);
        auto during = c->read(listProvider);
        QVERIFY(during.isLoading());
        QVERIFY(during.isRefreshing());
        QCOMPARE(face(during), QStringLiteral("data list:#1"));
        gate->open();
        QTRY_COMPARE(faces.last(), QStringLiteral("data list:#2"));
        QVERIFY(!faces.contains(QStringLiteral("loading")) || faces.count(QStringLiteral("loading")) == 1);
    }

    void refreshKeepsPreviousError()
    {
        // The first fetch fails; after invalidate, when keeps showing that error until the new
        // result lands.
        failNext = true;
        auto sub = c->listen(listProvider, [](const auto &) {}, true);
        gate->open();
        QTRY_VERIFY(c->read(listProvider).hasError());
        failNext = false;
        c->invalidate(listProvider);
        QTRY_COMPARE(fetches, 2);
        QCOMPARE(face(c->read(listProvider)), QStringLiteral("error"));
        gate->open();
        QTRY_COMPARE(face(c->read(listProvider)), QStringLiteral("data list:#2"));
    }

    void reloadAfterInputChangeShowsLoading()
    {
        auto sub = c->listen(listProvider, [](const auto &) {}, true);
        gate->open();
        QTRY_COMPARE(face(c->read(listProvider)), QStringLiteral("data list:#1"));
        // Changing an input reloads instead: the old value stays in valueOrNull, but when reports
        // loading.
        c->set(searchProvider, QStringLiteral("acme"));
        QTRY_COMPARE(fetches, 2);
        const auto during = c->read(listProvider);
        QVERIFY(during.isReloading());
        QCOMPARE(*during.valueOrNull(), QStringLiteral("list:#1")); // still there, just not shown
        QCOMPARE(face(during), QStringLiteral("loading"));
        gate->open();
        QTRY_COMPARE(face(c->read(listProvider)), QStringLiteral("data list:acme#2"));
    }

    void staleResultIsDropped()
    {
        auto sub = c->listen(listProvider, [](const auto &) {}, true);
        // Changing the query while the first fetch waits starts a second; one open releases both,
        // and the earlier list:#1 must not replace list:b#2.
        c->set(searchProvider, QStringLiteral("b"));
        QTRY_COMPARE(fetches, 2);
        gate->open(); // both bodies finish; only the newest counts
        QTRY_VERIFY(!c->read(listProvider).isLoading());
        QCOMPARE(*c->read(listProvider).valueOrNull(), QStringLiteral("list:b#2"));
    }

    void futureAwaitsDataAndRaisesErrors()
    {
        QTimer::singleShot(5, gate, &Gate::open);
        // future listens until the first data and then lets go, so the AutoDispose provider is
        // removed.
        QCOMPARE(testsupport::await(c->future(listProvider)), QStringLiteral("list:#1"));
        QTRY_VERIFY(!c->exists(listProvider)); // nothing watches it once the wait is over

        failNext = true;
        QTimer::singleShot(5, gate, &Gate::open);
        bool raised = false;
        // An error result is rethrown from the awaited future as the exception the body threw.
        try {
            testsupport::await(c->future(listProvider));
        } catch (const std::runtime_error &e) {
            raised = QByteArray(e.what()) == "offline";
        }
        QVERIFY(raised);
    }

    void stateHolderNotifiesAndListenRunsOnEveryReplacement()
    {
        QList<int> seen;
        // StateHolder::set notifies: 0 at once, then 1 and 2.
        auto sub = c->listen(counterControllerProvider, [&](const int &v) { seen << v; }, true);
        // Reading listeningProvider registers its listen callback on the counter.
        c->read(listeningProvider);
        c->notifier(counterControllerProvider)->increment();
        c->notifier(counterControllerProvider)->increment();
        QCOMPARE(seen, (QList<int>{0, 1, 2}));
        QCOMPARE(heard, (QList<int>{1, 2}));
        QCOMPARE(c->read(counterControllerProvider), 2);
    }

    void widgetWatchEndsWithTheWidget()
    {
        int calls = 0;
        auto *w = new QWidget;
        state::watch(w, detailProvider(QStringLiteral("w")), [&](const AsyncValue<QString> &) { ++calls; });
        QCOMPARE(calls, 1); // the body finished without waiting: data at once
        delete w;
        // Deleting the widget ends the watch, so the AutoDispose entry goes.
        QTRY_VERIFY(!c->exists(detailProvider(QStringLiteral("w"))));
        QCOMPARE(detailDisposals, 1);
    }

    void disposedProviderDropsItsPendingResult()
    {
        int calls = 0;
        {
            // The subscription ends while the fetch is suspended at the gate.
            auto sub = c->listen(listProvider, [&](const auto &) { ++calls; }, true);
        }
        QTRY_VERIFY(!c->exists(listProvider));
        gate->open();
        QTest::qWait(5);
        // Only the initial loading call arrived; the late result reaches no one.
        QCOMPARE(calls, 1);
        // searchProvider, watched by the disposed list body, remains as the only node.
        QCOMPARE(c->nodeCount(), 1); // the kept-alive search text
    }

    void containerDestroyedWithPendingWork()
    {
        auto sub = c->listen(listProvider, [](const auto &) {}, true);
        // The container dies while the body waits at the gate; closing the subscription afterwards
        // and then resuming the body must not crash.
        c.reset();
        sub.close();
        gate->open(); // the body resumes and must find nothing to write to
        QTest::qWait(5);
        // A fresh container is in place again for cleanup.
        c = std::make_unique<ProviderContainer>();
    }

    void throwingWatcherHarmsNobodyElse()
    {
        QStringList heardBy;
        // The first listener throws on data; the second must still receive it, and the future must
        // still complete.
        auto bad = c->listen(listProvider, [&](const AsyncValue<QString> &v) {
            if (!v.isLoading())
                throw std::runtime_error("watcher failed");
        });
        auto good = c->listen(listProvider, [&](const AsyncValue<QString> &v) {
            if (!v.isLoading())
                heardBy << *v.valueOrNull();
        });
        QTimer::singleShot(5, gate, &Gate::open);
        QCOMPARE(testsupport::await(c->future(listProvider), 2000), QStringLiteral("list:#1"));
        QCOMPARE(heardBy, QStringList{QStringLiteral("list:#1")});
    }

    void throwingBodyDuringBatchedRecomputeIsContained()
    {
        static const StateProvider<bool> failProvider{[](Ref) { return false; }};
        static const Provider<int> guardedProvider{[](Ref ref) {
            if (ref.watch(failProvider))
                throw std::runtime_error("bad input");
            return 1;
        }};
        auto sub = c->listen(guardedProvider, [](const int &) {}, true);
        // Setting failProvider makes the batched recompute of guardedProvider throw.
        c->set(failProvider, true);
        QTest::qWait(5); // the batched recompute runs from the event loop and must not end the process
        // The error is kept and rethrown on read; setting the input back recomputes to 1.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c->read(guardedProvider));
        c->set(failProvider, false);
        QCOMPARE(c->read(guardedProvider), 1);
    }

    void syncBodyErrorPropagatesAndRetries()
    {
        static int attempts = 0;
        static const Provider<int> flaky{[](Ref) {
            if (++attempts == 1)
                throw std::runtime_error("first");
            return 7;
        }};
        // A failing synchronous body does not cache its failure: the next read runs it again and
        // gets 7.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c->read(flaky));
        QCOMPARE(c->read(flaky), 7);
    }
};

QTEST_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"

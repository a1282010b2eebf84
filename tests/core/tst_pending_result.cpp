// The answer slot that sheets, dialogs and pushed pages hand to the coroutine that opened them.

#include "core/utils/pending_result.h"
#include "support/await.h"

#include <QTest>

#include <memory>

class TestPendingResult : public QObject {
    Q_OBJECT

private slots:
    // How the slot is settled, in order, and what the waiter then gets. "a<n>" answers n,
    // "close" closes, "owner" deletes the owner object.
    void settles_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("expected"); // -1: no answer
        QTest::newRow("answer") << QStringList{"a7"} << 7;
        QTest::newRow("closed without answer") << QStringList{"close"} << -1;
        QTest::newRow("owner destroyed") << QStringList{"owner"} << -1;
        QTest::newRow("first answer wins") << QStringList{"a1", "a2"} << 1;
        QTest::newRow("close after answer is ignored") << QStringList{"a3", "close"} << 3;
        QTest::newRow("answer after close is ignored") << QStringList{"close", "a4"} << -1;
        QTest::newRow("owner destroyed after answer keeps it") << QStringList{"a5", "owner"} << 5;
    }
    void settles()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, expected);
        for (const bool waitFirst : {true, false}) {
            PendingResult<int> result;
            auto *owner = new QObject;
            result.closeWhenDestroyed(owner);
            std::optional<QCoro::Task<std::optional<int>>> waiting;
            if (waitFirst)
                waiting.emplace(result.wait());
            for (const QString &step : steps) {
                if (step == QLatin1String("close"))
                    result.close();
                else if (step == QLatin1String("owner"))
                    delete std::exchange(owner, nullptr);
                else
                    result.answer(step.mid(1).toInt());
            }
            QVERIFY(result.isSettled());
            if (!waitFirst)
                waiting.emplace(result.wait());
            const std::optional<int> got = testsupport::await(std::move(*waiting), 1000);
            QCOMPARE(got.value_or(-1), expected);
            delete owner;
        }
    }

    // The waiter must not run inside the handler that answers: that handler may be about to delete
    // the sheet the waiter would touch.
    void resumesOnTheNextTurn()
    {
        PendingResult<QString> result;
        bool resumed = false;
        auto waiter = [](PendingResult<QString> r, bool *flag) -> QCoro::Task<> {
            auto w = r.wait();
            co_await std::move(w);
            *flag = true;
        }(result, &resumed);
        result.answer(QStringLiteral("yes"));
        QVERIFY(!resumed);
        testsupport::await(std::move(waiter), 1000);
        QVERIFY(resumed);
    }

    // A copy handed to a button's handler answers the same waiter; the waiter keeps the slot alive
    // after every copy outside it is gone.
    void copiesShareOneSlot()
    {
        auto holder = std::make_unique<PendingResult<int>>();
        auto waiting = holder->wait();
        PendingResult<int> copy = *holder;
        holder.reset();
        copy.answer(42);
        QCOMPARE(testsupport::await(std::move(waiting), 1000), std::optional<int>(42));
    }
};

QTEST_MAIN(TestPendingResult)
#include "tst_pending_result.moc"

// How every screen runs a press of its button: busy while the work runs, one run at a time, the
// continuation only while the screen exists, failures as notices.

#include "core/network/app_exception.h"
#include "core/utils/app_snack.h"
#include "core/utils/pending_result.h"
#include "core/widgets/app_button.h"
#include "core/widgets/user_action.h"
#include "support/await.h"

#include <QTest>

#include <memory>
#include <stdexcept>

Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Work that ends when the test says so: with a value, or with the failure the test put in.
struct Gate {
    PendingResult<int> open;
    std::exception_ptr failure;
    int started = 0;
};

QCoro::Task<int> passGate(std::shared_ptr<Gate> gate)
{
    auto waiting = gate->open.wait();
    const std::optional<int> value = co_await std::move(waiting);
    if (gate->failure)
        std::rethrow_exception(gate->failure);
    co_return value.value_or(0);
}

} // namespace

class TestUserAction : public QObject {
    Q_OBJECT

private:
    // Starts the action of `_button` against `gate`; what the continuation got lands in `_done`.
    QCoro::Task<> press(std::shared_ptr<Gate> gate, UserActionOptions options = {})
    {
        return runUserAction(
            _screen, _button,
            [gate] {
                ++gate->started;
                return passGate(gate);
            },
            [this](int value) { _done.append(value); }, std::move(options));
    }

    QWidget *_screen = nullptr;
    AppButton *_button = nullptr;
    QList<int> _done;

private slots:
    void init()
    {
        _screen = new QWidget;
        _screen->resize(400, 300);
        _button = new AppButton(QStringLiteral("Save"), [] {}, _screen);
        _screen->show();
        _done.clear();
    }
    void cleanup() { delete _screen; }

    void busyWhileRunningAndSecondPressIgnored()
    {
        auto gate = std::make_shared<Gate>();
        auto first = press(gate);
        QVERIFY(_button->isLoading());
        auto second = press(gate);
        testsupport::await(std::move(second), 1000); // returns at once: nothing started
        QCOMPARE(gate->started, 1);
        QVERIFY(_button->isLoading());

        gate->open.answer(7);
        testsupport::await(std::move(first), 1000);
        QCOMPARE(_done, QList<int>{7});
        QVERIFY(!_button->isLoading());
        QVERIFY(AppSnack::currentMessage(_screen).isEmpty());

        // Free again: the next press runs.
        auto gate2 = std::make_shared<Gate>();
        gate2->open.answer(8);
        testsupport::await(press(gate2), 1000);
        QCOMPARE(_done, (QList<int>{7, 8}));
    }

    void failureBecomesNotice_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<bool>("screenHandles");
        QTest::addColumn<QString>("notice");
        const auto notFound = std::make_exception_ptr(AppException(QStringLiteral("Client not found"), QStringLiteral("NOT_FOUND")));
        QTest::newRow("service error shows its message") << notFound << false << "Client not found";
        QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("socket closed")) << false
                                       << "Something went wrong";
        QTest::newRow("screen answers the service error itself") << notFound << true << "Handled: NOT_FOUND";
        QTest::newRow("screen declines, message shown")
            << std::make_exception_ptr(AppException(QStringLiteral("Too many requests"))) << true << "Too many requests";
    }
    void failureBecomesNotice()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(bool, screenHandles);
        QFETCH(QString, notice);
        UserActionOptions options;
        if (screenHandles)
            options.onAppException = [this](const AppException &e) {
                if (!e.code)
                    return false;
                AppSnack::error(_screen, QStringLiteral("Handled: ") + *e.code);
                return true;
            };
        auto gate = std::make_shared<Gate>();
        gate->failure = failure;
        auto task = press(gate, options);
        gate->open.answer(1);
        testsupport::await(std::move(task), 1000); // the action itself never fails
        QCOMPARE(AppSnack::currentMessage(_screen), notice);
        QVERIFY(_done.isEmpty());
        QVERIFY(!_button->isLoading());
    }

    // The screen goes away while its work runs (the user navigated back): the work still ends, but
    // neither the continuation nor a notice touches what is gone.
    void screenDestroyedMidAwait_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("then succeeds") << false;
        QTest::newRow("then fails") << true;
    }
    void screenDestroyedMidAwait()
    {
        QFETCH(bool, fails);
        bool busyCleared = false;
        UserActionOptions options;
        options.showBusy = [&busyCleared](bool busy) { busyCleared = !busy; };
        auto gate = std::make_shared<Gate>();
        if (fails)
            gate->failure = std::make_exception_ptr(AppException(QStringLiteral("Gone")));
        auto task = press(gate, options);
        delete std::exchange(_screen, nullptr);
        gate->open.answer(3);
        testsupport::await(std::move(task), 1000);
        QVERIFY(_done.isEmpty());
        QVERIFY(!busyCleared); // nothing of the screen is touched once it is gone
    }

    // Without a button (a text link), the screen shows the busy state itself.
    void showBusyWithoutButton()
    {
        QList<bool> states;
        UserActionOptions options;
        options.showBusy = [&states](bool busy) { states.append(busy); };
        auto gate = std::make_shared<Gate>();
        auto task = runUserAction(
            _screen, nullptr, [gate] { return passGate(gate); }, [this](int v) { _done.append(v); }, options);
        QCOMPARE(states, QList<bool>{true});
        gate->open.answer(5);
        testsupport::await(std::move(task), 1000);
        QCOMPARE(states, (QList<bool>{true, false}));
        QCOMPARE(_done, QList<int>{5});
    }

    // A continuation that is a task of its own (a closing animation) is awaited before the action ends.
    void continuationTaskIsAwaited()
    {
        PendingResult<bool> closing;
        bool closed = false;
        auto task = runUserAction(
            _screen, _button, [] { return finishedUserAction(); },
            [closing, &closed]() -> QCoro::Task<> { return [](PendingResult<bool> c, bool *flag) -> QCoro::Task<> {
                auto w = c.wait();
                co_await std::move(w);
                *flag = true;
            }(closing, &closed); });
        QTest::qWait(20);
        QVERIFY(!closed);
        closing.answer(true);
        testsupport::await(std::move(task), 1000);
        QVERIFY(closed);
    }
};

QTEST_MAIN(TestUserAction)
#include "tst_user_action.moc"

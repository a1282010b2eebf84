// The guided tour over the shell, started by the dashboard: the seven steps in order, only on the
// user's click or key, done for good after the last or on Escape, and never a cover over nothing.

#include "app_shell/app_shell.h"
#include "core/tour/app_showcase.h"
#include "core/widgets/async_view.h"
#include "core/widgets/page_scaffold.h"
#include "dashboard/dashboard_fixture.h"
#include "support/await.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace dashtest;

namespace {

const QStringList allSteps = {"stats", "newQuote", "newInvoice", "docsNav", "clientsNav", "servicesNav", "settingsNav"};

bool tourDone() { return testsupport::await(TourService::isDone()); }

// The fixture with the tour not yet seen, the dashboard open and its tour started.
struct TourFixture : DashboardFixture {
    TourScope *scope = nullptr;
    QStringList shown;

    explicit TourFixture(QSize size = QSize(1000, 900), platform::PreferencesStore prefs = platform::inMemoryPreferences())
        : DashboardFixture(false, std::move(prefs))
    {
        serve();
        window.resize(size);
        open();
        scope = window.findChild<TourScope *>();
        if (scope)
            QObject::connect(scope, &TourScope::stepShown, scope, [this](const QString &k) { shown << k; });
    }
    QString current() const { return scope && scope->currentKey() ? scope->currentKey()->name : QString(); }
    void click() { QTest::mouseClick(scope, Qt::LeftButton, {}, QPoint(5, 5)); }
};

} // namespace

class TestTour : public QObject {
    Q_OBJECT

private slots:
    void sevenStepsInOrderOnClicksThenDone()
    {
        TourFixture f;
        QVERIFY(f.scope);
        QTRY_VERIFY(f.scope->isRunning());
        QCOMPARE(f.current(), QStringLiteral("stats"));
        QCOMPARE(f.scope->tooltip()->title(), QStringLiteral("Business Overview"));
        // No automatic advance.
        QTest::qWait(500);
        QCOMPARE(f.current(), QStringLiteral("stats"));
        const QStringList titles = {"Business Overview", "New Quotation", "New Invoice", "Documents", "Clients", "Services", "Brand & Settings"};
        for (int i = 0; i < allSteps.size(); ++i) {
            QCOMPARE(f.current(), allSteps.at(i));
            QCOMPARE(f.scope->tooltip()->title(), titles.at(i));
            // The cut-out is the target with 6 of space around it.
            QWidget *target = f.scope->currentKey()->widget;
            const QRect targetRect(target->mapTo(f.scope->parentWidget(), QPoint(0, 0)), target->size());
            QCOMPARE(f.scope->cutout().toRect(), targetRect.adjusted(-6, -6, 6, 6));
            QVERIFY(!tourDone());
            f.click();
        }
        QVERIFY(!f.scope->isRunning());
        QVERIFY(!f.scope->isVisible());
        QCOMPARE(f.shown, allSteps);
        QVERIFY(tourDone());
    }

    // The tooltip's description per step, and the navigation targets are the shell's own items.
    void stepsDescribeTheirTargets()
    {
        TourFixture f;
        QTRY_VERIFY(f.scope->isRunning());
        for (int i = 0; i < 3; ++i)
            f.click();
        QCOMPARE(f.current(), QStringLiteral("docsNav"));
        QCOMPARE(f.scope->tooltip()->description(), QStringLiteral("View and manage all your quotations and invoices in one place."));
        auto *bar = f.window.findChild<TourNavBar *>();
        QCOMPARE(f.scope->currentKey()->widget.data(), static_cast<QWidget *>(bar->item(1)));
    }

    void keysStepAndEscapeEnds()
    {
        TourFixture f;
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTRY_VERIFY(f.scope->isRunning());
        QTRY_VERIFY(f.scope->hasFocus());
        QTest::keyClick(f.scope, Qt::Key_Return);
        QCOMPARE(f.current(), QStringLiteral("newQuote"));
        QTest::keyClick(f.scope, Qt::Key_Space);
        QCOMPARE(f.current(), QStringLiteral("newInvoice"));
        QTest::keyClick(f.scope, Qt::Key_Right);
        QCOMPARE(f.current(), QStringLiteral("docsNav"));
        // Other keys do nothing, Tab cannot reach the controls under the cover, and the area
        // shortcuts do not change the page under it.
        QTest::keyClick(f.scope, Qt::Key_A);
        QTest::keyClick(f.scope, Qt::Key_Tab);
        for (Qt::Key area : {Qt::Key_2, Qt::Key_3, Qt::Key_5})
            QTest::keyClick(f.scope, area, Qt::ControlModifier);
        QCOMPARE(f.router->location(), QStringLiteral("/dashboard"));
        QCOMPARE(f.current(), QStringLiteral("docsNav"));
        QVERIFY(f.scope->hasFocus());
        QVERIFY(!tourDone());
        QSignalSpy ended(f.scope, &TourScope::ended);
        QTest::keyClick(f.scope, Qt::Key_Escape);
        QVERIFY(!f.scope->isRunning());
        QVERIFY(!f.scope->isVisible());
        QCOMPARE(ended.size(), 1);
        QVERIFY(tourDone());
    }

    void notStartedAgainOnceDone()
    {
        const platform::PreferencesStore installation = platform::inMemoryPreferences();
        {
            TourFixture f(QSize(1000, 900), installation);
            QTRY_VERIFY(f.scope->isRunning());
            for (int i = 0; i < allSteps.size(); ++i)
                f.click();
            QVERIFY(tourDone());
        }
        // The next run (also after signing out and in again) keeps the installation's preferences.
        DashboardFixture f(false, installation);
        f.serve();
        f.open();
        auto *scope = f.window.findChild<TourScope *>();
        QTRY_COMPARE(f.screen()->statsView()->face(), AsyncView::Face::Data);
        QTest::qWait(200);
        QVERIFY(!scope->isRunning());
    }

    // Interrupted (the dashboard left mid-tour), the tour is offered again from the first step.
    void interruptedTourIsOfferedAgain()
    {
        const platform::PreferencesStore installation = platform::inMemoryPreferences();
        {
            TourFixture f(QSize(1000, 900), installation);
            QTRY_VERIFY(f.scope->isRunning());
            f.click();
            QCOMPARE(f.current(), QStringLiteral("newQuote"));
            QVERIFY(!tourDone());
        } // quit mid-tour: nothing stored
        TourFixture again(QSize(1000, 900), installation);
        QTRY_VERIFY(again.scope->isRunning());
        QCOMPARE(again.current(), QStringLiteral("stats"));
    }

    // In a window too short for the page the lower targets are scrolled into view; a target that
    // is not on screen at all is skipped.
    void offScreenTargetsAreScrolledIntoViewOrSkipped()
    {
        TourFixture f(QSize(480, 420));
        QTRY_VERIFY(f.scope->isRunning());
        QScrollArea *scroll = f.screen()->page()->scrollArea();
        QCOMPARE(f.current(), QStringLiteral("stats"));
        f.click();
        f.click();
        QCOMPARE(f.current(), QStringLiteral("newInvoice"));
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        const QRect visible = f.scope->cutout().toRect().adjusted(6, 6, -6, -6);
        QWidget *target = f.scope->currentKey()->widget;
        QCOMPARE(visible, QRect(target->mapTo(f.scope->parentWidget(), QPoint(0, 0)), target->size()));
        QVERIFY(f.scope->rect().contains(visible));
        QVERIFY(scroll->viewport()->rect().contains(QRect(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size())));

        // The settings item hidden (as a bar that cannot show it): the tour skips it and still ends done.
        auto *bar = f.window.findChild<TourNavBar *>();
        bar->item(4)->hide();
        for (int i = 0; i < 4; ++i)
            f.click();
        QVERIFY(!f.scope->isRunning());
        QCOMPARE(f.shown, allSteps.mid(0, 6));
        QVERIFY(tourDone());
    }

    void nothingToShowIsNoCover()
    {
        DashboardFixture f(false);
        QWidget lone;
        auto *scope = new TourScope(&lone);
        lone.resize(300, 300);
        lone.show();
        TourKey stray{QStringLiteral("stray"), {}};
        scope->start({&stray});
        QVERIFY(!scope->isRunning());
        QVERIFY(!scope->isVisible());
        QVERIFY(!tourDone());
    }

    // The tooltip scales in with a slight overshoot, then drifts around its place.
    void tooltipScalesInThenDrifts()
    {
        TourFixture f;
        QTRY_VERIFY(f.scope->isRunning());
        TourTooltip *tip = f.scope->tooltip();
        qreal highest = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            highest = std::max(highest, tip->scale());
            QTest::qWait(5);
        }
        QVERIFY2(highest > 1.0, qPrintable(QString::number(highest)));
        QCOMPARE(tip->scale(), 1.0);
        QSet<int> ys;
        clock.restart();
        while (clock.elapsed() < 1200) {
            ys.insert(tip->y());
            QTest::qWait(20);
        }
        QVERIFY(ys.size() > 2);
    }
};

QTEST_MAIN(TestTour)
#include "tst_tour.moc"

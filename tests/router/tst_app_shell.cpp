// The navigation shell at desktop widths: the bar turns into a rail on a wide window without
// rebuilding the page, Ctrl+1 ... Ctrl+5 switch areas, and the tour's navigation targets are always
// the items on screen.

#include "app_shell/app_shell.h"
#include "app_shell/route_table.h"
#include "core/router/router.h"
#include "core/state/provider_container.h"
#include "core/tour/tour_keys.h"
#include "core/widgets/page_scaffold.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

namespace {

// An area page long enough to scroll, standing in for a real list.
Route tallDocumentsPage()
{
    return Route{QStringLiteral("/documents"),
                 [](Router &, const RouteState &) -> QWidget * {
                     auto *page = new PageScaffold(QStringLiteral("Documents"));
                     auto *body = new QWidget;
                     body->setMinimumHeight(3000);
                     page->setBody(body);
                     return page;
                 },
                 true};
}

std::vector<Route> routes()
{
    std::vector<Route> r = appRoutes();
    for (Route &route : r)
        if (route.pattern == QLatin1String("/documents"))
            route = tallDocumentsPage();
    return r;
}

// A signed-in router over the app's table in a window of the given width.
struct Fixture {
    state::ProviderContainer container;
    bool current = (state::ProviderContainer::setCurrent(&container), true);
    QStackedWidget host;
    Router router{routes(), appShellRoute(), [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); }};

    explicit Fixture(int width, int height = 800, const QString &location = QStringLiteral("/dashboard"))
    {
        host.resize(width, height);
        router.attach(&host);
        router.go(location);
        host.show();
        QApplication::setActiveWindow(&host);
        if (!QTest::qWaitForWindowExposed(&host))
            qWarning("window not exposed");
    }
    AppShell *shell() const { return qobject_cast<AppShell *>(router.shellWidget()); }
    TourNavBar *bar() const { return shell()->inner()->navBar(); }
    void resize(int width, int height = 800)
    {
        host.resize(width, height);
        QApplication::processEvents();
    }
    // Where `w` sits in the window.
    QRect inWindow(const QWidget *w) const { return QRect(w->mapTo(&host, QPoint(0, 0)), w->size()); }
};

const char *const labels[] = {"Home", "Documents", "Clients", "Services", "Settings"};

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT

private slots:
    void barOrRailByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::newRow("phone-width window") << 600 << false;
        QTest::newRow("just under the threshold") << 899 << false;
        QTest::newRow("at the threshold") << 900 << true;
        QTest::newRow("desktop window") << 1200 << true;
    }
    // A rail down the left edge beside the page from 900 px on, the bottom bar under it below; the
    // five items in the same order either way.
    void barOrRailByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        Fixture f(width, 800, QStringLiteral("/clients"));
        TourNavBar *bar = f.bar();
        const QRect barRect = f.inWindow(bar);
        const QRect pageRect = f.inWindow(f.router.currentPage());
        QCOMPARE(bar->isRail(), rail);
        if (rail) {
            QCOMPARE(barRect, QRect(0, 0, TourNavBar::railWidth, 800));
            QCOMPARE(pageRect, QRect(TourNavBar::railWidth, 0, width - TourNavBar::railWidth, 800));
        } else {
            QCOMPARE(barRect, QRect(0, 800 - TourNavBar::barHeight, width, TourNavBar::barHeight));
            QCOMPARE(pageRect, QRect(0, 0, width, 800 - TourNavBar::barHeight));
        }
        for (int i = 0; i < 5; ++i) {
            NavItem *item = bar->item(i);
            QVERIFY(item->isVisible());
            QCOMPARE(item->text(), QString::fromLatin1(labels[i]));
            QVERIFY(barRect.contains(f.inWindow(item)));
            if (i > 0) {
                const QRect before = f.inWindow(bar->item(i - 1));
                QVERIFY2(rail ? f.inWindow(item).top() >= before.bottom() : f.inWindow(item).left() >= before.right(),
                         "items keep their order");
            }
        }
        QVERIFY(bar->item(2)->isSelected());
        // The rail's items keep the bar's 64-high cell, so the pill and label look the same.
        if (rail)
            QCOMPARE(bar->item(0)->height(), TourNavBar::barHeight);
    }

    // Crossing the threshold moves the bar only: the page is the same widget, scrolled as it was,
    // and tapping an item in the rail still goes to its area.
    void crossingTheThresholdKeepsThePage()
    {
        Fixture f(1200, 800, QStringLiteral("/documents"));
        QPointer<QWidget> page = f.router.currentPage();
        QWidget *frame = f.router.shellWidget();
        QScrollBar *scroll = qobject_cast<PageScaffold *>(page.data())->scrollArea()->verticalScrollBar();
        QVERIFY(scroll->maximum() > 400);
        scroll->setValue(400);

        f.resize(600);
        QVERIFY(!f.bar()->isRail());
        QCOMPARE(f.router.currentPage(), page.data());
        QCOMPARE(f.router.shellWidget(), frame);
        QCOMPARE(scroll->value(), 400);
        QCOMPARE(f.bar()->selectedIndex(), 1);
        QVERIFY(page->isVisible());

        scroll->setValue(700);
        f.resize(1366);
        QVERIFY(f.bar()->isRail());
        QCOMPARE(f.router.currentPage(), page.data());
        QCOMPARE(scroll->value(), 700);
        QCOMPARE(f.router.stack(), QStringList{QStringLiteral("/documents")});

        QTest::mouseClick(f.bar()->item(3), Qt::LeftButton);
        QCOMPARE(f.router.location(), QStringLiteral("/services"));
        QCOMPARE(f.bar()->selectedIndex(), 3);
    }

    void ctrlDigitSwitchesAreas_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("rail") << 1200;
        QTest::newRow("bottom bar") << 600;
    }
    // Ctrl+1 ... Ctrl+5 go to the five areas in the bar's order; each item's tooltip names its keys.
    void ctrlDigitSwitchesAreas()
    {
        QFETCH(int, width);
        Fixture f(width, 800, QStringLiteral("/settings"));
        QVERIFY(QTest::qWaitForWindowActive(&f.host));
        for (int i = 0; i < 5; ++i) {
            const auto key = Qt::Key(Qt::Key_1 + i);
            QTest::keyClick(&f.host, key, Qt::ControlModifier);
            QCOMPARE(f.router.location(), TourNavBar::targetOf(i));
            QCOMPARE(f.bar()->selectedIndex(), i);
            const QString keys = QKeySequence(QKeyCombination(Qt::ControlModifier, key)).toString(QKeySequence::NativeText);
            QCOMPARE(f.bar()->item(i)->toolTip(), QStringLiteral("%1 (%2)").arg(QLatin1String(labels[i]), keys));
        }
        // Without Ctrl a digit is just a digit.
        QTest::keyClick(&f.host, Qt::Key_2);
        QCOMPARE(f.router.location(), QStringLiteral("/settings"));
    }

    void focusedItemOpensOnKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << true;
        QTest::newRow("a letter") << int(Qt::Key_A) << false;
    }
    // A keyboard user who tabbed onto an item opens its area with Enter or Space.
    void focusedItemOpensOnKey()
    {
        QFETCH(int, key);
        QFETCH(bool, opens);
        Fixture f(1200, 800, QStringLiteral("/dashboard"));
        QVERIFY(QTest::qWaitForWindowActive(&f.host));
        NavItem *item = f.bar()->item(3);
        item->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(item->hasFocus());
        QTest::keyClick(item, Qt::Key(key));
        QTRY_COMPARE(f.router.location(), opens ? QStringLiteral("/services") : QStringLiteral("/dashboard"));
    }

    // A full-window page pushed over the shell (a builder, a client form) is not swept away by the
    // area keys: they work again once it is closed.
    void ctrlDigitIdleOverFullWindowPage()
    {
        Fixture f(1200, 800, QStringLiteral("/clients"));
        QVERIFY(QTest::qWaitForWindowActive(&f.host));
        f.router.push(QStringLiteral("/clients/new"));
        QTest::keyClick(&f.host, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(f.router.location(), QStringLiteral("/clients/new"));
        f.router.pop();
        QTest::keyClick(&f.host, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(f.router.location(), QStringLiteral("/services"));
    }

    // The tour's four navigation steps point at the items on screen, in the rail or the bottom bar,
    // before and after a resize across the threshold.
    void tourTargetsAreTheVisibleItems_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("otherWidth");
        QTest::newRow("rail, then bottom bar") << 1200 << 600;
        QTest::newRow("bottom bar, then rail") << 600 << 1200;
    }
    void tourTargetsAreTheVisibleItems()
    {
        QFETCH(int, width);
        QFETCH(int, otherWidth);
        Fixture f(width);
        const QList<TourKey *> nav = {&TourKeys::docsNav(), &TourKeys::clientsNav(), &TourKeys::servicesNav(),
                                      &TourKeys::settingsNav()};
        for (int w : {width, otherWidth}) {
            f.resize(w);
            const bool rail = w >= AppShellInner::railMinWidth;
            for (int i = 0; i < nav.size(); ++i) {
                QWidget *target = nav.at(i)->widget;
                QVERIFY(target);
                QCOMPARE(target, f.bar()->item(i + 1));
                QVERIFY(target->isVisible());
                QCOMPARE(target->property("tourKey").toString(), nav.at(i)->name);
                const QRect r = f.inWindow(target);
                QVERIFY2(QRect(0, 0, w, 800).contains(r), "target lies inside the window");
                if (rail)
                    QVERIFY(r.right() < TourNavBar::railWidth);
                else
                    QVERIFY(r.top() >= 800 - TourNavBar::barHeight);
            }
        }
    }

    // An area pushed over a full-window page brings a second shell; once it is closed, the shell
    // underneath is on screen again and its items are the targets once more.
    void tourTargetsReturnToTheShellUnderneath()
    {
        Fixture f(1200);
        QWidget *first = f.router.shellWidget();
        f.router.push(QStringLiteral("/clients/new"));
        f.router.push(QStringLiteral("/settings"));
        QApplication::processEvents();
        auto *second = qobject_cast<AppShell *>(f.router.shellWidget());
        QVERIFY(second && second != first);
        QCOMPARE(TourKeys::docsNav().widget.data(), second->inner()->navBar()->item(1));
        f.router.pop();
        f.router.pop();
        QApplication::processEvents();
        QCOMPARE(f.router.shellWidget(), first);
        QCOMPARE(TourKeys::docsNav().widget.data(), f.bar()->item(1));
        QCOMPARE(TourKeys::settingsNav().widget.data(), f.bar()->item(4));
        QVERIFY(TourKeys::settingsNav().widget->isVisible());
    }
};

QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"

// The dashboard in the navigation shell against a scripted service: banner, tiles, activity list,
// each section's failure, refresh and where taps lead.

#include "core/widgets/async_view.h"
#include "core/widgets/page_scaffold.h"
#include "dashboard/dashboard_fixture.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "support/focus_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QWheelEvent>

using namespace dashtest;
using testsupport::Reply;

namespace {
// Collects the cards' numbers in the order findChildren returns them; tests compare this against
// the service's order.
QStringList cardNumbers(DashboardScreen *s)
{
    QStringList out;
    for (ActivityCard *c : s->recentView()->findChildren<ActivityCard *>())
        out << c->item().number;
    return out;
}
} // namespace

// Drives the dashboard inside the navigation shell through DashboardFixture, against scripted
// replies.
class TestDashboardScreen : public QObject {
    Q_OBJECT

private slots:
    void showsTheBusinessFiguresAndActivity()
    {
        DashboardFixture f;
        f.serve(statsJson(125000.5, 48000, 12, 3));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        // Amounts use Indian digit grouping: 125000.5 is shown as ₹1,25,000.50, with the last
        // three digits grouped and pairs above them.
        QCOMPARE(s->stats()->thisMonth()->value(), QStringLiteral("₹1,25,000.50"));
        QCOMPARE(s->stats()->outstanding()->value(), QStringLiteral("₹48,000.00"));
        QCOMPARE(s->stats()->clients()->value(), QStringLiteral("12"));
        QCOMPARE(s->stats()->overdue()->value(), QStringLiteral("3"));
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        QCOMPARE(cardNumbers(s), (QStringList{"INV-0002", "INV-0001", "QT-0003", "QT-0001", "QT-0002"}));
        const auto cards = s->recentView()->findChildren<ActivityCard *>();
        // The first card is INV-0002, whose status "partial" gives the amber accent.
        QCOMPARE(cards.first()->accent(), QColor(0xB0, 0x6A, 0x00)); // partial
        QCOMPARE(cards.first()->findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("₹5,900.00"));
        // Retried because the banner fills in only once /auth/me has answered.
        QTRY_COMPARE(s->banner()->ownerText(), testsupport::record("business").value("owner_name").toString());
        QCOMPARE(s->banner()->businessText(), testsupport::record("business").value("name").toString());
    }

    // Sums are shown whole on a 380 px window, up to crores: smaller, or across the tile under its icon.
    void largeSumsShowWholeOnANarrowWindow_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("thousands") << 59745.36 << QStringLiteral("₹59,745.36");
        QTest::newRow("lakhs") << 1250000.5 << QStringLiteral("₹12,50,000.50");
        // 987654321.99 is the crore case, grouped as 98,76,54,321.99.
        QTest::newRow("crores") << 987654321.99 << QStringLiteral("₹98,76,54,321.99");
    }
    void largeSumsShowWholeOnANarrowWindow()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        DashboardFixture f;
        // Resized before opening, so the first layout is already narrow.
        f.window.resize(380, 600);
        f.serve(statsJson(amount, amount, 12, 3));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        // Waits until the narrow layout has actually squeezed the tile below 190 px before
        // checking the text.
        QTRY_VERIFY(s->stats()->thisMonth()->width() < 190);
        // shownValue is the text actually displayed, so it must equal the full amount with nothing
        // elided.
        QCOMPARE(s->stats()->thisMonth()->shownValue(), shown);
        QCOMPARE(s->stats()->outstanding()->shownValue(), shown);
    }

    // Names typed by users show as typed, never as markup; a long client name ends in "…".
    void namesShowAsTyped()
    {
        DashboardFixture f;
        QJsonObject biz = testsupport::record("business");
        // Markup in the owner's name must come out as literal characters.
        biz["owner_name"] = "<h1>Owner</h1>";
        f.h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{{"user", testsupport::record("user")}, {"business", biz}}));
        const QString markup = QStringLiteral("<s>Acme</s> <font color=red size=6>Corp</font>");
        const QString longName = QStringLiteral("Sharma Home Furnishings Private Limited, Jayanagar 4th Block, Bengaluru");
        // The first client's name is markup, and the second is long enough to need eliding.
        f.serve(statsJson(), recentJson(QJsonArray{documentJson("i2", "INV-0002", "partial", 5900, markup),
                                                   documentJson("i1", "INV-0001", "draft", 1180, longName)},
                                        QJsonArray{}));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        QTRY_COMPARE(s->banner()->ownerText(), QStringLiteral("<h1>Owner</h1>"));
        // A QLabel in auto text format may render text that looks like HTML as rich text. Any
        // label showing a '<' must therefore be set to plain text.
        for (QLabel *label : s->findChildren<QLabel *>())
            if (label->text().contains(QLatin1Char('<')))
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + ": " + label->text()));
        const auto cards = s->recentView()->findChildren<ActivityCard *>();
        QCOMPARE(cards.size(), 2);
        QLabel *shortName = cards.at(0)->findChild<QLabel *>(QStringLiteral("clientName"));
        QLabel *cut = cards.at(1)->findChild<QLabel *>(QStringLiteral("clientName"));
        QVERIFY(shortName->text().startsWith(QStringLiteral("<s>Acme</s>")));
        // The cut name ends in U+2026 and is shorter than the full name.
        QVERIFY2(cut->text().endsWith(QChar(0x2026)) && cut->text().size() < longName.size(), qPrintable(cut->text()));
        // The tooltip keeps the full name that the label had to shorten.
        QCOMPARE(cut->toolTip(), longName);
    }

    // The amounts are always shown in rupees, whatever the business's currency.
    void amountsAreRupeesForAnyCurrency()
    {
        DashboardFixture f;
        QJsonObject biz = testsupport::record("business");
        // The business's currency is set to USD to show that it does not change the symbol.
        biz["currency"] = "USD";
        f.h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{{"user", testsupport::record("user")}, {"business", biz}}));
        // Only this_month is sent; the absent counts fall back to zero, so the clients tile reads
        // "0".
        f.serve(QJsonObject{{"this_month", 125000.5}});
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        QCOMPARE(s->stats()->thisMonth()->value(), QStringLiteral("₹1,25,000.50"));
        QCOMPARE(s->stats()->clients()->value(), QStringLiteral("0"));
    }

    void emptyBusinessAndNoActivity()
    {
        DashboardFixture f;
        // The session never answers: there is no business to greet.
        f.h.server.on("GET", "/auth/me", Reply::noAnswer());
        f.serve(QJsonObject{}, recentJson({}, {}));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        // An empty list is shown by a distinct EmptyRecent widget instead of zero cards.
        QVERIFY(s->recentView()->content()->inherits("EmptyRecent"));
        const QStringList texts = [&] {
            QStringList t;
            for (QLabel *l : s->recentView()->content()->findChildren<QLabel *>())
                t << l->text();
            return t;
        }();
        QVERIFY(texts.contains(QStringLiteral("No activity yet")));
        QVERIFY(texts.contains(QStringLiteral("Create your first quotation or invoice\nto get started.")));
        QVERIFY(!f.h.container.read(authControllerProvider).business);
        // Without a business, the banner shows "Dashboard" as its title and leaves the business
        // line empty.
        QCOMPARE(s->banner()->ownerText(), QStringLiteral("Dashboard"));
        QCOMPARE(s->banner()->businessText(), QString());
    }

    // One section failing leaves the other usable; "Retry" fetches only that section again.
    void failingSectionShowsItsErrorAndRetries()
    {
        DashboardFixture f;
        // Replies are served in turn. The first has clients_count as a string, which fails
        // parsing; the second, for the retry, is valid.
        f.h.server.on("GET", "/dashboard/stats", QList<Reply>{Reply::json(200, QJsonObject{{"clients_count", "12"}}), Reply::json(200, statsJson())});
        f.h.server.on("GET", "/dashboard/recent", Reply::json(200, someActivity()));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Error);
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        QVERIFY(!s->statsView()->errorText().isEmpty());
        // The only button inside the stats section in its error face is taken to be Retry.
        auto *retry = s->statsView()->findChild<QAbstractButton *>();
        QVERIFY(retry);
        retry->click();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        QCOMPARE(s->stats()->clients()->value(), QStringLiteral("12"));
        // Two stats requests against one recent request shows that Retry refetched only the failed
        // section.
        QCOMPARE(f.h.server.requests("GET", "/dashboard/stats").size(), 2);
        QCOMPARE(f.h.server.requests("GET", "/dashboard/recent").size(), 1);
    }

    void serviceErrorMessageIsShown()
    {
        DashboardFixture f;
        f.h.server.on("GET", "/dashboard/stats", Reply::json(200, statsJson()));
        // The service's own message for the 503 is expected verbatim as the error text.
        f.h.server.on("GET", "/dashboard/recent", Reply::error(503, "The service is busy. Try again shortly."));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Error);
        QCOMPARE(s->recentView()->errorText(), QStringLiteral("The service is busy. Try again shortly."));
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
    }

    // Refresh by button, F5, Ctrl+R and the touchpad's pull: both endpoints again, the old values
    // on screen meanwhile with the small progress mark, then the new ones.
    void refreshKeepsValuesUntilNewOnesArrive_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("F5") << "F5";
        QTest::newRow("Ctrl+R") << "Ctrl+R";
        QTest::newRow("pull") << "pull";
    }
    void refreshKeepsValuesUntilNewOnesArrive()
    {
        QFETCH(QString, how);
        DashboardFixture f;
        // The second replies are delayed 400 ms, so the old values can be checked while the
        // refresh is in flight. The new stats give clients 7 where the old gave 1.
        f.h.server.on("GET", "/dashboard/stats", QList<Reply>{Reply::json(200, statsJson(1, 1, 1, 1)), Reply::json(200, statsJson(2, 2, 7, 2)).after(400)});
        f.h.server.on("GET", "/dashboard/recent", QList<Reply>{Reply::json(200, someActivity()), Reply::json(200, recentJson({}, {})).after(400)});
        DashboardScreen *s = f.open();
        // The window must be active for the F5 and Ctrl+R shortcuts to reach it.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        if (how == "button") {
            s->refreshButton()->click();
        } else if (how == "F5") {
            QTest::keyClick(&f.window, Qt::Key_F5);
        } else if (how == "Ctrl+R") {
            QTest::keyClick(&f.window, Qt::Key_R, Qt::ControlModifier);
        } else {
            // The pull is simulated as four touchpad wheel events on the scroll viewport. Each has
            // an angle delta of 120 upward; the first is flagged ScrollBegin and the rest
            // ScrollUpdate.
            QWidget *viewport = s->page()->scrollArea()->viewport();
            for (int i = 0; i < 4; ++i) {
                QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(0, 0), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, i == 0 ? Qt::ScrollBegin : Qt::ScrollUpdate, false);
                QCoreApplication::sendEvent(viewport, &wheel);
            }
        }
        // Refreshing becomes true while the delayed replies are pending.
        QTRY_VERIFY(s->isRefreshing());
        // During the refresh the section stays on its data face with clients still "1", the five
        // old cards remain, and the progress mark is visible.
        QCOMPARE(s->statsView()->face(), AsyncView::Face::Data);
        QCOMPARE(s->stats()->clients()->value(), QStringLiteral("1"));
        QCOMPARE(cardNumbers(s).size(), 5);
        QVERIFY(s->findChild<QWidget *>(QStringLiteral("refreshProgress"))->isVisible());
        QTRY_COMPARE(s->stats()->clients()->value(), QStringLiteral("7"));
        // The second recent reply is empty, so the list switches to the empty widget.
        QTRY_VERIFY(s->recentView()->content()->inherits("EmptyRecent"));
        QTRY_VERIFY(!s->isRefreshing());
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("refreshProgress"))->isVisible());
        // Each trigger path requested each endpoint exactly once more.
        QCOMPARE(f.h.server.requests("GET", "/dashboard/stats").size(), 2);
        QCOMPARE(f.h.server.requests("GET", "/dashboard/recent").size(), 2);
    }

    void errorAfterRefreshShowsTheErrorFace()
    {
        DashboardFixture f;
        // The second stats reply is an error, so a refresh that fails replaces the old figures
        // with the error face.
        f.h.server.on("GET", "/dashboard/stats", QList<Reply>{Reply::json(200, statsJson()), Reply::error(500, "Figures are unavailable")});
        f.h.server.on("GET", "/dashboard/recent", Reply::json(200, someActivity()));
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        // Calls refresh() directly instead of using a button or key.
        s->refresh();
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Error);
        QCOMPARE(s->statsView()->errorText(), QStringLiteral("Figures are unavailable"));
    }

    void tapsNavigate_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("key"); // 0: a tap; else the key pressed on the focused control
        QTest::newRow("new quotation") << "newQuotation" << "/quotations/new" << 0;
        QTest::newRow("new invoice") << "newInvoice" << "/invoices/new" << 0;
        QTest::newRow("invoice card") << "INV-0001" << "/invoices/i1" << 0;
        QTest::newRow("quotation card") << "QT-0003" << "/quotations/q3" << 0;
        QTest::newRow("new invoice, Return") << "newInvoice" << "/invoices/new" << int(Qt::Key_Return);
        QTest::newRow("invoice card, Return") << "INV-0001" << "/invoices/i1" << int(Qt::Key_Return);
        QTest::newRow("quotation card, Enter") << "QT-0003" << "/quotations/q3" << int(Qt::Key_Enter);
        QTest::newRow("quotation card, Space") << "QT-0003" << "/quotations/q3" << int(Qt::Key_Space);
    }
    void tapsNavigate()
    {
        QFETCH(QString, target);
        QFETCH(QString, location);
        QFETCH(int, key);
        DashboardFixture f;
        f.serve();
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        // The two "new" targets map to the screen's buttons. Card targets start as null and are
        // found by their number below.
        QAbstractButton *button = target == "newQuotation" ? static_cast<QAbstractButton *>(s->newQuotation())
                                  : target == "newInvoice" ? static_cast<QAbstractButton *>(s->newInvoice())
                                                           : nullptr;
        for (ActivityCard *c : s->recentView()->findChildren<ActivityCard *>())
            if (c->item().number == target)
                button = c;
        QVERIFY(button);
        if (key) {
            // Focus is given with the Tab reason, as keyboard navigation would give it, before the
            // key is sent.
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key));
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Navigation may finish after the input event, hence the retrying comparison.
        QTRY_COMPARE(f.location(), location);
    }

    // Every Tab stop on Home (the navigation bar's too) shows that it has the focus, and nothing
    // that cannot show it takes a stop: in a narrow and a wide window.
    void everyTabStopShowsItsFocus_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("380x600") << QSize(380, 600);
        QTest::newRow("1366x850") << QSize(1366, 850);
    }
    void everyTabStopShowsItsFocus()
    {
        QFETCH(QSize, size);
        DashboardFixture f;
        f.serve();
        f.window.resize(size);
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        QTRY_COMPARE(s->statsView()->face(), AsyncView::Face::Data);
        // Focus indication is checked only on the active window, so it is activated explicitly.
        QApplication::setActiveWindow(&f.window);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // At least eight stops are required, so the check cannot pass vacuously on a screen with
        // almost no controls.
        QVERIFY(testsupport::tabStops(&f.window).size() >= 8);
        // Names each Tab stop that gives no visible sign of focus; the list must be empty.
        const QStringList unseen = testsupport::stopsWithoutVisibleFocus(&f.window);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
    }

    // Under a pushed screen the figures keep their values; leaving the area and coming back fetches
    // them again.
    void figuresAreFetchedAgainOnlyAfterLeavingTheArea()
    {
        DashboardFixture f;
        f.serve();
        DashboardScreen *s = f.open();
        QTRY_COMPARE(s->recentView()->face(), AsyncView::Face::Data);
        // Pushing /invoices/new covers the dashboard without leaving it, and pop() returns to it.
        f.router->push(QStringLiteral("/invoices/new"));
        QTRY_COMPARE(f.location(), QStringLiteral("/invoices/new"));
        f.router->pop();
        QTRY_COMPARE(f.location(), QStringLiteral("/dashboard"));
        // Gives any refetch set off by returning time to be requested before the counts are
        // checked.
        QTest::qWait(100);
        QCOMPARE(f.h.server.requests("GET", "/dashboard/stats").size(), 1);
        QCOMPARE(f.h.server.requests("GET", "/dashboard/recent").size(), 1);
        // Going to /clients leaves the dashboard area, and the two providers are disposed once
        // nothing uses them.
        f.router->go(QStringLiteral("/clients"));
        QTRY_VERIFY(!f.h.container.exists(dashboardStatsProvider));
        QTRY_VERIFY(!f.h.container.exists(dashboardRecentProvider));
        f.router->go(QStringLiteral("/dashboard"));
        // Returning to /dashboard recreates the providers, which fetch both sections again.
        QTRY_COMPARE(f.h.server.requests("GET", "/dashboard/stats").size(), 2);
        QTRY_COMPARE(f.h.server.requests("GET", "/dashboard/recent").size(), 2);
    }
};

QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"

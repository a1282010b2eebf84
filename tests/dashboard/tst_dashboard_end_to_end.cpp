// The dashboard against a real dorvelta-server with its demo business: the tiles show what the
// service's stored invoices and clients add up to, and the activity cards open the right records.

#include "app_shell/route_table.h"
#include "core/platform/platform_services.h"
#include "core/router/router.h"
#include "core/tour/tour_service.h"
#include "core/utils/currency_formatter.h"
#include "features/auth/presentation/auth_controller.h"
#include "core/widgets/async_view.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "support/live_server.h"

#include <QDate>
#include <QJsonArray>
#include <QStackedWidget>
#include <QTest>

namespace {

// Totals worked out from the live server's own records, all starting at zero.
struct Expected {
    double thisMonth = 0;
    double outstanding = 0;
    qint64 overdue = 0;
    qint64 clients = 0;
};

// The figures as the stored records give them: payments received this month, what is left to pay
// on unpaid and part-paid invoices, and the unpaid invoices due today or earlier.
Expected expectedFigures(const testsupport::LiveServer &server, const QString &token)
{
    // The figures come from the invoice and client endpoints, not the dashboard ones, so the check
    // does not depend on the code under test.
    Expected e;
    const QDate today = QDate::currentDate();
    // Each listed invoice is fetched again on its own to read status, total, amount paid, due date
    // and payments. The list holds at most 100 invoices.
    const QJsonArray invoices = server.call("GET", QStringLiteral("/invoices?limit=100"), {}, token).object().value("data").toArray();
    for (const QJsonValue &listed : invoices) {
        const QJsonObject inv =
            server.call("GET", QStringLiteral("/invoices/") + listed["id"].toString(), {}, token).object();
        const QString status = inv["status"].toString();
        if (status == QLatin1String("unpaid") || status == QLatin1String("partial"))
            e.outstanding += inv["total"].toDouble() - inv["amount_paid"].toDouble();
        // left(10) keeps the "YYYY-MM-DD" part of a timestamp so the ISO date parse succeeds.
        const QDate due = QDate::fromString(inv["due_date"].toString().left(10), Qt::ISODate);
        // Any status other than "paid" counts when the due date is today or earlier. A missing or
        // unparsable due date is skipped.
        if (status != QLatin1String("paid") && due.isValid() && due <= today)
            ++e.overdue;
        for (const QJsonValue &p : inv["payments"].toArray()) {
            const QDate paid = QDate::fromString(p["paid_at"].toString().left(10), Qt::ISODate);
            // A payment counts when its date falls in the current calendar month of the current
            // year.
            if (paid.year() == today.year() && paid.month() == today.month())
                e.thisMonth += p["amount"].toDouble();
        }
    }
    // The client count is the length of the first page of up to 100 clients.
    e.clients = server.call("GET", QStringLiteral("/clients?limit=100"), {}, token).object().value("data").toArray().size();
    return e;
}

} // namespace

class TestDashboardEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void tilesMatchTheStoredRecordsAndCardsOpenTheirRecords()
    {
        // The same platform setup the fixture does, done by hand because this test uses a live
        // server instead of the harness.
        platform::resetForTests();
        platform::registerPreferencesStore(platform::inMemoryPreferences());
        platform::preferencesStore().setValue(TourService::doneKey, true);
        testsupport::LiveServer server;
        // --seed-demo fills the server with the demo business. If startup fails, the server's
        // output becomes the failure message.
        QVERIFY2(server.start({QStringLiteral("--seed-demo")}), qPrintable(server.output()));
        testsupport::SignedInApp app(server);
        QVERIFY(app.logIn(QStringLiteral("demo@dorvelta.local")));

        QStackedWidget window;
        // A wide window, so the tiles lay out at full width.
        window.resize(1100, 900);
        Router router(appRoutes(), appShellRoute(), [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router.attach(&window);
        router.go(QStringLiteral("/dashboard"));
        window.show();
        auto *screen = window.findChild<DashboardScreen *>();
        QVERIFY(screen);
        // Both sections get up to ten seconds to load from a real server.
        QTRY_COMPARE_WITH_TIMEOUT(screen->statsView()->face(), AsyncView::Face::Data, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(screen->recentView()->face(), AsyncView::Face::Data, 10000);

        // Computed after the screen has loaded, from the same stored records the dashboard summed.
        const Expected e = expectedFigures(server, app.accessToken());
        // The demo business is not empty: the comparison below means something.
        QVERIFY(e.clients > 0);
        QVERIFY(e.outstanding > 0);
        // Both sides are rounded to cents before formatting, so tiny floating-point differences
        // from summing doubles do not change the text.
        QCOMPARE(screen->stats()->thisMonth()->value(), CurrencyFormatter::format(CurrencyFormatter::roundToCents(e.thisMonth)));
        QCOMPARE(screen->stats()->outstanding()->value(), CurrencyFormatter::format(CurrencyFormatter::roundToCents(e.outstanding)));
        QCOMPARE(screen->stats()->overdue()->value(), QString::number(e.overdue));
        QCOMPARE(screen->stats()->clients()->value(), QString::number(e.clients));
        // The banner greets the owner of the business the auth controller holds after login.
        QCOMPARE(screen->banner()->ownerText(), app.container.read(authControllerProvider).business->ownerName);

        // Each kind's first card opens that record's detail screen.
        const auto cards = screen->recentView()->findChildren<ActivityCard *>();
        QVERIFY(!cards.isEmpty());
        // Checks an invoice card first, then a quotation card.
        for (bool invoice : {true, false}) {
            ActivityCard *card = nullptr;
            // Picks the first card of the wanted kind in the order findChildren returns them.
            for (ActivityCard *c : cards)
                if (c->item().isInvoice == invoice) {
                    card = c;
                    break;
                }
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton);
            const QString kind = invoice ? QStringLiteral("/invoices/") : QStringLiteral("/quotations/");
            // Navigation may finish after the click returns, hence the retrying comparison.
            QTRY_COMPARE(router.location(), kind + card->item().id);
            // Fetching the record by the card's id and matching its number shows the card opened
            // the record it displays.
            const QJsonObject record = server.call("GET", kind + card->item().id, {}, app.accessToken()).object();
            QCOMPARE(record["number"].toString(), card->item().number);
            // Returns to the dashboard so the next kind's card can be clicked.
            router.pop();
            QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        }
        // Leaves no preferences store behind for later tests in the process.
        platform::resetForTests();
    }
};

QTEST_MAIN(TestDashboardEndToEnd)
#include "tst_dashboard_end_to_end.moc"

// The figures and recent-activity records, the repository's requests, and the small rules the
// dashboard shows them by (greeting, accent colours).

#include "core/constants/app_colors.h"
#include "core/network/app_exception.h"
#include "core/network/json_reader.h"
#include "dashboard/dashboard_fixture.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/dashboard/domain/dashboard_stats.h"
#include "support/await.h"

#include <QJsonDocument>
#include <QTest>

using namespace dashtest;

// Exercises the dashboard's data layer without a window: payload parsing, ordering of recent
// items, accent and greeting rules, and the repository's HTTP requests.
class TestDashboardData : public QObject {
    Q_OBJECT

private slots:
    // Every key with a value of the right type, the wrong type, absent and null.
    void statsPayload_data()
    {
        QTest::addColumn<QByteArray>("body");
        // When parses is false the row only checks that JsonTypeError is thrown, and the numeric
        // columns are ignored.
        QTest::addColumn<bool>("parses");
        QTest::addColumn<double>("thisMonth");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<qint64>("clients");
        QTest::addColumn<qint64>("overdue");

        QTest::newRow("all keys") << QByteArray(R"({"this_month":125000.5,"last_month":1,"outstanding_total":48000,"clients_count":12,"invoices_overdue_count":3})")
                                  << true << 125000.5 << 48000.0 << qint64(12) << qint64(3);
        // Absent keys default to zero instead of failing.
        QTest::newRow("empty object: all zero") << QByteArray("{}") << true << 0.0 << 0.0 << qint64(0) << qint64(0);
        QTest::newRow("nulls: all zero")
            << QByteArray(R"({"this_month":null,"last_month":null,"outstanding_total":null,"clients_count":null,"invoices_overdue_count":null})")
            << true << 0.0 << 0.0 << qint64(0) << qint64(0);
        // Only the missing key falls back to zero; the other keys still carry their values.
        QTest::newRow("no clients_count") << QByteArray(R"({"this_month":10,"outstanding_total":5,"invoices_overdue_count":1})")
                                          << true << 10.0 << 5.0 << qint64(0) << qint64(1);
        // A count written with a decimal point but no fraction is still accepted as a whole
        // number.
        QTest::newRow("whole number written as 12.0") << QByteArray(R"({"clients_count":12.0})") << true << 0.0 << 0.0 << qint64(12) << qint64(0);
        // last_month is type-checked but not shown, so a valid number leaves all four compared
        // columns at zero.
        QTest::newRow("last_month a number") << QByteArray(R"({"last_month":99.5})") << true << 0.0 << 0.0 << qint64(0) << qint64(0);

        // Zeros only fill the columns; for these rows the values are never compared.
        const auto wrong = [](const char *tag, const char *body) {
            QTest::newRow(tag) << QByteArray(body) << false << 0.0 << 0.0 << qint64(0) << qint64(0);
        };
        wrong("this_month text", R"({"this_month":"125000.50"})");
        wrong("this_month bool", R"({"this_month":true})");
        wrong("outstanding_total text", R"({"outstanding_total":"48000"})");
        wrong("outstanding_total object", R"({"outstanding_total":{"amount":1}})");
        wrong("clients_count text", R"({"clients_count":"12"})");
        // A count that is numeric but not whole is rejected, unlike the 12.0 row above.
        wrong("clients_count fractional", R"({"clients_count":2.5})");
        wrong("invoices_overdue_count fractional", R"({"invoices_overdue_count":0.1})");
        wrong("invoices_overdue_count list", R"({"invoices_overdue_count":[3]})");
        // last_month is still validated even though no figure uses it.
        wrong("last_month text", R"({"last_month":"90000"})");
        wrong("last_month bool", R"({"last_month":false})");
        wrong("not an object", R"([1,2])");
    }
    void statsPayload()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parses);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // A top-level array is passed on as an array value, not as an empty object, so fromJson
        // sees the wrong type and throws.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        if (!parses) {
            // Returns early so the field comparisons below run only for rows that parse.
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, DashboardStats::fromJson(value));
            return;
        }
        const DashboardStats s = DashboardStats::fromJson(value);
        // QTEST compares against the current row's column with that name.
        QTEST(s.thisMonth, "thisMonth");
        QTEST(s.outstandingTotal, "outstanding");
        QTEST(s.clientsCount, "clients");
        QTEST(s.invoicesOverdueCount, "overdue");
    }

    // Invoices first, then quotations, each in the order received; never sorted.
    void recentItemsKeepTheServicesOrder()
    {
        const RecentActivity a = RecentActivity::fromJson(someActivity());
        // recentItemsOf flattens the activity into invoices first, then quotations.
        const QList<RecentItem> items = recentItemsOf(a);
        QStringList numbers;
        for (const RecentItem &i : items)
            numbers << i.number;
        QCOMPARE(numbers, (QStringList{"INV-0002", "INV-0001", "QT-0003", "QT-0001", "QT-0002"}));
        // The location is built from the kind and the id: invoice i2 gives "/invoices/i2" and
        // quotation q3 gives "/quotations/q3".
        QCOMPARE(items.at(0).location(), QStringLiteral("/invoices/i2"));
        QCOMPARE(items.at(2).location(), QStringLiteral("/quotations/q3"));
        QCOMPARE(items.at(0).clientName, QStringLiteral("Kapoor Residence"));
        QCOMPARE(items.at(0).total, 5900.0);
        // Indexes 1 and 2 straddle the boundary: INV-0001 is the last invoice and QT-0003 the
        // first quotation.
        QVERIFY(items.at(1).isInvoice && !items.at(2).isInvoice);
    }

    void recentShapes()
    {
        // Missing lists and empty lists both give empty activity.
        QVERIFY(RecentActivity::fromJson(QJsonObject{}).isEmpty());
        QVERIFY(RecentActivity::fromJson(recentJson({}, {})).isEmpty());
        // A list of the wrong type or a broken record fails rather than showing half the activity.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, RecentActivity::fromJson(QJsonObject{{"invoices", "none"}}));
        // One invoice whose "number" is a JSON number instead of a string makes the whole payload
        // fail.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 RecentActivity::fromJson(recentJson(QJsonArray{QJsonObject{{"number", 5}}}, {})));
    }

    void accent_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("accent");
        // Matching is exact: accepted and paid share the success colour, and rejected and unpaid
        // share the danger colour.
        QTest::newRow("accepted") << "accepted" << AppColors::success;
        QTest::newRow("paid") << "paid" << AppColors::success;
        QTest::newRow("rejected") << "rejected" << AppColors::danger;
        QTest::newRow("unpaid") << "unpaid" << AppColors::danger;
        QTest::newRow("sent") << "sent" << AppColors::brand;
        // partial and draft use literal colours instead of named AppColors.
        QTest::newRow("partial") << "partial" << QColor(0xB0, 0x6A, 0x00);
        QTest::newRow("draft") << "draft" << QColor(0x8A, 0x90, 0xA6);
        // A case difference ("Paid") does not match and falls through to the muted colour.
        QTest::newRow("exact text only") << "Paid" << AppColors::muted;
    }
    void accent()
    {
        QFETCH(QString, status);
        QTEST(activityAccent(status), "accent");
    }

    void greeting_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        // The boundaries are 12:00 and 17:00. Times before noon are morning, 12:00 to 16:59 is
        // afternoon, and 17:00 onward is evening.
        QTest::newRow("00:00") << QTime(0, 0) << "Good morning";
        QTest::newRow("11:59") << QTime(11, 59) << "Good morning";
        QTest::newRow("12:00") << QTime(12, 0) << "Good afternoon";
        QTest::newRow("16:59") << QTime(16, 59) << "Good afternoon";
        QTest::newRow("17:00") << QTime(17, 0) << "Good evening";
        QTest::newRow("23:59") << QTime(23, 59) << "Good evening";
    }
    void greeting()
    {
        QFETCH(QTime, time);
        QTEST(greetingFor(time), "greeting");
    }

    void repositoryRequests()
    {
        // A bare harness with no window or router, since only the repository is under test.
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/dashboard/stats", testsupport::Reply::json(200, statsJson()));
        h.server.on("GET", "/dashboard/recent", testsupport::Reply::json(200, someActivity()));
        // Reads the repository from the harness container, so it talks to the scripted server.
        auto repo = h.container.read(dashboardRepositoryProvider);
        const DashboardStats s = testsupport::await(repo->stats());
        QCOMPARE(s.clientsCount, 12);
        const RecentActivity a = testsupport::await(repo->recent());
        QCOMPARE(a.invoices.size(), 2);
        QCOMPARE(a.quotations.size(), 3);
        // The server records every request it receives; exactly one GET to /dashboard/recent is
        // expected.
        const auto recent = h.server.requests("GET", "/dashboard/recent");
        QCOMPARE(recent.size(), 1);
        // The repository asks for the five most recent records of each kind.
        QCOMPARE(recent.first().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("5"));
        // The bearer token is the access token the harness sign-in installs.
        QCOMPARE(recent.first().header("Authorization").value_or(""), QByteArray("Bearer access-1"));
    }

    void repositoryFailures()
    {
        testsupport::ServiceHarness h;
        h.signIn();
        // Stats gets a JSON error body with a message, and recent gets an HTML 502 with no usable
        // body.
        h.server.on("GET", "/dashboard/stats", testsupport::Reply::error(500, "Figures are unavailable"));
        h.server.on("GET", "/dashboard/recent", testsupport::Reply::html(502));
        auto repo = h.container.read(dashboardRepositoryProvider);
        try {
            testsupport::await(repo->stats());
            // Reached only if the await returns normally instead of throwing.
            QFAIL("no failure");
        } catch (const AppException &e) {
            // The server's message is carried through to the exception unchanged.
            QCOMPARE(e.message, QStringLiteral("Figures are unavailable"));
        }
        // A non-JSON error body still surfaces as an AppException.
        QVERIFY_THROWS_EXCEPTION(AppException, testsupport::await(repo->recent()));
    }
};

QTEST_MAIN(TestDashboardData)
#include "tst_dashboard_data.moc"

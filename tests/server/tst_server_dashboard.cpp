// Dashboard figures on a fixed calendar: today is 15 March 2024.

#include "server_test_kit.h"

#include "storage/database.h"
#include "storage/migrations.h"

#include <QRegularExpression>
#include <QTest>

using namespace testkit;

// Tests the dashboard endpoints against one server whose clock stands at 15 March 2024. Qt runs
// the private slots in declaration order, and they all share m_server, m_account and m_client, so
// each slot sees the invoices, clients and clock left by the ones before it. emptyBusiness must
// run before figures, and the last slot relies on every business created here having invoices.
class TestServerDashboard : public QObject
{
    Q_OBJECT

private:
    // One server for the whole class, started in initTestCase; figures and recentActivity move its
    // clock.
    TestServer m_server;
    // Replaced by a fresh logIn after each clock jump, so later slots use a token taken on the
    // current clock.
    Account m_account;
    // The id of the one client created in initTestCase.
    QString m_client;

    // Creates a one-line invoice for m_client, optionally sends it, and returns its id either way;
    // an invoice that is not sent stays a draft.
    QString invoice(double price, const QString &dueDate, bool send)
    {
        QJsonObject extra;
        // An empty dueDate leaves due_date out of the request altogether, which gives an invoice
        // with no due date.
        if (!dueDate.isEmpty())
            extra.insert(QStringLiteral("due_date"), dueDate);
        const QString id = m_server.createDocument(m_account, QStringLiteral("invoices"), m_client,
                                                   {line(QStringLiteral("Work"), 1, price)}, extra)
                               .value(QStringLiteral("id")).toString();
        // The send reply is not checked here, unlike in the later slots.
        if (send)
            m_server.post(QStringLiteral("/api/invoices/%1/send").arg(id), m_account.accessToken);
        return id;
    }
    // Records a payment on an invoice. account defaults to m_account, so slots working on other
    // businesses pass their own.
    void pay(const QString &id, double amount, const QString &date, const Account *account = nullptr)
    {
        const Reply reply = m_server.post(QStringLiteral("/api/invoices/%1/payments").arg(id),
                                          {{QStringLiteral("amount"), amount}, {QStringLiteral("paid_at"), date}},
                                          (account ? *account : m_account).accessToken);
        // A failing QVERIFY2 inside a helper returns only from the helper: the slot is marked
        // failed but carries on.
        QVERIFY2(reply.status == 201, reply.body.constData());
    }

private slots:
    // Runs once before the slots; the date check pins every month boundary the later slots count
    // on.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QCOMPARE(m_server.today(), QDate(2024, 3, 15));
        m_account = m_server.signUp(QStringLiteral("dashboard@example.in"));
        // This first client is why emptyBusiness expects a client count of 1.
        m_client = m_server.createClient(m_account, QStringLiteral("Bluewave Technologies"));
    }

    void emptyBusiness()
    {
        const Reply reply = m_server.get(QStringLiteral("/api/dashboard/stats"), m_account.accessToken);
        QCOMPARE(reply.status, 200);
        const QJsonObject stats = reply.json();
        // Even with no invoices, each figure must be a JSON number rather than null or missing.
        for (const char *key : {"this_month", "last_month", "outstanding_total", "clients_count", "invoices_overdue_count"})
            QVERIFY2(stats.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(stats.value(QStringLiteral("clients_count")).toInt(), 1);
        QCOMPARE(stats.value(QStringLiteral("this_month")).toDouble(), 0.0);
    }

    void figures()
    {
        // Created and deleted at once, because a deleted client must not be counted. That leaves
        // Bluewave and Second, hence the 2 below.
        const QString removed = m_server.createClient(m_account, QStringLiteral("Gone"));
        m_server.del(QStringLiteral("/api/clients/") + removed, m_account.accessToken);
        m_server.createClient(m_account, QStringLiteral("Second"));

        const QString paid = invoice(1000, QStringLiteral("2024-03-01"), true);
        // 2024 is a leap year, so 29 February is the last day of the previous month.
        pay(paid, 400, QStringLiteral("2024-02-29")); // last month
        pay(paid, 600, QStringLiteral("2024-03-01")); // this month; now paid, never overdue
        const QString partial = invoice(500.5, QStringLiteral("2024-03-14"), true);
        pay(partial, 100.25, QStringLiteral("2024-03-15"));
        invoice(200, QStringLiteral("2024-03-15"), true);      // due today: overdue from the start of the day
        invoice(300, QStringLiteral("2024-03-16"), true);      // due tomorrow
        invoice(50, {}, true);                                 // no due date
        invoice(9999, QStringLiteral("2024-01-01"), false);    // a draft is not outstanding, but overdue as the lists show it
        // Fully paid on 31 January, so it adds to neither month's takings nor to outstanding.
        pay(invoice(80, {}, true), 80, QStringLiteral("2024-01-31")); // two months ago

        const QJsonObject stats = m_server.get(QStringLiteral("/api/dashboard/stats"), m_account.accessToken).json();
        // The payments dated in March are 600 on the 1st and 100.25 on the 15th, which gives
        // 700.25.
        QCOMPARE(stats.value(QStringLiteral("this_month")).toDouble(), 600 + 100.25);
        QCOMPARE(stats.value(QStringLiteral("last_month")).toDouble(), 400.0);
        // The partial invoice leaves 400.25; adding the sent 200, 300 and 50 gives 950.25. The
        // paid invoices and the 9999 draft add nothing.
        QCOMPARE(stats.value(QStringLiteral("outstanding_total")).toDouble(), (500.5 - 100.25) + 200 + 300 + 50);
        QCOMPARE(stats.value(QStringLiteral("clients_count")).toInt(), 2);
        // Three are overdue: the partial one due on the 14th, the 200 due today and the draft due
        // 1 January. The 300 due tomorrow and the one with no due date are not.
        QCOMPARE(stats.value(QStringLiteral("invoices_overdue_count")).toInt(), 3);

        // Next month: March's takings become last month's.
        m_server.advance(20 * 86400);
        // The clock now stands 20 days on, at 4 April, and a fresh token is taken on it.
        m_account = m_server.logIn(m_account.email);
        const QJsonObject april = m_server.get(QStringLiteral("/api/dashboard/stats"), m_account.accessToken).json();
        QCOMPARE(april.value(QStringLiteral("this_month")).toDouble(), 0.0);
        QCOMPARE(april.value(QStringLiteral("last_month")).toDouble(), 600 + 100.25);
        // On 4 April the 300 invoice due 16 March is overdue too, which makes 4.
        QCOMPARE(april.value(QStringLiteral("invoices_overdue_count")).toInt(), 4);
        // Moving the clock back restores 15 March for the slots that follow.
        m_server.advance(-20 * 86400);
        m_account = m_server.logIn(m_account.email);
    }

    // The test keeps its own sums as integer paise and checks that the server's figures for 80
    // invoices with awkward amounts match them exactly.
    void sumsAreExactOverManyOddAmounts()
    {
        // A business of its own, so that only these amounts are summed.
        const Account account = m_server.signUp(QStringLiteral("odd-amounts@example.in"));
        const QString client = m_server.createClient(account, QStringLiteral("Odd Amounts Ltd"));
        qint64 outstandingPaise = 0;
        qint64 paidPaise = 0;
        // A fixed seed, so every run produces the same invoices.
        quint32 seed = 20240315;
        // A linear congruential step. The multiply and add wrap modulo 2^32 in quint32, so the
        // sequence is the same on every platform.
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 80; ++i) {
            // Prices with one or two decimals and odd tax rates: the stored totals are whole
            // paise, but adding them as doubles drifts after a few dozen.
            const double price = double(next() % 10000000) / 100 + 0.01;
            // The Work price runs from 0.01 to 100000.00 in whole paise, and the quantity from 1
            // to 7.
            const double quantity = 1 + next() % 7;
            // The Parts price runs from 0.07 to 9999.97.
            const QJsonArray items{line(QStringLiteral("Work"), quantity, price, 18),
                                   line(QStringLiteral("Parts"), 1, double(next() % 100000) / 10 + 0.07, 5)};
            const QJsonObject created = m_server.createDocument(account, QStringLiteral("invoices"), client, items);
            const QString id = created.value(QStringLiteral("id")).toString();
            QVERIFY(!id.isEmpty());
            QCOMPARE(m_server.post(QStringLiteral("/api/invoices/%1/send").arg(id), account.accessToken).status, 200);
            // The server's total is turned back into integer paise, the unit in which all expected
            // sums are kept.
            const qint64 totalPaise = qRound64(created.value(QStringLiteral("total")).toDouble() * 100);
            // Every third invoice (i = 0, 3, …, 78) gets a payment of 1 to totalPaise - 1 paise,
            // so it stays partial and never becomes paid.
            const qint64 payment = i % 3 == 0 ? 1 + qint64(next() % quint32(totalPaise - 1)) : 0;
            if (payment > 0) {
                // Every payment is dated 10 March, within this month, so this_month must equal
                // paidPaise.
                const Reply paid = m_server.post(QStringLiteral("/api/invoices/%1/payments").arg(id),
                                                 {{QStringLiteral("amount"), double(payment) / 100},
                                                  {QStringLiteral("paid_at"), QStringLiteral("2024-03-10")}},
                                                 account.accessToken);
                QVERIFY2(paid.status == 201, paid.body.constData());
            }
            // An unpaid invoice adds its whole total; a partial one adds what is left after the
            // payment.
            outstandingPaise += totalPaise - payment;
            paidPaise += payment;
        }

        const Reply reply = m_server.get(QStringLiteral("/api/dashboard/stats"), account.accessToken);
        QCOMPARE(reply.status, 200);
        // The body's own digits: no long float tails.
        static const QRegularExpression longTail(QStringLiteral(R"re("(this_month|outstanding_total)":-?\d+\.\d{3,})re"));
        // The pattern matches either figure written in the raw body with three or more decimals. A
        // value like 123.450000001 therefore fails here even though it would round to the right
        // paise.
        QVERIFY2(!longTail.match(QString::fromUtf8(reply.body)).hasMatch(), reply.body.constData());
        const QJsonObject stats = reply.json();
        // The rounded paise are checked first and then the exact double, so a drift smaller than
        // half a paisa is also caught.
        QCOMPARE(qRound64(stats.value(QStringLiteral("outstanding_total")).toDouble() * 100), outstandingPaise);
        QCOMPARE(stats.value(QStringLiteral("outstanding_total")).toDouble(), double(outstandingPaise) / 100);
        QCOMPARE(stats.value(QStringLiteral("this_month")).toDouble(), double(paidPaise) / 100);

        // And the same against the stored rows themselves.
        const auto stored = m_server.db().selectOne(
            QStringLiteral("SELECT SUM(CAST(ROUND((total - amount_paid) * 100) AS INTEGER)) AS paise FROM invoices "
                           "WHERE business_id = ? AND status IN ('unpaid', 'partial')"),
            {account.businessId});
        // The stored rows are summed in paise row by row over unpaid and partial invoices, the
        // same rule the test applied.
        QCOMPARE(stored->integer(QStringLiteral("paise")), outstandingPaise);
    }

    // The figures are read once and then kept up as payments and clients are written: after
    // every write they equal what the stored rows add up to.
    void figuresKeptUpByWritesMatchTheStoredRows()
    {
        // The slot uses its own business, so only its own rows are summed against.
        const Account account = m_server.signUp(QStringLiteral("kept-figures@example.in"));
        const QString client = m_server.createClient(account, QStringLiteral("Kept Figures Ltd"));
        QStringList invoices;
        // Four sent invoices of 10000 each. The ten payments below come to 168.40 in all, so none
        // of these invoices ever becomes paid.
        for (int i = 0; i < 4; ++i) {
            const QString id = m_server.createDocument(account, QStringLiteral("invoices"), client,
                                                       {line(QStringLiteral("Work"), 1, 10000)})
                                   .value(QStringLiteral("id")).toString();
            QCOMPARE(m_server.post(QStringLiteral("/api/invoices/%1/send").arg(id), account.accessToken).status, 200);
            invoices.append(id);
        }
        // Sums payments in paise over the half-open range from..to; ISO dates compare correctly as
        // text.
        const auto stored = [&](const QString &from, const QString &to) {
            return m_server.db()
                .selectOne(QStringLiteral("SELECT COALESCE(SUM(CAST(ROUND(amount * 100) AS INTEGER)), 0) AS paise FROM payments "
                                          "WHERE business_id = ? AND paid_at >= ? AND paid_at < ?"),
                           {account.businessId, from, to})
                ->integer(QStringLiteral("paise"));
        };
        // Compares every dashboard figure with the sums the stored rows give at that moment;
        // clients is the expected client count.
        const auto check = [&](int clients) {
            const QJsonObject stats = m_server.get(QStringLiteral("/api/dashboard/stats"), account.accessToken).json();
            QCOMPARE(qRound64(stats.value(QStringLiteral("this_month")).toDouble() * 100),
                     stored(QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01")));
            QCOMPARE(qRound64(stats.value(QStringLiteral("last_month")).toDouble() * 100),
                     stored(QStringLiteral("2024-02-01"), QStringLiteral("2024-03-01")));
            QCOMPARE(stats.value(QStringLiteral("clients_count")).toInt(), clients);
            // An invoice with no due date gives a NULL comparison and falls to ELSE 0. Drafts due
            // on or before today count as overdue, as in figures.
            const auto open = m_server.db().selectOne(
                QStringLiteral("SELECT COALESCE(SUM(CASE WHEN status IN ('unpaid', 'partial') THEN CAST(ROUND(total * 100) AS INTEGER) "
                               "- CAST(ROUND(amount_paid * 100) AS INTEGER) ELSE 0 END), 0) AS owed, "
                               "COALESCE(SUM(CASE WHEN status <> 'paid' AND due_date <= '2024-03-15' THEN 1 ELSE 0 END), 0) AS overdue "
                               "FROM invoices WHERE business_id = ?"),
                {account.businessId});
            QCOMPARE(qRound64(stats.value(QStringLiteral("outstanding_total")).toDouble() * 100), open->integer(QStringLiteral("owed")));
            QCOMPARE(stats.value(QStringLiteral("invoices_overdue_count")).toInt(), open->integer(QStringLiteral("overdue")));
        };
        // Starts at 1 for the client created above.
        int clients = 1;
        // The clients' search index is loaded too, so that the count is taken from it.
        QCOMPARE(m_server.get(QStringLiteral("/api/clients?search=kept"), account.accessToken).status, 200);
        check(clients);
        // The five dates cycle: two in March, two in February, and one in January, which lands in
        // neither month.
        const QStringList dates = {QStringLiteral("2024-03-15"), QStringLiteral("2024-02-10"), QStringLiteral("2024-01-05"),
                                   QStringLiteral("2024-03-01"), QStringLiteral("2024-02-29")};
        for (int i = 0; i < 10; ++i) {
            // Amounts run from 12.34 to 21.34, and each invoice is paid in turn.
            pay(invoices.at(i % invoices.size()), 12.34 + i, dates.at(i % dates.size()), &account);
            check(clients);
            // For i = 1, 5 and 9 the draft is due 10 February, 15 March and 29 February. Each is
            // overdue until the edit moves its due date to 1 April.
            if (i % 4 == 1) {
                // A draft edited: its due day and total move, so does what it adds to the figures.
                const QString draft = m_server.createDocument(account, QStringLiteral("invoices"), client,
                                                              {line(QStringLiteral("Draft"), 1, 10 + i)},
                                                              {{QStringLiteral("due_date"), dates.at(i % dates.size())}})
                                          .value(QStringLiteral("id")).toString();
                check(clients);
                // Sets the quantity to 2 at 99.99, so the draft's total changes along with its due
                // day.
                const Reply edited = m_server.put(QStringLiteral("/api/invoices/") + draft,
                                                  {{QStringLiteral("client_id"), client},
                                                   {QStringLiteral("due_date"), QStringLiteral("2024-04-01")},
                                                   {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Draft"), 2, 99.99)}}},
                                                  account.accessToken);
                QVERIFY2(edited.status == 200, edited.body.constData());
                check(clients);
                // Sending turns the draft into an unpaid invoice, which now adds 199.98 to
                // outstanding.
                QCOMPARE(m_server.post(QStringLiteral("/api/invoices/%1/send").arg(draft), account.accessToken).status, 200);
                check(clients);
            }
            if (i % 3 == 0) {
                // A client is added at i = 0, 3, 6 and 9, ending at 5 clients.
                m_server.createClient(account, QStringLiteral("Extra %1").arg(i));
                check(++clients);
            }
        }
    }

    // Checks that the recent list is ordered newest first and respects its limit, on the shared
    // account.
    void recentActivity()
    {
        // Quotations totalling 10, 11 and 12, created in that order.
        for (int i = 0; i < 3; ++i)
            m_server.createDocument(m_account, QStringLiteral("quotations"), m_client, {line(QStringLiteral("Q"), 1, 10 + i)});
        // Sixty seconds on, so the next invoice is strictly newer than every earlier document; the
        // date stays 15 March.
        m_server.advance(60);
        const QString latest = invoice(1, {}, false);
        const Reply reply = m_server.get(QStringLiteral("/api/dashboard/recent?limit=2"), m_account.accessToken);
        QCOMPARE(reply.status, 200);
        const QJsonArray invoices = reply.json().value(QStringLiteral("invoices")).toArray();
        const QJsonArray quotations = reply.json().value(QStringLiteral("quotations")).toArray();
        QCOMPARE(invoices.size(), 2);
        QCOMPARE(quotations.size(), 2);
        QCOMPARE(invoices.first().toObject().value(QStringLiteral("id")).toString(), latest);
        // 12 is the last of the three quotations, so quotations are also listed newest first.
        QCOMPARE(quotations.first().toObject().value(QStringLiteral("total")).toDouble(), 12.0);
        QVERIFY(invoices.first().toObject().value(QStringLiteral("client")).isObject());
        // m_account holds 8 invoices by now (7 from figures plus this one), yet the call without a
        // limit returns 5.
        QCOMPARE(m_server.get(QStringLiteral("/api/dashboard/recent"), m_account.accessToken).json()
                     .value(QStringLiteral("invoices")).toArray().size(), 5);
    }

    // Last: a database written before the documents were counted and the months' takings kept
    // gets both from its rows when it is brought up to date, and the figures stay the same.
    void anOlderDatabaseGetsItsCountsAndTakingsWhenBroughtUpToDate()
    {
        // The figures before the rebuild. last_month is nonzero because of the 400 paid on 29
        // February.
        const QJsonObject before = m_server.get(QStringLiteral("/api/dashboard/stats"), m_account.accessToken).json();
        QVERIFY(before.value(QStringLiteral("last_month")).toDouble() > 0);
        // A second Database handle, filled by openOther, through which the schema is stripped
        // back.
        dorvelta::server::Database other;
        QString error;
        QVERIFY2(m_server.openOther(other, &error), qPrintable(error));
        // As the previous version left it.
        other.execScript({QStringLiteral("DROP TABLE payment_months"), QStringLiteral("DROP TABLE idempotency_keys"),
                          QStringLiteral("DROP INDEX invoices_unpaid_due"), QStringLiteral("DROP INDEX access_tokens_expiry"),
                          QStringLiteral("DROP INDEX refresh_tokens_expiry"),
                          QStringLiteral("ALTER TABLE businesses DROP COLUMN quote_count"),
                          QStringLiteral("ALTER TABLE businesses DROP COLUMN invoice_count"),
                          QStringLiteral("DROP TABLE invoice_figures")});
        // On Postgres the figures are kept by one function, dropped with CASCADE; otherwise they
        // are kept by three triggers, dropped one by one.
        if (other.engine() == dorvelta::server::SqlEngine::Postgres)
            other.execScript({QStringLiteral("DROP FUNCTION dorvelta_invoice_figures() CASCADE")});
        else
            other.execScript({QStringLiteral("DROP TRIGGER invoices_figures_insert"),
                              QStringLiteral("DROP TRIGGER invoices_figures_delete"),
                              QStringLiteral("DROP TRIGGER invoices_figures_update")});
        // Nor had it the GST columns of a later step.
        QStringList gstColumns{QStringLiteral("DROP TABLE document_counters"),
                               QStringLiteral("ALTER TABLE clients DROP COLUMN state_code"),
                               QStringLiteral("ALTER TABLE line_items DROP COLUMN hsn_sac")};
        for (const char *column : {"gst_registration", "state_code", "hsn_digits", "lut_reference"})
            gstColumns.append(QStringLiteral("ALTER TABLE businesses DROP COLUMN %1").arg(QLatin1String(column)));
        for (const char *table : {"quotations", "invoices"}) {
            for (const char *column : {"gst_registration", "place_of_supply", "supply_type", "reverse_charge"})
                gstColumns.append(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
        }
        // Nor the list indexes of the step after that.
        gstColumns.append(testkit::dropListIndexes());
        other.execScript(gstColumns);
        // Marking the database as version 4 makes migrate run every later step again.
        other.setSchemaVersion(4);
        QVERIFY2(dorvelta::server::migrate(other, &error), qPrintable(error));

        // A business with no invoices also counts as a mismatch. The result is 0 only if every
        // business has invoices and both of its counts match.
        const auto mismatches = other.selectOne(QStringLiteral(
            "SELECT COUNT(*) AS n FROM businesses b WHERE "
            "b.invoice_count <> (SELECT COUNT(*) FROM invoices i WHERE i.business_id = b.id) OR "
            "b.quote_count <> (SELECT COUNT(*) FROM quotations q WHERE q.business_id = b.id) OR "
            "(SELECT COUNT(*) FROM invoices i WHERE i.business_id = b.id) = 0"));
        // Every business of this suite has invoices, and each count is right.
        QCOMPARE(mismatches->integer(QStringLiteral("n")), 0);
        // Groups payments by business and YYYY-MM month. A missing payment_months row comes
        // through the LEFT JOIN as NULL and counts as a mismatch.
        const auto months = other.selectOne(QStringLiteral(
            "SELECT COUNT(*) AS n FROM (SELECT business_id, substr(paid_at, 1, 7) AS month, "
            "SUM(CAST(ROUND(amount * 100) AS INTEGER)) AS paise FROM payments GROUP BY business_id, substr(paid_at, 1, 7)) p "
            "LEFT JOIN payment_months m ON m.business_id = p.business_id AND m.month = p.month "
            "WHERE m.paise IS NULL OR m.paise <> p.paise"));
        QCOMPARE(months->integer(QStringLiteral("n")), 0);
        // Groups invoices by business and due date, with a missing due date mapped to an empty
        // string so it can still join. A missing invoice_figures row becomes -1, which no real sum
        // or count equals.
        const auto figures = other.selectOne(QStringLiteral(
            "SELECT COUNT(*) AS n FROM (SELECT business_id, COALESCE(due_date, '') AS due, "
            "SUM(CASE WHEN status IN ('unpaid', 'partial') THEN CAST(ROUND(total * 100) AS INTEGER) "
            "- CAST(ROUND(amount_paid * 100) AS INTEGER) ELSE 0 END) AS owed, "
            "SUM(CASE WHEN status <> 'paid' THEN 1 ELSE 0 END) AS open FROM invoices "
            "GROUP BY business_id, COALESCE(due_date, '')) i "
            "LEFT JOIN invoice_figures f ON f.business_id = i.business_id AND f.due_date = i.due "
            "WHERE COALESCE(f.outstanding, -1) <> i.owed OR COALESCE(f.open_count, -1) <> i.open"));
        QCOMPARE(figures->integer(QStringLiteral("n")), 0);
        other.close();
        // A write drops the kept figures; the new ones read the rebuilt rows.
        m_server.createClient(m_account, QStringLiteral("After The Upgrade"));
        // The values are compared as JSON values, so both their type and their value must match.
        const QJsonObject after = m_server.get(QStringLiteral("/api/dashboard/stats"), m_account.accessToken).json();
        QCOMPARE(after.value(QStringLiteral("this_month")), before.value(QStringLiteral("this_month")));
        QCOMPARE(after.value(QStringLiteral("last_month")), before.value(QStringLiteral("last_month")));
    }
};

// Builds a main with no GUI application object; it runs the slots above in declaration order.
QTEST_GUILESS_MAIN(TestServerDashboard)
#include "tst_server_dashboard.moc"

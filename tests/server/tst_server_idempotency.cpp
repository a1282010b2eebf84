// Requests sent more than once: a POST with an Idempotency-Key does its work once, and every
// repeat of it gets the first answer back; the same key with another request, or a key that is
// not acceptable, is refused; keys belong to one business; a refused request is not kept.

#include "server_test_kit.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>

using namespace testkit;

// Slots run in the order they are declared, after initTestCase, and all share one server, account
// and client. Records from earlier slots stay behind, so each slot measures counts before it acts
// instead of assuming any totals.
class TestServerIdempotency : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and used by every helper and slot, so every record made here
    // lives on the same server.
    TestServer m_server;
    // Its token is sent with every request unless a helper is given another account.
    Account m_account;
    // Id of the client made in initTestCase; invoiceBody and sentInvoice both name it, so they are
    // usable only after setup has passed.
    QString m_client;

    QString token() const { return m_account.accessToken; }
    // Sends compact JSON as a POST with the given Idempotency-Key header. A non-null account swaps
    // in that account's token, which lets keysBelongToOneBusiness send the same key as a second
    // business; null falls back to m_account.
    Reply keyed(const QString &path, const QJsonObject &body, const QByteArray &key, const Account *account = nullptr)
    {
        return m_server.request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                (account ? *account : m_account).accessToken, "application/json",
                                {{QByteArray("Idempotency-Key"), key}});
    }
    // A fresh UUID on every call, so no slot picks up a key that an earlier slot has already
    // stored on the shared server.
    static QByteArray newKey() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }
    // Counts only the records in the data array of one list response asked for with limit=100.
    int count(const QString &path, const Account *account = nullptr)
    {
        const Reply list = m_server.get(path + QStringLiteral("?limit=100"), (account ? *account : m_account).accessToken);
        return int(list.json().value(QStringLiteral("data")).toArray().size());
    }
    // One-line invoice for m_client; the quotation row of the data-driven test posts this same
    // body.
    QJsonObject invoiceBody() const
    {
        return {{QStringLiteral("client_id"), m_client},
                {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Wiring"), 2, 450, 18)}}};
    }
    // Creates an invoice and sends it so that payments can be posted against it. A failed send is
    // only logged, and the id is returned either way.
    QString sentInvoice()
    {
        const QString id = m_server.createDocument(m_account, QStringLiteral("invoices"), m_client,
                                                   {line(QStringLiteral("Survey"), 1, 1000)})
                               .value(QStringLiteral("id"))
                               .toString();
        const Reply sent = m_server.post(QStringLiteral("/api/invoices/%1/send").arg(id), token());
        if (sent.status != 200)
            qWarning() << "sending failed" << sent.status << sent.body;
        return id;
    }

private slots:
    // Setup must succeed before any slot runs, and the empty-id check stops the run before
    // anything builds a body that names an empty client.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("repeats@example.in"));
        m_client = m_server.createClient(m_account, QStringLiteral("Mehta Textiles"));
        QVERIFY(!m_client.isEmpty());
    }

    // The first column is where to POST and the second is which list to count; in every row here
    // the two are the same path.
    void aRepeatDoesNothingAndGetsTheFirstAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        QTest::newRow("invoice") << QStringLiteral("/api/invoices") << QStringLiteral("/api/invoices");
        QTest::newRow("quotation") << QStringLiteral("/api/quotations") << QStringLiteral("/api/quotations");
        QTest::newRow("client") << QStringLiteral("/api/clients") << QStringLiteral("/api/clients");
        QTest::newRow("service") << QStringLiteral("/api/services") << QStringLiteral("/api/services");
        QTest::newRow("tax rate") << QStringLiteral("/api/tax-rates") << QStringLiteral("/api/tax-rates");
    }
    void aRepeatDoesNothingAndGetsTheFirstAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QString, list);
        // Each row keeps the invoice body unless its path matches a branch below. For example,
        // "/api/quotations" ends in none of clients, services or tax-rates, so quotations are
        // posted with the invoice body.
        QJsonObject body = invoiceBody();
        if (path.endsWith(QLatin1String("clients")))
            body = {{QStringLiteral("name"), QStringLiteral("Once Only Traders")}};
        else if (path.endsWith(QLatin1String("services")))
            body = {{QStringLiteral("name"), QStringLiteral("Once only service")}, {QStringLiteral("rate"), 500}, {QStringLiteral("tax_rate"), 18}};
        else if (path.endsWith(QLatin1String("tax-rates")))
            body = {{QStringLiteral("name"), QStringLiteral("Once")}, {QStringLiteral("rate"), 5}};
        // Counting first makes the check relative, so records left by earlier rows or slots do not
        // matter.
        const int before = count(list);
        const QByteArray key = newKey();
        const Reply first = keyed(path, body, key);
        // Either status is accepted here; the repeats must then match whichever one came back.
        QVERIFY2(first.status == 201 || first.status == 200, first.body.constData());
        // Only replays carry the header, so the first, real action must not.
        QVERIFY(first.header("Idempotent-Replayed").isEmpty());
        // Three repeats must each match the first reply's status and exact body bytes, and must be
        // marked as replayed.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const Reply again = keyed(path, body, key);
            QCOMPARE(again.status, first.status);
            QCOMPARE(again.body, first.body);
            QCOMPARE(again.header("Idempotent-Replayed"), QByteArray("true"));
        }
        // For example, with before = 4, one real request and three replays leave 5 records.
        QCOMPARE(count(list), before + 1);
        // Another key is another action.
        QCOMPARE(keyed(path, body, newKey()).status, first.status);
        // The earlier key still counts only once, so the total is before + 2.
        QCOMPARE(count(list), before + 2);
    }

    // A replay must hand back the same document number rather than take a new one. A new key takes
    // the very next number, which is checked on the last four characters read as an integer: a
    // first number ending in 0041 means the next must end in 0042.
    void numbersAreNotUsedUpByRepeats()
    {
        const QByteArray key = newKey();
        const QString number = keyed(QStringLiteral("/api/invoices"), invoiceBody(), key).json().value(QStringLiteral("number")).toString();
        QCOMPARE(keyed(QStringLiteral("/api/invoices"), invoiceBody(), key).json().value(QStringLiteral("number")).toString(), number);
        const QString next = keyed(QStringLiteral("/api/invoices"), invoiceBody(), newKey()).json().value(QStringLiteral("number")).toString();
        QCOMPARE(next.right(4).toInt(), number.right(4).toInt() + 1);
    }

    // The same payment of 100 is posted three times under one key, and each try answers 201
    // because replays repeat the first status. The invoice must then show 100 paid and a single
    // payment, not 300 and three.
    void aPaymentSentThreeTimesIsRecordedOnce()
    {
        const QString id = sentInvoice();
        const QString path = QStringLiteral("/api/invoices/%1/payments").arg(id);
        const QJsonObject payment{{QStringLiteral("amount"), 100}, {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}};
        const QByteArray key = newKey();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(keyed(path, payment, key).status, 201);
        const QJsonObject invoice = m_server.get(QStringLiteral("/api/invoices/") + id, token()).json();
        QCOMPARE(invoice.value(QStringLiteral("amount_paid")).toDouble(), 100.0);
        QCOMPARE(invoice.value(QStringLiteral("payments")).toArray().size(), 1);
    }

    // The count is taken after the key's first use, so the two refused requests that follow must
    // leave it unchanged.
    void theSameKeyWithAnotherRequestIsRefused()
    {
        const QByteArray key = newKey();
        QCOMPARE(keyed(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QStringLiteral("First Use")}}, key).status, 201);
        const int before = count(QStringLiteral("/api/clients"));
        const Reply other = keyed(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QStringLiteral("Second Use")}}, key);
        QCOMPARE(other.status, 422);
        QCOMPARE(other.errorCode(), QStringLiteral("IDEMPOTENCY_KEY_REUSED"));
        // Another path with the key is another request too.
        QCOMPARE(keyed(QStringLiteral("/api/invoices"), invoiceBody(), key).status, 422);
        QCOMPARE(count(QStringLiteral("/api/clients")), before);
    }

    // A request that fails validation stores nothing under its key. The corrected body under that
    // same key is therefore created, not refused as a reused key.
    void aRefusedRequestIsNotKept()
    {
        const QByteArray key = newKey();
        const Reply refused = keyed(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QString()}}, key);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        // Corrected and sent again under the same key: nothing was kept, so it is done now.
        QCOMPARE(keyed(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QStringLiteral("Corrected Name")}}, key).status, 201);
    }

    // The second business is new in this slot, so its client list must hold only the one client
    // made here. The same key and body sent by both businesses give two separate creations, with
    // different ids and no replay header on the second.
    void keysBelongToOneBusiness()
    {
        const Account other = m_server.signUp(QStringLiteral("elsewhere@example.in"), QStringLiteral("Other Works"));
        const QByteArray key = newKey();
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Shared Key Client")}};
        const Reply mine = keyed(QStringLiteral("/api/clients"), body, key);
        const Reply theirs = keyed(QStringLiteral("/api/clients"), body, key, &other);
        QCOMPARE(mine.status, 201);
        QCOMPARE(theirs.status, 201);
        QVERIFY(theirs.header("Idempotent-Replayed").isEmpty());
        QVERIFY(mine.json().value(QStringLiteral("id")) != theirs.json().value(QStringLiteral("id")));
        QCOMPARE(count(QStringLiteral("/api/clients"), &other), 1);
    }

    // Each row is a key the server must refuse: one with a space, one 256 bytes long, and one with
    // bytes outside ASCII.
    void keysThatCannotBeStoredAreRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("blank inside") << QByteArray("two words");
        QTest::newRow("too long") << QByteArray(256, 'k');
        QTest::newRow("not ASCII") << QByteArray("schl\xc3\xbcssel");
    }
    // The count taken before and after shows that a refused key creates nothing.
    void keysThatCannotBeStoredAreRefused()
    {
        QFETCH(QByteArray, key);
        const int before = count(QStringLiteral("/api/clients"));
        const Reply reply = keyed(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QStringLiteral("Bad Key")}}, key);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), QStringLiteral("INVALID_IDEMPOTENCY_KEY"));
        QCOMPARE(count(QStringLiteral("/api/clients")), before);
    }

    // Plain posts without the header are never deduplicated, so two identical bodies make two
    // clients.
    void withoutAKeyEveryRequestCounts()
    {
        const int before = count(QStringLiteral("/api/clients"));
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Twice Traders")}};
        QCOMPARE(m_server.post(QStringLiteral("/api/clients"), body, token()).status, 201);
        QCOMPARE(m_server.post(QStringLiteral("/api/clients"), body, token()).status, 201);
        QCOMPARE(count(QStringLiteral("/api/clients")), before + 2);
    }
};

// Runs without a GUI application; the .moc include is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestServerIdempotency)
#include "tst_server_idempotency.moc"

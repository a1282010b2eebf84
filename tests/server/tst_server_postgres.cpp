// Several dorvelta-server processes on one PostgreSQL database, as a deployment runs them:
// they start together on an empty database, hand out invoice numbers without gaps or
// repeats under concurrent creates, and never answer from a cache that misses what the
// other process wrote. Also how the program takes the database password.

#include "postgres_cluster.h"
#include "server_test_kit.h"
#include "../support/server_process.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QElapsedTimer>
#include <QSet>
#include <QMap>

#include "storage/database.h"

#include <algorithm>
#include <memory>

using testkit::PostgresCluster;

namespace {

// One server program with its own data folder (outbox, media) on a shared database.
class ClusterServer
{
public:
    // Starts the program right away with "--port 0", so the system picks a free port that base()
    // later reports, and with this object's own temporary folder as "--data-dir". Arguments in
    // extra go after "--db", and the environment given is the only one the child sees; the default
    // passes on the test's own environment unchanged.
    ClusterServer(const QString &databaseAddress, const QStringList &extra = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        // QProcess reads its environment when the program starts, so it has to be set before the
        // start call below.
        m_server.process().setProcessEnvironment(environment);
        m_server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                       QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), m_dir.path(),
                                   QStringLiteral("--db"), databaseAddress}
                           + extra);
    }

    // Waits until the program says where it listens, or ends.
    bool waitUntilListening() { return m_server.waitUntilListening(20000); }
    // Waits for the program to end; its exit code.
    int exitCode()
    {
        // Returns after at most 20 seconds even if the program is still running; it is called only
        // after waitUntilListening has failed.
        m_server.process().waitForFinished(20000);
        return m_server.process().exitCode();
    }
    QString output() { return m_server.output(); }
    QString base() const { return m_server.address(); }
    // Reads the newest mail in this process's own outbox, taking the last file in name order, and
    // returns the six digits after "code: ". It gives an empty string when the outbox has no file
    // or no line matches, so a code mailed by the other process is never found here.
    QString latestCode() const
    {
        const QDir outbox(m_dir.filePath(QStringLiteral("outbox")));
        const QStringList mails = outbox.entryList(QDir::Files, QDir::Name);
        if (mails.isEmpty())
            return {};
        QFile mail(outbox.filePath(mails.last()));
        mail.open(QIODevice::ReadOnly);
        // Static, so the pattern is compiled once and reused on later calls.
        static const QRegularExpression code(QStringLiteral("code: (\\d{6})"));
        return code.match(QString::fromUtf8(mail.readAll())).captured(1);
    }

private:
    QTemporaryDir m_dir;
    testsupport::ServerProcess m_server;
};

// The result of one request. The status stays 0 when no HTTP status came back, for example when
// the connection failed. The json is null when the body is empty, as with 204, or is not JSON.
struct Answer {
    int status = 0;
    QJsonDocument json;
};

} // namespace

// The slots run in the order declared and share state. initTestCase creates the account and
// tokens, the invoice slots rely on the invoices made before them, and the refresh slot comes
// after every slot that needs the session.
class TestServerPostgres : public QObject
{
    Q_OBJECT

private:
    // The two processes on the one database. Every test sends to both, so each check covers what
    // the other process wrote.
    std::unique_ptr<ClusterServer> m_a;
    std::unique_ptr<ClusterServer> m_b;
    // Sent as a bearer token by send whenever it is not empty. Slots that need anonymous requests
    // save it, clear it and put it back afterwards.
    QString m_token;
    QString m_refreshToken;
    // Name of the shared database, needed to drop its connections and to open a separate
    // connection to it.
    QString m_database;
    // One manager for every request, so requests sent before any finish() can be in flight at the
    // same time. The manager opens only a limited number of connections per host, so the rest wait
    // in its queue.
    QNetworkAccessManager m_network;

    // Sends without waiting and hands back the reply, so a caller can start many requests before
    // collecting any. The token is read at send time. A GET carries no body, and the
    // Idempotency-Key header is set only when a key is given.
    QNetworkReply *send(ClusterServer &server, const QByteArray &method, const QString &path, const QJsonObject &body = {},
                        const QByteArray &idempotencyKey = {})
    {
        QNetworkRequest request(QUrl(server.base() + path));
        if (!idempotencyKey.isEmpty())
            request.setRawHeader("Idempotency-Key", idempotencyKey);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
        return m_network.sendCustomRequest(request, method,
                                           method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Runs a local event loop until the reply ends. The check comes first because a reply that has
    // already finished never emits finished again, and the loop would hang. While it waits, every
    // other pending reply also makes progress. The reply is freed with deleteLater once it has
    // been read.
    static Answer finish(QNetworkReply *reply)
    {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      QJsonDocument::fromJson(reply->readAll())};
        reply->deleteLater();
        return answer;
    }
    // Sends and waits, so requests made this way never overlap.
    Answer call(ClusterServer &server, const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        return finish(send(server, method, path, body));
    }
    // The term is placed into the URL as given and is not encoded, so callers pass it already
    // encoded ("after%20restart"). The names come back in the order of the reply's data array. The
    // list is empty when the reply has no such array.
    QStringList clientNames(ClusterServer &server, const QString &term)
    {
        QStringList names;
        const Answer answer = call(server, "GET", QStringLiteral("/api/clients?search=") + term);
        for (const QJsonValue &client : answer.json.object().value(QStringLiteral("data")).toArray())
            names.append(client.toObject().value(QStringLiteral("name")).toString());
        return names;
    }
    // An empty object when the reply is not a JSON object, so every value read from it then comes
    // out as 0.
    QJsonObject stats(ClusterServer &server) { return call(server, "GET", QStringLiteral("/api/dashboard/stats")).json.object(); }
    // Builds a JSON object from key and value pairs. If a key appears twice, the later pair
    // replaces the earlier one.
    static QJsonObject fields(std::initializer_list<std::pair<QString, QJsonValue>> pairs)
    {
        QJsonObject object;
        for (const auto &[key, value] : pairs)
            object.insert(key, value);
        return object;
    }

private slots:
    // Uses a new database so the schema and the invoice numbers start empty. Both processes use
    // the same address and password file, and both must be listening before any request is made.
    void initTestCase()
    {
        PostgresCluster &cluster = PostgresCluster::shared();
        m_database = cluster.createDatabase();
        const QString address = cluster.address(m_database);
        const QStringList password{QStringLiteral("--db-password-file"), cluster.passwordFile()};
        // Both start at once on an empty database: only one of them builds the schema.
        m_a = std::make_unique<ClusterServer>(address, password);
        m_b = std::make_unique<ClusterServer>(address, password);
        // On failure the program's own output is printed, which shows why it did not start.
        QVERIFY2(m_a->waitUntilListening(), qPrintable(m_a->output()));
        QVERIFY2(m_b->waitUntilListening(), qPrintable(m_b->output()));

        const QString email = QStringLiteral("owner@example.in");
        QCOMPARE(call(*m_a, "POST", QStringLiteral("/api/auth/otp/request"),
                      fields({{QStringLiteral("email"), email},
                              {QStringLiteral("purpose"), QStringLiteral("signup")},
                              {QStringLiteral("business_name"), QStringLiteral("Two Desks Pvt Ltd")},
                              {QStringLiteral("owner_name"), QStringLiteral("Meera Iyer")}}))
                     .status,
                 200);
        // Signed up through one process, the code is checked by the other.
        const Answer verified = call(*m_b, "POST", QStringLiteral("/api/auth/otp/verify"),
                                     fields({{QStringLiteral("email"), email},
                                             {QStringLiteral("code"), m_a->latestCode()},
                                             {QStringLiteral("purpose"), QStringLiteral("signup")}}));
        QCOMPARE(verified.status, 200);
        // Both tokens come from B and are used by every later slot. The refresh token is kept for
        // the refresh slot.
        m_token = verified.json.object().value(QStringLiteral("access_token")).toString();
        m_refreshToken = verified.json.object().value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!m_token.isEmpty());
        // A token issued by B has to be accepted by A.
        QCOMPARE(call(*m_a, "GET", QStringLiteral("/api/auth/me")).status, 200);
    }

    // No invoice exists yet, so the 200 numbers must be exactly INV-0001 to INV-0200. Any repeat
    // or any gap makes the sorted list differ from the expected one.
    void invoiceNumbersStayGapFreeAcrossProcesses()
    {
        const Answer client = call(*m_a, "POST", QStringLiteral("/api/clients"),
                                   fields({{QStringLiteral("name"), QStringLiteral("Numbered Client")}}));
        QCOMPARE(client.status, 201);
        const QString clientId = client.json.object().value(QStringLiteral("id")).toString();
        const QJsonObject body = fields({{QStringLiteral("client_id"), clientId},
                                         {QStringLiteral("items"), QJsonArray{testkit::line(QStringLiteral("Work"), 1, 100)}}});
        // 200 creates in flight together, every other one through each process.
        QList<QNetworkReply *> replies;
        // Even values of i go to A and odd ones to B, so each process gets 100 creates.
        for (int i = 0; i < 200; ++i)
            replies.append(send(i % 2 ? *m_b : *m_a, "POST", QStringLiteral("/api/invoices"), body));
        QStringList numbers;
        // Replies are collected in the order sent. Because finish runs the event loop, the later
        // replies keep progressing while an earlier one is awaited.
        for (QNetworkReply *reply : replies) {
            const Answer answer = finish(reply);
            QCOMPARE(answer.status, 201);
            numbers.append(answer.json.object().value(QStringLiteral("number")).toString());
        }
        // A plain string sort gives number order because every number is padded to four digits:
        // "INV-0010" sorts after "INV-0009".
        std::sort(numbers.begin(), numbers.end());
        QStringList expected;
        // arg(i, 4, 10, '0') pads with zeros, so 7 becomes "INV-0007" and 200 becomes "INV-0200".
        for (int i = 1; i <= 200; ++i)
            expected.append(QStringLiteral("INV-%1").arg(i, 4, 10, QChar(u'0')));
        QCOMPARE(numbers, expected);
        // The next one, through either process, follows on.
        QCOMPARE(call(*m_b, "POST", QStringLiteral("/api/invoices"), body).json.object().value(QStringLiteral("number")).toString(),
                 QStringLiteral("INV-0201"));
        // With limit=1, meta.total still counts every invoice: the 200 created at once plus the
        // one just made gives 201.
        QCOMPARE(call(*m_a, "GET", QStringLiteral("/api/invoices?limit=1")).json.object().value(QStringLiteral("meta")).toObject()
                     .value(QStringLiteral("total")).toInt(),
                 201);
    }

    // Each process first answers the same search and dashboard reads. A write through one must
    // then show in the other's very next answer, in both directions, for a create and for a
    // delete.
    void writesThroughOneProcessAreSeenByTheOtherAtOnce()
    {
        // Both caches warm first: the search list and the dashboard of each process.
        QCOMPARE(clientNames(*m_b, QStringLiteral("zeta")), QStringList());
        QCOMPARE(clientNames(*m_a, QStringLiteral("zeta")), QStringList());
        // The baseline comes from B and must already match A before anything changes.
        const int clients = stats(*m_b).value(QStringLiteral("clients_count")).toInt();
        QCOMPARE(stats(*m_a).value(QStringLiteral("clients_count")).toInt(), clients);

        const Answer added = call(*m_a, "POST", QStringLiteral("/api/clients"),
                                  fields({{QStringLiteral("name"), QStringLiteral("Zeta Works")}}));
        QCOMPARE(added.status, 201);
        // The lowercase term is expected to match "Zeta Works", as B's answer must now include it.
        QCOMPARE(clientNames(*m_b, QStringLiteral("zeta")), QStringList{QStringLiteral("Zeta Works")});
        QCOMPARE(stats(*m_b).value(QStringLiteral("clients_count")).toInt(), clients + 1);

        const QString id = added.json.object().value(QStringLiteral("id")).toString();
        // A delete through B of a client created through A. The reply is 204, so it has no JSON
        // body.
        QCOMPARE(call(*m_b, "DELETE", QStringLiteral("/api/clients/") + id).status, 204);
        QCOMPARE(clientNames(*m_a, QStringLiteral("zeta")), QStringList());
        QCOMPARE(stats(*m_a).value(QStringLiteral("clients_count")).toInt(), clients);

        // A payment through one process moves the other's takings.
        const QJsonArray invoices = call(*m_a, "GET", QStringLiteral("/api/invoices?limit=1")).json.object()
                                        .value(QStringLiteral("data")).toArray();
        QVERIFY(!invoices.isEmpty());
        const QString invoiceId = invoices.first().toObject().value(QStringLiteral("id")).toString();
        // The invoice is sent first, then the outstanding total is read from B as the baseline.
        QCOMPARE(call(*m_a, "POST", QStringLiteral("/api/invoices/%1/send").arg(invoiceId)).status, 200);
        const double before = stats(*m_b).value(QStringLiteral("outstanding_total")).toDouble();
        QCOMPARE(call(*m_a, "POST", QStringLiteral("/api/invoices/%1/payments").arg(invoiceId),
                      fields({{QStringLiteral("amount"), 40}, {QStringLiteral("paid_at"), QDate::currentDate().toString(Qt::ISODate)}}))
                     .status,
                 201);
        // Compared exactly: B's outstanding total must drop by the 40 paid through A, for example
        // 500 becomes 460.
        QCOMPARE(stats(*m_b).value(QStringLiteral("outstanding_total")).toDouble(), before - 40);
    }

    void lostDatabaseConnectionIsOpenedAgain()
    {
        // Ends the open database connections of both processes. Each next request must still
        // succeed, so each process has to open a new connection on its own.
        PostgresCluster::shared().dropConnections(m_database);
        QCOMPARE(call(*m_a, "GET", QStringLiteral("/api/auth/me")).status, 200);
        QCOMPARE(call(*m_b, "GET", QStringLiteral("/api/clients?search=zeta")).status, 200);
        QCOMPARE(call(*m_b, "POST", QStringLiteral("/api/clients"), fields({{QStringLiteral("name"), QStringLiteral("After Restart")}}))
                     .status,
                 201);
        // The client made through B after the drop must be found through A. "%20" is used because
        // clientNames does not encode the term.
        QCOMPARE(clientNames(*m_a, QStringLiteral("after%20restart")), QStringList{QStringLiteral("After Restart")});
    }

    // Each round sends three creates with the same Idempotency-Key. All three must get 201 with
    // one shared number, and over 20 rounds the total must grow by exactly 20, one invoice per
    // round.
    void aRepeatSentToBothProcessesAtOnceIsDoneOnce()
    {
        const QString clientId = call(*m_a, "POST", QStringLiteral("/api/clients"),
                                      fields({{QStringLiteral("name"), QStringLiteral("Repeat Client")}}))
                                     .json.object().value(QStringLiteral("id")).toString();
        const QJsonObject body = fields({{QStringLiteral("client_id"), clientId},
                                         {QStringLiteral("items"), QJsonArray{testkit::line(QStringLiteral("Work"), 1, 100)}}});
        // Reads meta.total through A, counting every invoice including those from earlier slots.
        const auto total = [this] {
            return call(*m_a, "GET", QStringLiteral("/api/invoices?limit=1")).json.object().value(QStringLiteral("meta")).toObject()
                .value(QStringLiteral("total")).toInt();
        };
        const int before = total();
        for (int round = 0; round < 20; ++round) {
            // A new key each round, so no round repeats the previous round's action.
            const QByteArray key = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
            // The same action three times at once, through both processes.
            QList<QNetworkReply *> replies{send(*m_a, "POST", QStringLiteral("/api/invoices"), body, key),
                                           send(*m_b, "POST", QStringLiteral("/api/invoices"), body, key),
                                           send(round % 2 ? *m_a : *m_b, "POST", QStringLiteral("/api/invoices"), body, key)};
            QSet<QString> numbers;
            for (QNetworkReply *reply : replies) {
                const Answer answer = finish(reply);
                QCOMPARE(answer.status, 201);
                numbers.insert(answer.json.object().value(QStringLiteral("number")).toString());
            }
            QCOMPARE(numbers.size(), 1);
        }
        QCOMPARE(total(), before + 20);
    }

    // Asks for a login code for the account made in initTestCase. The request is anonymous, so the
    // token is cleared and put back at the end.
    void wrongCodesAreCountedExactlyAcrossProcesses()
    {
        const QString email = QStringLiteral("owner@example.in");
        const QString saved = m_token;
        m_token.clear();
        QCOMPARE(call(*m_a, "POST", QStringLiteral("/api/auth/otp/request"),
                      fields({{QStringLiteral("email"), email}, {QStringLiteral("purpose"), QStringLiteral("login")}}))
                     .status,
                 200);
        const QString code = m_a->latestCode();
        // Chosen so that it can never equal the real code: if the real code is 000000, 111111 is
        // sent instead.
        const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        // Eight wrong codes at once, through both processes: four are told they are wrong,
        // the fifth ends the code, and no sixth is ever checked against it.
        QList<QNetworkReply *> replies;
        // Even values of i go to A and odd ones to B, four each.
        for (int i = 0; i < 8; ++i)
            replies.append(send(i % 2 ? *m_b : *m_a, "POST", QStringLiteral("/api/auth/otp/verify"),
                                fields({{QStringLiteral("email"), email}, {QStringLiteral("code"), wrong},
                                        {QStringLiteral("purpose"), QStringLiteral("login")}})));
        QMap<QString, int> outcomes;
        for (QNetworkReply *reply : replies)
            ++outcomes[finish(reply).json.object().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString()];
        QCOMPARE(outcomes.value(QStringLiteral("INVALID_CODE")), 4);
        QCOMPARE(outcomes.value(QStringLiteral("TOO_MANY_ATTEMPTS")) + outcomes.value(QStringLiteral("CODE_EXPIRED")), 4);
        // Even the right code is refused with 400 afterwards, since the wrong attempts have ended
        // it.
        QCOMPARE(call(*m_b, "POST", QStringLiteral("/api/auth/otp/verify"),
                      fields({{QStringLiteral("email"), email}, {QStringLiteral("code"), code},
                              {QStringLiteral("purpose"), QStringLiteral("login")}}))
                     .status,
                 400);
        m_token = saved;
    }

    // Eight signup requests at once for an address not used elsewhere in the test. Exactly five
    // may be mailed and the other three get 429, so the limit has to be counted in the shared
    // database across both processes. The token is cleared so the requests go out anonymous.
    void codeMailsAreLimitedExactlyAcrossProcesses()
    {
        const QString saved = m_token;
        m_token.clear();
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 8; ++i)
            replies.append(send(i % 2 ? *m_b : *m_a, "POST", QStringLiteral("/api/auth/otp/request"),
                                fields({{QStringLiteral("email"), QStringLiteral("limited@example.in")},
                                        {QStringLiteral("purpose"), QStringLiteral("signup")},
                                        {QStringLiteral("business_name"), QStringLiteral("Limited Co")},
                                        {QStringLiteral("owner_name"), QStringLiteral("Lata Rao")}})));
        QMap<int, int> statuses;
        for (QNetworkReply *reply : replies)
            ++statuses[finish(reply).status];
        QCOMPARE(statuses.value(200), 5);
        QCOMPARE(statuses.value(429), 3);
        m_token = saved;
    }

    void aProcessStuckWithTheWriteLockHoldsNobodyUpForLong()
    {
        // Another server's connection that took the write lock and then stopped (a paused or
        // hung process): its transaction stays open, idle, until the database ends it.
        QString error;
        // The address does not carry the password, so it is set separately on the target before
        // this connection opens.
        std::optional<dorvelta::server::DatabaseTarget> target =
            dorvelta::server::DatabaseTarget::fromAddress(PostgresCluster::shared().address(m_database), &error);
        QVERIFY2(target, qPrintable(error));
        target->password = PostgresCluster::shared().password();
        dorvelta::server::Database stuck;
        QVERIFY2(stuck.open(*target, &error), qPrintable(error));
        // Opens a transaction on this separate connection and keeps it open. It is held in a
        // unique_ptr so that it can be ended explicitly at the close of the test.
        auto lock = std::make_unique<dorvelta::server::Transaction>(stuck);

        QElapsedTimer clock;
        clock.start();
        qint64 longest = 0;
        // Times each request and keeps the largest time in longest, which the lambda captures by
        // reference.
        const auto timed = [&](ClusterServer &server, const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
            QElapsedTimer one;
            one.start();
            const Answer answer = call(server, method, path, body);
            longest = std::max(longest, one.elapsed());
            return answer;
        };
        const QJsonObject client = fields({{QStringLiteral("name"), QStringLiteral("Waiting Client")}});
        int busy = 0;
        int created = 0;
        // Reads and writes on both processes while the lock is held and after it is taken away.
        while (clock.elapsed() < 12000 && created < 3) {
            // Reads on both processes must always get 200, even while the lock is held.
            QCOMPARE(timed(*m_a, "GET", QStringLiteral("/api/clients?limit=5")).status, 200);
            QCOMPARE(timed(*m_b, "GET", QStringLiteral("/api/dashboard/stats")).status, 200);
            // The process that gets the write depends on whether the elapsed milliseconds are even
            // or odd, so writes land on both processes in no fixed order.
            const Answer write = timed(clock.elapsed() % 2 ? *m_a : *m_b, "POST", QStringLiteral("/api/clients"), client);
            // A refused write must carry exactly this message. Any answer other than 503 must be a
            // 201 and counts toward the three creates needed.
            if (write.status == 503) {
                ++busy;
                QCOMPARE(write.json.object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
                         QStringLiteral("The server is busy. Please try again in a moment."));
            } else {
                QCOMPARE(write.status, 201);
                ++created;
            }
        }
        qInfo("write lock held by a stopped connection: %d writes refused as busy, longest wait %lld ms, writes "
              "back after %lld ms", busy, longest, clock.elapsed());
        // At least one write must have been refused while the lock was held, and no single request
        // may have waited 4.5 seconds or more.
        QVERIFY(busy > 0);
        QCOMPARE(created, 3); // the stuck transaction was ended and writes went on
        QVERIFY2(longest < 4500, qPrintable(QStringLiteral("a request waited %1 ms").arg(longest)));
        lock.reset(); // its connection is gone; rolling back fails quietly
    }

    // Last: it ends the session.
    void aRefreshTokenSentToBothProcessesAtOnceWorksOnce()
    {
        // Both refreshes use the same refresh token and are sent before either one is awaited.
        // Sorted, the statuses must be exactly one 200 and one 401, so the token works only once
        // across both processes.
        const QJsonObject body = fields({{QStringLiteral("refresh_token"), m_refreshToken}});
        const QString saved = m_token;
        m_token.clear();
        QNetworkReply *first = send(*m_a, "POST", QStringLiteral("/api/auth/refresh"), body);
        QNetworkReply *second = send(*m_b, "POST", QStringLiteral("/api/auth/refresh"), body);
        QList<int> statuses{finish(first).status, finish(second).status};
        std::sort(statuses.begin(), statuses.end());
        QCOMPARE(statuses, (QList<int>{200, 401}));
        m_token = saved;
    }

    // Each row names how the password is given and whether the program is expected to start with
    // it.
    void passwordIsTakenFromTheEnvironmentOrAFileNeverFromTheAddress_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("starts");
        QTest::newRow("PGPASSWORD") << QStringLiteral("environment") << true;
        QTest::newRow("password file") << QStringLiteral("file") << true;
        QTest::newRow("wrong password in the file") << QStringLiteral("wrong file") << false;
        QTest::newRow("none") << QStringLiteral("none") << false;
        QTest::newRow("in the address") << QStringLiteral("address") << false;
    }
    // Each row uses a new database. PGPASSWORD is removed from the inherited environment, so the
    // only password the program gets is the one the row provides, and the "none" row gets none at
    // all.
    void passwordIsTakenFromTheEnvironmentOrAFileNeverFromTheAddress()
    {
        QFETCH(QString, how);
        QFETCH(bool, starts);
        PostgresCluster &cluster = PostgresCluster::shared();
        QString address = cluster.address(cluster.createDatabase());
        QStringList extra;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("PGPASSWORD"));
        QTemporaryDir dir;
        // Never the database password. It must make the program fail, and it must never show up in
        // the output.
        const QString wrong = QStringLiteral("not-the-Secret-42");
        if (how == QLatin1String("environment")) {
            environment.insert(QStringLiteral("PGPASSWORD"), cluster.password());
        } else if (how == QLatin1String("file")) {
            extra << QStringLiteral("--db-password-file") << cluster.passwordFile();
        } else if (how == QLatin1String("wrong file")) {
            QFile file(dir.filePath(QStringLiteral("password")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One line ending in a newline, holding the wrong password.
            file.write(wrong.toUtf8() + '\n');
            file.close();
            extra << QStringLiteral("--db-password-file") << file.fileName();
        } else if (how == QLatin1String("address")) {
            // Puts the password into the address after the user name. This assumes the address
            // contains "postgres@"; if it did not, the address would be left unchanged.
            address.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:%1@").arg(cluster.password()));
        }
        ClusterServer server(address, extra, environment);
        if (starts) {
            QVERIFY2(server.waitUntilListening(), qPrintable(server.output()));
            // Even a program that started must not print the password it was given.
            QVERIFY(!server.output().contains(cluster.password()));
            return;
        }
        // Fails when the program exits, or has not said where it listens, within the wait.
        QVERIFY(!server.waitUntilListening());
        QVERIFY(server.exitCode() != 0);
        const QString output = server.output();
        // A password inside the address must be refused with a message that mentions PGPASSWORD.
        // Every other failure must say "cannot open the database". Neither the right nor the wrong
        // password may appear in the output.
        QVERIFY2(output.contains(how == QLatin1String("address") ? QStringLiteral("PGPASSWORD")
                                                                  : QStringLiteral("cannot open the database")),
                 qPrintable(output));
        QVERIFY2(!output.contains(cluster.password()) && !output.contains(wrong), qPrintable(output));
    }
};

// Runs the slots under a QCoreApplication with no GUI, which supplies the event loop the network
// replies and processes need.
QTEST_GUILESS_MAIN(TestServerPostgres)
#include "tst_server_postgres.moc"

// The service's answer is cut off on its way back (a proxy in the middle drops the connection
// after 40 bytes): whatever resends it, Qt's network layer on a new connection or the user trying
// again after the error, one action makes one invoice and one payment. Runs on an SQLite file,
// and with DORVELTA_TEST_ENGINE=postgres on two server processes sharing one PostgreSQL database,
// the proxy sending each new connection to the other process.

#include "core/network/api_client.h"
#include "core/network/app_exception.h"
#include "features/documents/data/invoices_repository.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/live_server.h"

#include "../server/postgres_cluster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Forwards connections to the service. While `cuts` is above zero, the answer to a POST is cut
// off after its first 40 bytes and both connections are closed.
class CutProxy : public QObject
{
public:
    int cuts = 0;
    int posts = 0;

    bool listen(const QList<quint16> &upstreams)
    {
        m_upstreams = upstreams;
        connect(&m_server, &QTcpServer::newConnection, this, &CutProxy::accept);
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()); }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            auto post = std::make_shared<bool>(false);
            auto waiting = std::make_shared<QByteArray>();
            QPointer<QTcpSocket> up(upstream);
            connect(upstream, &QTcpSocket::connected, upstream, [upstream, waiting] {
                upstream->write(*waiting);
                waiting->clear();
            });
            connect(client, &QTcpSocket::readyRead, client, [this, client, up, post, waiting] {
                const QByteArray data = client->readAll();
                // Qt sends one request at a time on a connection: a request line starts a new one.
                if (data.startsWith("POST ")) {
                    *post = true;
                    ++posts;
                } else if (data.contains(" HTTP/1.1\r\n") && !data.startsWith("{")) {
                    *post = false;
                }
                if (!up)
                    return;
                if (up->state() == QAbstractSocket::ConnectedState)
                    up->write(data);
                else
                    waiting->append(data);
            });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, post] {
                const QByteArray data = upstream->readAll();
                if (*post && cuts > 0) {
                    --cuts;
                    client->write(data.left(40));
                    client->disconnectFromHost();
                    upstream->abort();
                    return;
                }
                client->write(data);
            });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstreams.at(m_next++ % m_upstreams.size()));
        }
    }

    QTcpServer m_server;
    QList<quint16> m_upstreams;
    int m_next = 0;
};

quint16 portOf(const QString &apiBase)
{
    return quint16(QUrl(apiBase).port());
}

LineItem workLine()
{
    LineItem line;
    line.description = QStringLiteral("Site visit");
    line.quantity = Number(1);
    line.unitPrice = Number(1500);
    line.taxRate = Number(18);
    return line;
}

} // namespace

class TestCutAnswers : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::LiveServer> m_first;
    std::unique_ptr<testsupport::LiveServer> m_second;
    CutProxy m_proxy;
    std::unique_ptr<testsupport::SignedInApp> m_app;
    QString m_clientId;

    int invoiceCount()
    {
        return m_first->call("GET", QStringLiteral("/invoices?limit=1"), {}, m_app->accessToken())
            .object().value(QStringLiteral("meta")).toObject().value(QStringLiteral("total")).toInt();
    }
    QJsonObject stored(const QString &id)
    {
        return m_first->call("GET", QStringLiteral("/invoices/") + id, {}, m_app->accessToken()).object();
    }
    std::shared_ptr<InvoicesRepository> invoices() { return m_app->container.read(invoicesRepositoryProvider); }

private slots:
    void initTestCase()
    {
        QStringList database;
        if (qEnvironmentVariable("DORVELTA_TEST_ENGINE") == QLatin1String("postgres")) {
            testkit::PostgresCluster &cluster = testkit::PostgresCluster::shared();
            database = {QStringLiteral("--db"), cluster.address(cluster.createDatabase()), QStringLiteral("--db-password-file"),
                        cluster.passwordFile()};
        }
        m_first = std::make_unique<testsupport::LiveServer>();
        QVERIFY2(m_first->start(database), qPrintable(m_first->output()));
        QList<quint16> upstreams{portOf(m_first->apiBase())};
        if (!database.isEmpty()) {
            m_second = std::make_unique<testsupport::LiveServer>();
            QVERIFY2(m_second->start(database), qPrintable(m_second->output()));
            upstreams.append(portOf(m_second->apiBase()));
        }
        QVERIFY(m_proxy.listen(upstreams));

        m_app = std::make_unique<testsupport::SignedInApp>(*m_first);
        ApiClientOptions options = m_app->container.read(apiClientOptionsProvider);
        options.baseUrl = m_proxy.apiBase();
        m_app->container.set(apiClientOptionsProvider, options);
        QVERIFY(m_app->signUp(QStringLiteral("cut@example.in")));
        const auto client = m_first->call("POST", QStringLiteral("/clients"),
                                          QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("Patel Stores")}}),
                                          m_app->accessToken());
        QCOMPARE(client.status, 201);
        m_clientId = client.object().value(QStringLiteral("id")).toString();
    }

    void cleanupTestCase()
    {
        m_app.reset();
    }

    // The first answer is cut; Qt sends the request again on a new connection by itself.
    void anAnswerCutOnceMakesOneInvoice()
    {
        const int before = invoiceCount();
        const int postsBefore = m_proxy.posts;
        m_proxy.cuts = 1;
        const Invoice made = testsupport::await(invoices()->create(m_clientId, std::nullopt, {workLine()}, QString()));
        QCOMPARE(m_proxy.cuts, 0);
        QVERIFY2(m_proxy.posts - postsBefore >= 2, "the network layer sent the request again");
        QCOMPARE(invoiceCount(), before + 1);
        QCOMPARE(stored(made.id).value(QStringLiteral("number")).toString(), made.number);
    }

    // Every answer is cut until the network layer gives up; the user is told the connection
    // failed, presses the button again, and gets the invoice that the first press made.
    void tryingAgainAfterNoAnswerMakesNoSecondInvoice()
    {
        const int before = invoiceCount();
        m_proxy.cuts = 100;
        const std::optional<AppException> failure =
            testsupport::appExceptionOf(invoices()->create(m_clientId, std::nullopt, {workLine()}, QString()));
        QVERIFY(failure);
        QCOMPARE(failure->message, QStringLiteral("Could not reach the server. Check your connection."));
        m_proxy.cuts = 0;
        QCOMPARE(invoiceCount(), before + 1); // the service did the work; only its answer was lost
        const Invoice made = testsupport::await(invoices()->create(m_clientId, std::nullopt, {workLine()}, QString()));
        QCOMPARE(invoiceCount(), before + 1);
        // A new press once the answer has arrived is a new invoice.
        const Invoice next = testsupport::await(invoices()->create(m_clientId, std::nullopt, {workLine()}, QString()));
        QVERIFY(next.id != made.id);
        QCOMPARE(invoiceCount(), before + 2);
    }

    void aPaymentIsRecordedOncePerPressAndRetry()
    {
        const Invoice invoice = testsupport::await(invoices()->create(m_clientId, std::nullopt, {workLine()}, QString()));
        testsupport::await(invoices()->send(invoice.id));
        const QDate today = QDate::currentDate();

        m_proxy.cuts = 1;
        testsupport::await(invoices()->addPayment(invoice.id, Number(100), std::nullopt, today));
        QCOMPARE(stored(invoice.id).value(QStringLiteral("amount_paid")).toDouble(), 100.0);

        m_proxy.cuts = 100;
        QVERIFY(testsupport::appExceptionOf(invoices()->addPayment(invoice.id, Number(100), std::nullopt, today)));
        m_proxy.cuts = 0;
        testsupport::await(invoices()->addPayment(invoice.id, Number(100), std::nullopt, today));
        const QJsonObject paid = stored(invoice.id);
        QCOMPARE(paid.value(QStringLiteral("amount_paid")).toDouble(), 200.0);
        QCOMPARE(paid.value(QStringLiteral("payments")).toArray().size(), 2);
    }
};

QTEST_MAIN(TestCutAnswers)
#include "tst_cut_answers.moc"

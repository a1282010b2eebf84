// HTTPS on the server's own port: a client that trusts the certificate is served, one that does
// not is refused by its own TLS, plain HTTP and a silent client get no answer, an answer that
// ends the connection arrives whole, a client that closes or breaks off at any point of the
// exchange never ends the server, TLS 1.2 offers only forward-secret AEAD suites, and
// certificate files that cannot serve stop the start.

#include "../support/server_process.h"
#include "../support/test_certificate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestCertificate;

// Tests one HTTPS server process shared by all test functions. It is started in initTestCase with
// a one-second header time-out and a freshly made RSA certificate. Per-test servers are started
// only for the start-up failure cases and for the EC key case.
class TestServerTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certs;
    // Data directory of the shared server. It lives as long as the test object, so it outlasts
    // every test function.
    QTemporaryDir m_data;
    // Left empty when the certificate cannot be made; initTestCase then skips the whole case.
    std::optional<TestCertificate> m_cert;
    // Serves both as a mismatched key for the RSA certificate and as a working certificate with an
    // EC key.
    std::optional<TestCertificate> m_other; // another certificate, with an EC key
    testsupport::ServerProcess m_server;
    QString m_base;
    // Actual port of the shared server, read back after starting it with port 0.
    quint16 m_port = 0;

    // Asks for a sign-in code for an address that has no account, so a request that gets through
    // is answered with 404 ACCOUNT_NOT_FOUND. With `std::nullopt`, the manager's default TLS
    // configuration is used instead of one that trusts the test certificate.
    QNetworkReply *askForCode(QNetworkAccessManager &network, const std::optional<QSslConfiguration> &tls)
    {
        QNetworkRequest request(QUrl(m_base + QStringLiteral("/api/auth/otp/request")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (tls)
            request.setSslConfiguration(*tls);
        return network.post(request, R"({"email":"nobody@example.in","purpose":"login"})");
    }

    // Replaces the default CA list with the test certificate's chain, so the self-made certificate
    // verifies.
    QSslConfiguration trusting() const
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(m_cert->certificates());
        return config;
    }

private slots:
    void initTestCase()
    {
        QString error;
        m_cert = testsupport::makeTestCertificate(m_certs.path(), QStringLiteral("server"), &error);
        // The second certificate is made only if the first one succeeded, and both share `error`,
        // so the skip message shows whichever failure happened.
        if (m_cert)
            m_other = testsupport::makeTestCertificate(m_certs.path(), QStringLiteral("other"), &error, testsupport::KeyKind::ec);
        if (!m_cert || !m_other)
            QSKIP(qPrintable(QStringLiteral("no test certificate: ") + error));
        // `--header-timeout 1` is what aSilentClientIsClosedWithinTheHeaderTime relies on.
        m_server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), m_data.path(),
                        QStringLiteral("--header-timeout"), QStringLiteral("1"), QStringLiteral("--tls-cert"),
                        m_cert->certificateFile, QStringLiteral("--tls-key"), m_cert->keyFile});
        QVERIFY2(m_server.waitUntilListening(), qPrintable(m_server.output()));
        QVERIFY2(m_server.address().startsWith(QStringLiteral("https://")), qPrintable(m_server.address()));
        m_base = m_server.address();
        m_port = m_server.port();
    }

    void cleanupTestCase()
    {
        // Skipping when the process is not running covers a case skipped before the server ever
        // started.
        if (m_server.process().state() == QProcess::NotRunning)
            return;
        QVERIFY(m_server.stop());
        QCOMPARE(m_server.process().exitCode(), 0);
    }

    void servesAClientThatTrustsTheCertificate()
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = askForCode(network, trusting());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        // Qt reports an HTTP 404 as ContentNotFoundError. The 404 only shows that the request
        // crossed TLS and reached the server.
        QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(body.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(),
                 QStringLiteral("ACCOUNT_NOT_FOUND"));
        // Confirms that the certificate presented is the one passed with `--tls-cert`.
        QCOMPARE(reply->sslConfiguration().peerCertificate(), m_cert->certificates().first());
        reply->deleteLater();
    }

    void aClientThatDoesNotTrustItIsRefused()
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = askForCode(network, std::nullopt);
        QList<QSslError> errors;
        // The errors are only recorded; since ignoreSslErrors is not called, the handshake fails
        // on the client side.
        connect(reply, &QNetworkReply::sslErrors, this, [&errors](const QList<QSslError> &e) { errors = e; });
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QVERIFY(!errors.isEmpty());
        reply->deleteLater();
    }

    void plainHttpGetsNoAnswer()
    {
        QTcpSocket plain;
        plain.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(plain.waitForConnected(5000));
        plain.write("GET /api/clients HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray received;
        // Reads until the server drops the connection, keeping every byte that arrived on the way.
        QTRY_VERIFY_WITH_TIMEOUT((received += plain.readAll(), plain.state() == QAbstractSocket::UnconnectedState), 5000);
        // On failure, the first 80 bytes received are shown.
        QVERIFY2(!received.contains("HTTP/"), received.left(80).constData());
    }

    void aSilentClientIsClosedWithinTheHeaderTime()
    {
        // Never starts the handshake: the header time-out (one second here) covers it.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(silent.waitForConnected(5000));
        // 4000 ms leaves room for the one-second time-out plus scheduling delay.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 4000);
    }

    void anAnswerThatEndsTheConnectionArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // 401 comes from asking for clients without a token. The second row's 400 comes from the
        // malformed Content-Length `5x`.
        QTest::newRow("Connection: close") << QByteArray("GET /api/clients HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") << 401;
        QTest::newRow("bad framing") << QByteArray("GET /api/clients HTTP/1.1\r\nHost: x\r\nContent-Length: 5x\r\n\r\n") << 400;
    }
    void anAnswerThatEndsTheConnectionArrivesWhole()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QSslSocket client;
        client.setSslConfiguration(trusting());
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
        QVERIFY(client.waitForEncrypted(5000));
        client.write(request);
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll(), client.state() == QAbstractSocket::UnconnectedState), 5000);
        // A last readAll collects bytes that were buffered as the socket closed.
        received += client.readAll();
        QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status)), qPrintable(client.errorString() + QString::fromLatin1(received.left(80))));
        // `end` is where the blank line after the headers starts.
        const qsizetype end = received.indexOf("\r\n\r\n");
        static const QRegularExpression length(QStringLiteral("(?im)^content-length: (\\d+)\\r$"));
        // Keeping `end + 2` bytes includes the last header's CRLF, so `\r$` in multiline mode also
        // matches that header. Worked example: with the blank line at index 100, the body starts
        // at 104, and its length must equal the declared Content-Length.
        const qsizetype declared = length.match(QString::fromLatin1(received.left(end + 2))).captured(1).toLongLong();
        QVERIFY(declared > 0);
        QCOMPARE(received.size() - (end + 4), declared);
        QVERIFY(QJsonDocument::fromJson(received.mid(end + 4)).isObject());
    }

    void aClientThatClosesAtAnyPointNeverEndsTheServer()
    {
        // Each round stops at one point of the exchange and ends there, politely (close_notify,
        // then FIN) or not (RST), over TLS 1.2 or 1.3, with a request that the server answers
        // and keeps the connection for, one whose answer ends the connection, or one it cannot read.
        const QList<QByteArray> requests = {
            "GET /api/auth/me HTTP/1.0\r\n\r\n",
            "GET /api/auth/me HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
            "GET /api/auth/me HTTP/1.1\r\nHost: x\r\n\r\n",
            "NOT A REQUEST\r\n\r\n",
            "\n",
            "GET /api/auth/me HTTP/1.1\r\nHo",
        };
        // `Points` is the number of stopping points (6), used as the divisor for the round layout.
        enum Point { DuringHandshake, AfterHandshake, WithTheRequest, AfterTheRequest, OnTheAnswer, AfterTheAnswer, Points };
        QString previous;
        // The point changes every round and the request every 6 rounds, and politeness flips every
        // 36. Worked example: round 40 stops at OnTheAnswer (40 % 6 = 4) with the HTTP/1.0 request
        // ((40 / 6) % 6 = 0), resets because (40 / 36) % 2 = 1, and uses TLS 1.3 because 40 % 3 is
        // not 0.
        for (int round = 0; round < 240; ++round) {
            const int point = round % Points;
            const QByteArray &request = requests.at((round / Points) % requests.size());
            const bool polite = (round / (Points * requests.size())) % 2 == 0;
            // Checked before each round; the message names the round that came just before, which
            // is the one that ended the server.
            QVERIFY2(m_server.process().state() == QProcess::Running, qPrintable(QStringLiteral("the server ended after ") + previous));
            // Percent-encoding makes CR and LF readable in the failure message.
            previous = QStringLiteral("round %1 (point %2, %3, %4)")
                           .arg(round)
                           .arg(point)
                           .arg(QString::fromLatin1(request.left(20).toPercentEncoding()),
                                polite ? QStringLiteral("close_notify") : QStringLiteral("reset"));
            QSslConfiguration config = trusting();
            config.setProtocol(round % 3 == 0 ? QSsl::TlsV1_2 : QSsl::TlsV1_3);
            QSslSocket client;
            client.setSslConfiguration(config);
            client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
            if (point == DuringHandshake) {
                QVERIFY(client.waitForConnected(5000));
                // Waits 0, 1 or 2 ms, so the close lands at different moments of the handshake.
                QTest::qWait(round % 3); // the ClientHello may or may not have left
            } else {
                QVERIFY2(client.waitForEncrypted(5000), qPrintable(client.errorString()));
                if (point != AfterHandshake) {
                    client.write(request);
                    // WithTheRequest does not flush, so the request may still sit in the client's
                    // buffer when the close comes.
                    if (point != WithTheRequest)
                        client.flush();
                    if (point == AfterTheRequest)
                        QTest::qWait(1);
                    if (point == OnTheAnswer)
                        client.waitForReadyRead(200);
                    if (point == AfterTheAnswer) {
                        QElapsedTimer waited;
                        waited.start();
                        // Waits up to 500 ms for the first byte of the answer before closing.
                        while (client.bytesAvailable() == 0 && waited.elapsed() < 500)
                            client.waitForReadyRead(50);
                    }
                }
            }
            if (polite)
                client.disconnectFromHost();
            else
                client.abort();
            // A short wait lets a polite close finish; the round goes on even if it does not.
            if (client.state() != QAbstractSocket::UnconnectedState)
                client.waitForDisconnected(200);
        }
        // Gives the server a moment to handle the last close before the final check.
        QTest::qWait(50);
        QVERIFY2(m_server.process().state() == QProcess::Running, qPrintable(QStringLiteral("the server ended after ") + previous));
        // openssl's own client, which sends a line and its close_notify as soon as its input ends.
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (!openssl.isEmpty()) {
            // Twenty runs that alternate TLS 1.3 (even rounds) and TLS 1.2 (odd rounds).
            for (int round = 0; round < 20; ++round) {
                QProcess client;
                client.start(openssl, {QStringLiteral("s_client"), QStringLiteral("-connect"),
                                       QStringLiteral("127.0.0.1:%1").arg(m_port),
                                       round % 2 ? QStringLiteral("-tls1_2") : QStringLiteral("-tls1_3")});
                client.write("\n");
                // Closing standard input ends s_client's input, which makes it send its line and
                // close_notify.
                client.closeWriteChannel();
                QVERIFY(client.waitForFinished(10000));
                QVERIFY2(m_server.process().state() == QProcess::Running, qPrintable(QStringLiteral("openssl round %1").arg(round)));
            }
        }
        QTest::qWait(200);
        QCOMPARE(m_server.process().state(), QProcess::Running);
        // And it still serves.
        QNetworkAccessManager network;
        // After all the broken connections, a normal request must still get its 404.
        QNetworkReply *reply = askForCode(network, trusting());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        reply->deleteLater();
    }

    // Each row names an OpenSSL cipher and whether the server must agree to it. Only the ECDHE
    // suites with GCM or ChaCha20-Poly1305 are expected to be accepted.
    void tls12OffersOnlyForwardSecretAeadSuites_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ECDHE with AES-GCM") << QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256") << true;
        QTest::newRow("ECDHE with ChaCha20-Poly1305") << QStringLiteral("ECDHE-RSA-CHACHA20-POLY1305") << true;
        QTest::newRow("static RSA key exchange, GCM") << QStringLiteral("AES128-GCM-SHA256") << false;
        QTest::newRow("static RSA key exchange, CBC") << QStringLiteral("AES128-SHA") << false;
        QTest::newRow("ECDHE with CBC") << QStringLiteral("ECDHE-RSA-AES128-SHA") << false;
        QTest::newRow("ECDHE with CBC and SHA-384") << QStringLiteral("ECDHE-RSA-AES256-SHA384") << false;
    }
    void tls12OffersOnlyForwardSecretAeadSuites()
    {
        QFETCH(QString, cipher);
        QFETCH(bool, accepted);
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        QProcess client;
        client.start(openssl, {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                               QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), cipher + QStringLiteral(":@SECLEVEL=0")});
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(10000));
        const QString output = QString::fromUtf8(client.readAllStandardOutput());
        // s_client prints the negotiated suite after "Cipher is "; the suite name is compared
        // exactly.
        const bool agreed = output.contains(QStringLiteral("Cipher is ") + cipher);
        QVERIFY2(agreed == accepted, qPrintable(output.right(600) + QString::fromUtf8(client.readAllStandardError())));
    }

    void unusableFilesStopTheStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // This path is never created, so both "missing" rows point at a file that does not exist.
        const QString missing = m_certs.filePath(QStringLiteral("missing.pem"));
        const QString cert = m_cert->certificateFile, key = m_cert->keyFile;
        const auto tls = [](const QString &c, const QString &k) {
            return QStringList{QStringLiteral("--tls-cert"), c, QStringLiteral("--tls-key"), k};
        };
        // Each message must appear in standard error. The missing rows expect the path in the
        // message, and the last row passes a certificate with no key.
        QTest::newRow("certificate missing") << tls(missing, key) << "cannot read the TLS certificate " + missing;
        QTest::newRow("key missing") << tls(cert, missing) << "cannot read the TLS key " + missing;
        QTest::newRow("key given as the certificate") << tls(key, key) << "holds no PEM certificate";
        QTest::newRow("certificate given as the key") << tls(cert, cert) << "holds no PEM private key";
        QTest::newRow("key of another certificate") << tls(cert, m_other->keyFile) << "does not fit the certificate";
        QTest::newRow("certificate without key")
            << QStringList{QStringLiteral("--tls-cert"), cert} << QStringLiteral("--tls-cert and --tls-key go together");
    }
    void unusableFilesStopTheStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir data;
        QProcess process;
        // Port 0 and a new data directory keep a start that wrongly succeeds from clashing with
        // the shared server.
        process.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                      arguments + QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), data.path()});
        QVERIFY(process.waitForFinished(15000));
        QVERIFY(process.exitCode() != 0);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(message), qPrintable(error));
        // No "listening" on standard output shows that the server stopped before it began serving.
        QVERIFY(!process.readAllStandardOutput().contains("listening"));
    }

    // Starts a separate server with the EC certificate and requires it to announce an https
    // address and stop cleanly.
    void anEcKeyServesToo()
    {
        QTemporaryDir data;
        testsupport::ServerProcess server;
        server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), data.path(),
                      QStringLiteral("--tls-cert"), m_other->certificateFile, QStringLiteral("--tls-key"), m_other->keyFile});
        QVERIFY2(server.waitUntilListening(), qPrintable(server.output()));
        QVERIFY2(server.address().startsWith(QStringLiteral("https://")), qPrintable(server.address()));
        QVERIFY(server.stop());
    }
};

// Generates a `main` that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestServerTls)
#include "tst_server_tls.moc"

// The dorvelta-server program itself: options, where it says it listens, mail on the
// console and in the outbox, and a clean stop on SIGTERM.

#include "../support/server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Tests that run the built server binary as a child process and check its option parsing, the
// address it announces, the sign-in mail it prints and files, and how it shuts down on SIGTERM.
class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    // Requires `--help` to exit with code 0 and to name every listed option on standard output.
    void help()
    {
        QProcess process;
        process.start(QStringLiteral(DORVELTA_SERVER_BINARY), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        // QVERIFY2 passes the option as the failure message, so a failed run names the option that
        // was missing from the help text.
        for (const char *option : {"--port", "--host", "--data-dir", "--db", "--seed-demo", "--smtp-host", "--smtp-port",
                                   "--smtp-security", "--smtp-user", "--smtp-password-file", "--mail-from", "--tls-cert",
                                   "--tls-key", "--trusted-proxy", "--db-password-file", "--no-read-cache"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }

    // Each row is an argument list that must stop the server from starting; 70000 is above 65535,
    // the largest TCP port. The SMTP rows add `--smtp-host` or `--mail-from` where needed, so that
    // the row's named fault is the only one present.
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("port not a number") << QStringList{QStringLiteral("--port"), QStringLiteral("http")};
        QTest::newRow("port too large") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
        QTest::newRow("host not an address") << QStringList{QStringLiteral("--host"), QStringLiteral("local host")};
        QTest::newRow("unknown SMTP security")
            << QStringList{QStringLiteral("--smtp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--smtp-security"),
                           QStringLiteral("ssl"), QStringLiteral("--mail-from"), QStringLiteral("a@dorvelta.test")};
        QTest::newRow("SMTP port not a number")
            << QStringList{QStringLiteral("--smtp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--smtp-port"),
                           QStringLiteral("smtp"), QStringLiteral("--mail-from"), QStringLiteral("a@dorvelta.test")};
        QTest::newRow("SMTP options without a host")
            << QStringList{QStringLiteral("--smtp-user"), QStringLiteral("mailer")};
        QTest::newRow("SMTP without a From address") << QStringList{QStringLiteral("--smtp-host"), QStringLiteral("127.0.0.1")};
        QTest::newRow("SMTP password file missing")
            << QStringList{QStringLiteral("--smtp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--smtp-user"),
                           QStringLiteral("mailer"), QStringLiteral("--smtp-password-file"),
                           QStringLiteral("/nonexistent/smtp-password"), QStringLiteral("--mail-from"),
                           QStringLiteral("a@dorvelta.test")};
        QTest::newRow("trusted proxy not an address") << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("proxy.lan")};
    }
    void badOptions()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QProcess process;
        // `--data-dir` is added to every row so a run never writes outside a temporary directory,
        // which is removed when the function returns.
        process.start(QStringLiteral(DORVELTA_SERVER_BINARY), arguments + QStringList{QStringLiteral("--data-dir"), dir.path()});
        QVERIFY(process.waitForFinished(10000));
        // Only a nonzero exit and some text on standard error are required; the wording of the
        // error is not checked.
        QVERIFY(process.exitCode() != 0);
        QVERIFY(!process.readAllStandardError().isEmpty());
    }

    void runsMailsAndStopsCleanly()
    {
        QTemporaryDir dir;
        testsupport::ServerProcess server;
        QProcess &process = server.process();
        // Port 0 lets the operating system pick a free port; the test reads the real one back
        // through `server.port()`.
        server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dir.path(),
                      QStringLiteral("--seed-demo")});
        // On a time-out, the server's captured output becomes the failure message.
        QVERIFY2(server.waitUntilListening(10000), qPrintable(server.output()));
        const QString base = server.address();
        QVERIFY2(base.startsWith(QStringLiteral("http://")), qPrintable(base));
        QVERIFY(server.port() > 0);

        // The demo account exists; asking for its code prints the mail and files it.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(base + QStringLiteral("/api/auth/otp/request")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The address is the account that `--seed-demo` creates, so the request succeeds with 200.
        QNetworkReply *reply = network.post(request, QJsonDocument(QJsonObject{{QStringLiteral("email"), QStringLiteral("demo@dorvelta.local")},
                                                                               {QStringLiteral("purpose"), QStringLiteral("login")}}).toJson());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();

        // Captures the six-digit code as it is printed on the console; the same match is used
        // again below to look for the code in the filed mail.
        static const QRegularExpression code(QStringLiteral("code: (\\d{6})"));
        QTRY_VERIFY_WITH_TIMEOUT(code.match(server.output()).hasMatch(), 5000);
        QVERIFY(server.output().contains(QStringLiteral("To: demo@dorvelta.local")));
        QVERIFY(server.output().contains(QStringLiteral("Subject: Your Dorvelta sign-in code")));
        // Exactly one file must appear in `outbox`, and it must hold the same code the console
        // showed.
        const QStringList mails = QDir(dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files);
        QCOMPARE(mails.size(), 1);
        QFile mail(QDir(dir.filePath(QStringLiteral("outbox"))).filePath(mails.first()));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        QVERIFY(mail.readAll().contains(code.match(server.output()).captured(1).toLatin1()));

        // A request still arriving when the signal comes is finished and answered; new
        // connections are no longer accepted.
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(slow.waitForConnected(5000));
        const QByteArray body = R"({"email":"someone@example.in"})";
        // Content-Length declares the whole body, but only its first 10 bytes are sent, so the
        // request is still incomplete when the signal arrives.
        slow.write("POST /api/auth/forgot-password HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                   "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(10));
        QVERIFY(slow.waitForBytesWritten(5000));
        // Gives the server time to read the partial request before the signal is sent.
        QTest::qWait(100);
        ::kill(process.processId(), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(server.output().contains(QStringLiteral("stopping")), 5000);
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, server.port());
        // A new connection must fail within one second, which shows the listening socket is
        // already closed.
        QVERIFY(!late.waitForConnected(1000));
        // The process must still be running, because the half-sent request is still open.
        QCOMPARE(process.state(), QProcess::Running);
        slow.write(body.mid(10));
        QByteArray answer;
        // The comma operator appends whatever has arrived before each check, so an answer that
        // comes in several pieces is still matched.
        QTRY_VERIFY_WITH_TIMEOUT((answer += slow.readAll(), answer.contains("If an account exists")), 5000);
        QVERIFY(answer.startsWith("HTTP/1.1 200"));

        // Once that last request is answered, the process must exit by itself, normally and with
        // code 0.
        QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(server.output().contains(QStringLiteral("stopped")));
        // The write-ahead log was folded back into the database file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("dorvelta.sqlite-wal"))));
    }
};

// Generates a `main` that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"

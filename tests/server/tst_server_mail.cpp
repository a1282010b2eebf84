// Real mail: the service hands its mails to a local SMTP server (aiosmtpd, run by
// smtp_sink.py) and a mail that does not go out fails the request and leaves no code.

#include "server_test_kit.h"
#include "../support/server_process.h"

#include "auth/mail_message.h"
#include "auth/mailer.h"
#include "storage/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace testkit;
using dorvelta::server::ServerConfig;
using dorvelta::server::SmtpSettings;

namespace {

// The exact message the service must give whenever a mail does not go out; compared word for word.
const QString notSentMessage = QStringLiteral("We could not send the email. Try again in a few minutes.");

// A Python that has aiosmtpd: Debian's own first, as another python3 may come first on PATH.
QString pythonWithSmtpServer()
{
    // Candidates are tried in this order; the PATH entry is added only when it exists, and may be
    // the same binary tried twice.
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    // The first interpreter that imports aiosmtpd within ten seconds and exits normally with 0
    // wins; none gives an empty string, and the tests then skip.
    for (const QString &python : candidates) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return {};
}

// smtp_sink.py on a free loopback port, keeping what it receives in a temporary folder.
class SmtpSink
{
public:
    // Starts the sink script with its storage folder and, only when a user is given, the
    // credentials it should require; returns false and logs the output if it never starts
    // listening.
    bool start(const QString &python, const QString &user = {}, const QString &password = {})
    {
        QStringList arguments{QStringLiteral(DORVELTA_SMTP_SINK), QStringLiteral("--dir"), m_dir.path()};
        if (!user.isEmpty())
            arguments << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
        m_process.start(python, arguments);
        if (m_process.waitUntilListening())
            return true;
        qWarning() << "the SMTP sink did not start:" << m_process.output();
        return false;
    }

    // The port the sink is listening on, valid only after start() has returned true.
    quint16 port() const { return m_process.port(); }

    // Writes the sink's mode file in its folder; the tests use it to switch between refuse-rcpt,
    // refuse-data and accept between requests without restarting the sink.
    void setMode(const QString &mode)
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("mode")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mode.toLatin1());
    }

    // Every received message as the sink records it, read from the .json files in name order; a
    // file that can't be opened is skipped.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        const QDir dir(m_dir.path());
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }

    // The raw bytes of one message, 0 being the first: index 0 opens 0001.eml; a missing file
    // gives an empty array.
    QByteArray raw(int index) const
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("%1.eml").arg(index + 1, 4, 10, QChar(u'0'))));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    testsupport::ServerProcess m_process;
};

// One decoded header from a recorded message; an absent header gives an empty string.
QString header(const QJsonObject &message, const QString &name)
{
    return message.value(QStringLiteral("headers")).toObject().value(name).toString();
}

// The six-digit code after "code: " in the body, or an empty string when no match is found.
QString codeIn(const QJsonObject &message)
{
    static const QRegularExpression code(QStringLiteral("code: (\\d{6})"));
    return code.match(message.value(QStringLiteral("body")).toString()).captured(1);
}

QJsonObject signupRequest(const QString &email)
{
    return {{QStringLiteral("email"), email},
            {QStringLiteral("purpose"), QStringLiteral("signup")},
            {QStringLiteral("business_name"), QStringLiteral("Rao Fabrication")},
            {QStringLiteral("owner_name"), QStringLiteral("Asha Rao")}};
}

QJsonObject verifyRequest(const QString &email, const QString &code, const QString &purpose)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("code"), code}, {QStringLiteral("purpose"), purpose}};
}

// Plain SMTP to the local sink with a From mailbox and no user; callers add credentials or change
// fields as each test needs.
SmtpSettings sinkSettings(quint16 port)
{
    SmtpSettings smtp;
    smtp.host = QStringLiteral("127.0.0.1");
    smtp.port = port;
    smtp.security = SmtpSettings::Security::None;
    smtp.from = QStringLiteral("Dorvelta <no-reply@dorvelta.test>");
    return smtp;
}

// Counts the rows of a table straight from the test server's database.
qint64 rows(TestServer &server, const QString &table)
{
    return server.db().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)->integer(QStringLiteral("n"));
}

// A port where a connection is taken but the greeting never comes: the kernel accepts on
// a listening socket whether or not anybody reads it.
int postStatus(const QUrl &url, const QJsonObject &body)
{
    // A real HTTP post, for the server run as a separate program; the wait ends when the reply
    // finishes or after 15 seconds.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // A reply with no HTTP status, such as one cut off by the timeout, comes back as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

// Listens on a free loopback port and never accepts or answers, so an SMTP client that connects
// waits for a greeting that never comes.
struct SilentServer {
    QTcpServer listener;
    bool start() { return listener.listen(QHostAddress::LocalHost, 0); }
};

} // namespace

class TestServerMail : public QObject
{
    Q_OBJECT

private:
    QString m_python;
    QTemporaryDir m_secrets;

    // Writes the password and a newline to the same file on each call, replacing what was there;
    // returns an empty path if the file can't be opened.
    QString passwordFile(const QByteArray &password)
    {
        const QString path = m_secrets.filePath(QStringLiteral("smtp-password"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(password + '\n');
        return path;
    }

private slots:
    void initTestCase()
    {
        m_python = pythonWithSmtpServer();
        // The whole class is skipped when no interpreter has aiosmtpd.
        if (m_python.isEmpty())
            QSKIP("python3-aiosmtpd is not installed: the mail tests need its SMTP server");
    }

    // A full sign-up by mail: the code goes through an SMTP login to the sink, then verifies and
    // returns an access token.
    void codeArrivesThroughSmtp()
    {
        SmtpSink sink;
        QVERIFY(sink.start(m_python, QStringLiteral("mailer"), QStringLiteral("s3cret pass")));
        TestServer server;
        // The password reaches the service only through a file, the same one the sink was told to
        // require.
        const QString secret = passwordFile("s3cret pass");
        QVERIFY(server.start([&](ServerConfig &config) {
            config.smtp = sinkSettings(sink.port());
            config.smtp.user = QStringLiteral("mailer");
            config.smtp.passwordFile = secret;
        }));

        const QString email = QStringLiteral("asha@raofab.test");
        const Reply requested = server.post(QStringLiteral("/api/auth/otp/request"), signupRequest(email));
        QCOMPARE(requested.status, 200);
        const QList<QJsonObject> messages = sink.messages();
        QCOMPARE(messages.size(), 1);
        const QJsonObject mail = messages.first();
        // The envelope is checked separately from the headers: the SMTP login user, MAIL FROM
        // without the display name, and one recipient.
        QCOMPARE(mail.value(QStringLiteral("auth_user")).toString(), QStringLiteral("mailer"));
        QCOMPARE(mail.value(QStringLiteral("mail_from")).toString(), QStringLiteral("no-reply@dorvelta.test"));
        QCOMPARE(mail.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{email});
        QCOMPARE(header(mail, QStringLiteral("From")), QStringLiteral("Dorvelta <no-reply@dorvelta.test>"));
        QCOMPARE(header(mail, QStringLiteral("To")), email);
        QCOMPARE(header(mail, QStringLiteral("Subject")), QStringLiteral("Your Dorvelta sign-up code"));
        QCOMPARE(header(mail, QStringLiteral("Date")), QStringLiteral("Fri, 15 Mar 2024 12:00:00 +0000"));
        // The Message-ID must be 32 lower-case hex digits on the sender's domain.
        QVERIFY(QRegularExpression(QStringLiteral("^<[0-9a-f]{32}@dorvelta\\.test>$"))
                    .match(header(mail, QStringLiteral("Message-ID")))
                    .hasMatch());
        QCOMPARE(header(mail, QStringLiteral("MIME-Version")), QStringLiteral("1.0"));
        QVERIFY(mail.value(QStringLiteral("raw_headers")).toArray().contains(
            QStringLiteral("Content-Type: text/plain; charset=UTF-8")));
        QCOMPARE(mail.value(QStringLiteral("defects")).toArray().size(), 0);
        // Once every CRLF is removed, any LF still there was a line that ended without CR.
        QVERIFY2(!sink.raw(0).replace("\r\n", "").contains('\n'), "a line ends without CR");

        // The code in the mail signs the new account in, and no copy of it stayed on disk.
        const QString code = codeIn(mail);
        QVERIFY(!code.isEmpty());
        // The outbox folder must stay empty when real SMTP is set up, so no copy of the code is
        // kept on disk.
        const QStringList outbox = QDir(server.server().context().config.outboxDir()).entryList(QDir::Files);
        QVERIFY2(outbox.isEmpty(), qPrintable(outbox.join(u' ')));
        const Reply verified =
            server.post(QStringLiteral("/api/auth/otp/verify"), verifyRequest(email, code, QStringLiteral("signup")));
        QCOMPARE(verified.status, 200);
        QVERIFY(!verified.json().value(QStringLiteral("access_token")).toString().isEmpty());
    }

    // Subjects and bodies read the same after the trip, as decoded by Python's mail parser.
    void textSurvivesTheTrip_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("encoding");
        // Lines of dots check SMTP dot-stuffing; the expected transfer encoding is given for each
        // row.
        QTest::newRow("plain, lines of dots") << QStringLiteral("Your Dorvelta sign-in code")
                                             << QStringLiteral("First\n.\n..two dots\n. after\nlast") << "7bit";
        QTest::newRow("non-ASCII subject and body")
            << QStringLiteral("Rechnung für Café Ünal – ₹ 1,200 fällig 😀, bitte prüfen Sie die Beträge sorgfältig")
            << QStringLiteral("Grüße aus Pune — नमस्ते\n.\ntrailing space \nend") << "quoted-printable";
        // A 1200-character line can't be sent as is; an encoding that breaks it into short lines
        // is expected, and a literal "=3D" must come back as typed.
        QTest::newRow("line longer than SMTP allows")
            << QStringLiteral("Long") << QString(1200, u'x') + QStringLiteral("\nshort =3D not an escape")
            << "quoted-printable";
    }
    void textSurvivesTheTrip()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, encoding);
        SmtpSink sink;
        QVERIFY(sink.start(m_python));
        QTemporaryDir outbox;
        // A time at +05:30; 17:30 there comes out in the Date header as 12:00 +0000, so the header
        // is expected in UTC.
        const QDateTime date(QDate(2024, 3, 15), QTime(17, 30), Qt::OffsetFromUTC, 5 * 3600 + 1800);
        dorvelta::server::Mailer mailer(outbox.path(), [date] { return date; }, false,
                                        sinkSettings(sink.port()));
        QString error;
        // prepare() must succeed before send(); its error text is shown on failure.
        QVERIFY2(mailer.prepare(&error), qPrintable(error));
        QVERIFY(mailer.send({QStringLiteral("kiran@example.test"), subject, body}));

        const QList<QJsonObject> messages = sink.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(header(messages.first(), QStringLiteral("Subject")), subject);
        QCOMPARE(header(messages.first(), QStringLiteral("Content-Transfer-Encoding")), encoding);
        QCOMPARE(header(messages.first(), QStringLiteral("Date")), QStringLiteral("Fri, 15 Mar 2024 12:00:00 +0000"));
        QString received = messages.first().value(QStringLiteral("body")).toString();
        received.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The parser's body ends with one added newline, and CRLF has been turned back into LF
        // above.
        QCOMPARE(received, body + u'\n');
        QCOMPARE(messages.first().value(QStringLiteral("defects")).toArray().size(), 0);
        // Nothing on the wire is longer than a mail line may be.
        for (const QByteArray &line : sink.raw(0).split('\n'))
            QVERIFY2(line.size() <= 78, line.constData());
        // A successful SMTP send leaves nothing in the outbox folder.
        QVERIFY(QDir(outbox.path()).entryList(QDir::Files).isEmpty());
    }

    // Every way a mail can fail to go out: the request says so, no code is stored and the
    // attempt does not count against the address's hourly limit.
    void failedMailLeavesNoCode_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("recipient refused") << QStringLiteral("refuse-rcpt");
        QTest::newRow("message refused after it was sent") << QStringLiteral("refuse-data");
        QTest::newRow("nobody listening") << QStringLiteral("closed");
        QTest::newRow("wrong password") << QStringLiteral("password");
        QTest::newRow("STARTTLS required, not offered") << QStringLiteral("starttls");
        QTest::newRow("server never answers") << QStringLiteral("silent");
    }
    // Each fault makes the service's send fail in a different way; all must end the same way for
    // the client.
    void failedMailLeavesNoCode()
    {
        QFETCH(QString, fault);
        SmtpSink sink;
        QVERIFY(sink.start(m_python, QStringLiteral("mailer"), QStringLiteral("right")));
        SilentServer silent;
        QVERIFY(silent.start());
        // A port is taken and released at once, so nothing listens there when the service
        // connects.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        // Only the wrong-password row writes a password the sink will reject.
        const QString secret = passwordFile(fault == QLatin1String("password") ? "wrong" : "right");
        // The two refuse- modes are set in the sink before the request; the other faults come from
        // the service's settings.
        if (fault.startsWith(QLatin1String("refuse-")))
            sink.setMode(fault);
        TestServer server;
        QVERIFY(server.start([&](ServerConfig &config) {
            config.smtp = sinkSettings(sink.port());
            config.smtp.user = QStringLiteral("mailer");
            config.smtp.passwordFile = secret;
            if (fault == QLatin1String("closed"))
                config.smtp.port = closedPort;
            if (fault == QLatin1String("starttls"))
                config.smtp.security = SmtpSettings::Security::StartTls;
            if (fault == QLatin1String("silent")) {
                config.smtp.port = silent.listener.serverPort();
                // A short send time limit, so the silent server ends the attempt well inside the
                // ten seconds checked below.
                config.smtp.sendTimeoutMs = 1500;
            }
        }));

        const QString email = QStringLiteral("asha@raofab.test");
        QElapsedTimer timer;
        timer.start();
        // Timed so a send that hangs on the silent server shows as a failed limit, not just a slow
        // test.
        const Reply reply = server.post(QStringLiteral("/api/auth/otp/request"), signupRequest(email));
        QCOMPARE(reply.status, 502);
        QCOMPARE(reply.errorCode(), QStringLiteral("MAIL_NOT_SENT"));
        QCOMPARE(reply.errorMessage(), notSentMessage);
        QVERIFY2(timer.elapsed() < 10000, "the send was not cut off by its time limit");
        // No code stored and no mail request counted, so the failure does not use up the address's
        // hourly allowance.
        QCOMPARE(rows(server, QStringLiteral("otp_codes")), 0);
        QCOMPARE(rows(server, QStringLiteral("mail_requests")), 0);

        // Where the server saw the message before refusing it, its code does not work.
        const QList<QJsonObject> seen = sink.messages();
        // Only refuse-data lets the sink see the message before refusing it; the code in it must
        // then fail to verify.
        QCOMPARE(seen.size(), fault == QLatin1String("refuse-data") ? 1 : 0);
        if (!seen.isEmpty()) {
            const Reply verified = server.post(QStringLiteral("/api/auth/otp/verify"),
                                               verifyRequest(email, codeIn(seen.first()), QStringLiteral("signup")));
            QCOMPARE(verified.status, 400);
            QVERIFY(verified.json().value(QStringLiteral("access_token")).isUndefined());
        }
    }

    // Failed sends neither replace a code that was already sent nor count toward the hourly limit.
    void failuresKeepEarlierCodeAndSpareTheLimit()
    {
        SmtpSink sink;
        QVERIFY(sink.start(m_python));
        TestServer server;
        QVERIFY(server.start([&](ServerConfig &config) { config.smtp = sinkSettings(sink.port()); }));
        const QString email = QStringLiteral("asha@raofab.test");
        QCOMPARE(server.post(QStringLiteral("/api/auth/otp/request"), signupRequest(email)).status, 200);
        const QString code = codeIn(sink.messages().constLast());

        sink.setMode(QStringLiteral("refuse-rcpt"));
        // One more than the hourly limit; every attempt must get 502 rather than a limit error,
        // which shows that failures are not counted.
        const int attempts = server.server().context().config.mailsPerAddressPerHour + 1;
        for (int i = 0; i < attempts; ++i)
            QCOMPARE(server.post(QStringLiteral("/api/auth/otp/request"), signupRequest(email)).status, 502);
        // The code from the first, successful mail still verifies after all the failed resends.
        QCOMPARE(server.post(QStringLiteral("/api/auth/otp/verify"), verifyRequest(email, code, QStringLiteral("signup")))
                     .status,
                 200);

        // With the sink accepting again, a sign-in request succeeds and is the second mail the
        // sink has seen.
        sink.setMode(QStringLiteral("accept"));
        const QJsonObject login{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), QStringLiteral("login")}};
        QCOMPARE(server.post(QStringLiteral("/api/auth/otp/request"), login).status, 200);
        QCOMPARE(sink.messages().size(), 2);
        QCOMPARE(header(sink.messages().constLast(), QStringLiteral("Subject")),
                 QStringLiteral("Your Dorvelta sign-in code"));

        // The other mail: its answer never depends on the address, so a failure there is
        // only logged, and it is not counted either.
        sink.setMode(QStringLiteral("refuse-rcpt"));
        const QJsonObject forgot{{QStringLiteral("email"), email}};
        const Reply failed = server.post(QStringLiteral("/api/auth/forgot-password"), forgot);
        QCOMPARE(failed.status, 200);
        // The failed password-reminder send leaves the count at two, from the sign-up and the
        // sign-in mails.
        QCOMPARE(rows(server, QStringLiteral("mail_requests")), 2);
        sink.setMode(QStringLiteral("accept"));
        QCOMPARE(server.post(QStringLiteral("/api/auth/forgot-password"), forgot).status, 200);
        QCOMPARE(header(sink.messages().constLast(), QStringLiteral("Subject")), QStringLiteral("Signing in to Dorvelta"));
        QCOMPARE(rows(server, QStringLiteral("mail_requests")), 3);
    }

    // Nothing from a request or from the service's own settings can add a header or an
    // SMTP command.
    void injectionRefused_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::newRow("line break in the subject")
            << QStringLiteral("kiran@example.test") << QStringLiteral("Code\r\nBcc: thief@evil.test");
        QTest::newRow("bare LF in the subject") << QStringLiteral("kiran@example.test") << QStringLiteral("Code\nX: y");
        QTest::newRow("line break in the recipient")
            << QStringLiteral("kiran@example.test\r\nBcc: thief@evil.test") << QStringLiteral("Code");
        QTest::newRow("second recipient") << QStringLiteral("kiran@example.test,thief@evil.test")
                                          << QStringLiteral("Code");
        QTest::newRow("angle bracket in the recipient")
            << QStringLiteral("kiran@example.test> NOTIFY=NEVER") << QStringLiteral("Code");
    }
    // The mailer must refuse each row before anything reaches the sink.
    void injectionRefused()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        SmtpSink sink;
        QVERIFY(sink.start(m_python));
        QTemporaryDir outbox;
        dorvelta::server::Mailer mailer(outbox.path(), [] { return QDateTime::currentDateTimeUtc(); }, false,
                                        sinkSettings(sink.port()));
        QString error;
        QVERIFY(mailer.prepare(&error));
        // send() returns false, and the sink records no message.
        QVERIFY(!mailer.send({to, subject, QStringLiteral("body")}));
        QCOMPARE(sink.messages().size(), 0);
    }

    void injectionThroughTheApiRefused()
    {
        SmtpSink sink;
        QVERIFY(sink.start(m_python));
        TestServer server;
        QVERIFY(server.start([&](ServerConfig &config) { config.smtp = sinkSettings(sink.port()); }));
        const Reply reply = server.post(QStringLiteral("/api/auth/otp/request"),
                                        signupRequest(QStringLiteral("asha@raofab.test\r\nBcc: thief@evil.test")));
        // The API refuses the address with 422 before any mail is tried.
        QCOMPARE(reply.status, 422);
        QCOMPARE(sink.messages().size(), 0);
    }

    // Settings that would send nothing, or a password in clear, stop the service at start.
    void refusedAtStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no From address") << QStringLiteral("no-from");
        QTest::newRow("two From addresses") << QStringLiteral("two-from");
        QTest::newRow("line break in the From name") << QStringLiteral("from-break");
        QTest::newRow("password file missing") << QStringLiteral("no-file");
        QTest::newRow("user without password file") << QStringLiteral("no-password");
        QTest::newRow("password in clear to another machine") << QStringLiteral("clear");
    }
    // Each row breaks one setting on top of an otherwise valid configuration; server start must
    // fail.
    void refusedAtStart()
    {
        QFETCH(QString, fault);
        const QString secret = passwordFile("right");
        TestServer server;
        QVERIFY(!server.start([&](ServerConfig &config) {
            // Port 25 is never reached, since the start fails on the settings first.
            config.smtp = sinkSettings(25);
            config.smtp.user = QStringLiteral("mailer");
            config.smtp.passwordFile = secret;
            if (fault == QLatin1String("no-from"))
                config.smtp.from.clear();
            if (fault == QLatin1String("two-from"))
                config.smtp.from = QStringLiteral("a@dorvelta.test, b@dorvelta.test");
            if (fault == QLatin1String("from-break"))
                config.smtp.from = QStringLiteral("Dorvelta\r\nBcc: x@evil.test <a@dorvelta.test>");
            if (fault == QLatin1String("no-file"))
                config.smtp.passwordFile = m_secrets.filePath(QStringLiteral("absent"));
            if (fault == QLatin1String("no-password"))
                config.smtp.passwordFile.clear();
            // A user and password with no TLS to a host that is not loopback is refused.
            if (fault == QLatin1String("clear"))
                config.smtp.host = QStringLiteral("mail.example.test");
        }));
    }

    // The program itself: the password comes from its file, reaches the SMTP server and
    // shows up nowhere in the output, and neither does a code.
    void programKeepsSecretsOutOfItsOutput()
    {
        // The server program run as its own process with output merged, so everything it prints
        // can be searched afterwards.
        const QByteArray password = "horse-battery-staple";
        SmtpSink sink;
        QVERIFY(sink.start(m_python, QStringLiteral("mailer"), QString::fromLatin1(password)));
        const QString secret = passwordFile(password);
        QTemporaryDir data;
        testsupport::ServerProcess server;
        // Standard error is merged into the output, so a secret printed on either stream would be
        // caught.
        server.process().setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), data.path(),
                      QStringLiteral("--seed-demo"), QStringLiteral("--smtp-host"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("--smtp-port"), QString::number(sink.port()), QStringLiteral("--smtp-security"),
                      QStringLiteral("none"), QStringLiteral("--smtp-user"), QStringLiteral("mailer"),
                      QStringLiteral("--smtp-password-file"), secret, QStringLiteral("--mail-from"),
                      QStringLiteral("no-reply@dorvelta.test")});
        QVERIFY2(server.waitUntilListening(10000), qPrintable(server.output()));
        const QUrl url(server.address() + QStringLiteral("/api/auth/otp/request"));
        const QJsonObject login{{QStringLiteral("email"), QStringLiteral("demo@dorvelta.local")},
                                {QStringLiteral("purpose"), QStringLiteral("login")}};
        // The seeded demo account asks for a sign-in code; the mail must reach the sink through
        // the SMTP login.
        QCOMPARE(postStatus(url, login), 200);
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().first().value(QStringLiteral("auth_user")).toString(), QStringLiteral("mailer"));
        const QString code = codeIn(sink.messages().first());
        QVERIFY(!code.isEmpty());
        // The next request is refused at the recipient, so the program's failure log is in the
        // output too.
        sink.setMode(QStringLiteral("refuse-rcpt"));
        QCOMPARE(postStatus(url, login), 502);

        // The program is stopped first, so all of its output has been gathered before it is
        // searched.
        QVERIFY(server.stop());
        const QByteArray output = server.output().toUtf8();
        // The output must name the SMTP host and port and log the failed send, yet contain neither
        // the password nor the code.
        QVERIFY2(output.contains("SMTP 127.0.0.1:" + QByteArray::number(sink.port())), output.constData());
        QVERIFY2(output.contains("not sent"), output.constData());
        QVERIFY(!output.contains(password));
        QVERIFY(!output.contains(code.toLatin1()));
        // No mail was written to the data folder's outbox either.
        QVERIFY(QDir(data.filePath(QStringLiteral("outbox"))).entryList(QDir::Files).isEmpty());
    }

    void mailboxParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // Spaces around a bare address are trimmed, and the name is left empty.
        QTest::newRow("bare") << QStringLiteral(" no-reply@dorvelta.test ") << QString()
                              << QStringLiteral("no-reply@dorvelta.test");
        QTest::newRow("named") << QStringLiteral("Dorvelta Billing <billing@dorvelta.test>")
                               << QStringLiteral("Dorvelta Billing") << QStringLiteral("billing@dorvelta.test");
        // Quotes around the name are removed, and a comma inside them is part of the name.
        QTest::newRow("quoted name") << QStringLiteral("\"Rao, Asha\" <asha@raofab.test>") << QStringLiteral("Rao, Asha")
                                     << QStringLiteral("asha@raofab.test");
        // A non-ASCII domain is expected in its IDNA ASCII form with the xn-- prefix.
        QTest::newRow("non-ASCII domain") << QStringLiteral("info@bücher.example") << QString()
                                          << QStringLiteral("info@xn--bcher-kva.example");
    }
    void mailboxParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, address);
        // Each sample must parse; the name and address are then compared field by field.
        const auto box = dorvelta::server::parseMailbox(text);
        QVERIFY(box.has_value());
        QCOMPARE(box->name, name);
        QCOMPARE(box->address, address);
    }
};

QTEST_GUILESS_MAIN(TestServerMail)
#include "tst_server_mail.moc"

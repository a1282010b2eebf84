// A disk that fills up: every write is refused with 507 and a message that says nothing was
// saved (not the catch-all 500), the log says so once rather than per request, what was saved
// before stays whole, and writes go on once there is room again. The database lives on a small
// tmpfs the test mounts (as root; skipped where mounting is not allowed).

#include "server_test_kit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testkit;

namespace {

int g_storageWarnings = 0;
QtMessageHandler g_previous = nullptr;

void countStorageWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("out of storage space")))
        ++g_storageWarnings;
    if (g_previous)
        g_previous(type, context, message);
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestServerStorageFull : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    std::unique_ptr<TestServer> m_server;
    Account m_account;

    QString filler() const { return m_mountPoint.filePath(QStringLiteral("filler")); }
    // Takes every free byte of the small disk.
    void fill()
    {
        QFile file(filler());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        const QByteArray block(16 * 1024, 'x');
        while (file.write(block) == block.size() && file.flush()) {
        }
        // The last few bytes, one at a time.
        while (file.write("x", 1) == 1 && file.flush()) {
        }
    }
    Reply addClient(int i)
    {
        return m_server->post(QStringLiteral("/api/clients"),
                              {{QStringLiteral("name"), QStringLiteral("Client %1").arg(i)},
                               {QStringLiteral("notes"), QString(1900, QChar(u'a' + i % 26))}},
                              m_account.accessToken);
    }

private slots:
    void initTestCase()
    {
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
        if (mount.isEmpty() || !run(mount, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                            QStringLiteral("size=2m"), QStringLiteral("tmpfs"), m_mountPoint.path()}))
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        m_mounted = true;
        m_server = std::make_unique<TestServer>();
        const QString database = m_mountPoint.filePath(QStringLiteral("dorvelta.sqlite"));
        QVERIFY(m_server->start([database](dorvelta::server::ServerConfig &config) { config.databasePath = database; }));
        m_account = m_server->signUp(QStringLiteral("full@example.in"));
        QVERIFY(!m_account.accessToken.isEmpty());
        g_previous = qInstallMessageHandler(countStorageWarnings);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        m_server.reset();
        if (m_mounted)
            run(QStandardPaths::findExecutable(QStringLiteral("umount")), {QStringLiteral("-l"), m_mountPoint.path()});
    }

    void aFullDiskRefusesWritesWith507AndWritesResumeWhenThereIsRoom()
    {
        QCOMPARE(addClient(0).status, 201);
        fill();
        // Pages the database already holds may take a few more rows; then it is full.
        int saved = 1;
        Reply refused;
        for (int i = 1; i < 400 && refused.status == 0; ++i) {
            const Reply reply = addClient(i);
            if (reply.status == 201)
                ++saved;
            else
                refused = reply;
        }
        QCOMPARE(refused.status, 507);
        QCOMPARE(refused.errorCode(), QStringLiteral("INSUFFICIENT_STORAGE"));
        QCOMPARE(refused.errorMessage(),
                 QStringLiteral("The server has run out of storage space, so nothing was saved. Please try again later."));

        // Every further write is told the same, a sign-in code too; the log says it once.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(addClient(1000 + i).status, 507);
        const Reply code = m_server->post(QStringLiteral("/api/auth/otp/request"),
                                          {{QStringLiteral("email"), QStringLiteral("full@example.in")},
                                           {QStringLiteral("purpose"), QStringLiteral("login")}});
        QCOMPARE(code.status, 507);
        QCOMPARE(g_storageWarnings, 1);
        // Reads still work and show exactly what was saved.
        const Reply list = m_server->get(QStringLiteral("/api/clients?limit=100"), m_account.accessToken);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.json().value(QStringLiteral("data")).toArray().size(), saved);

        QVERIFY(QFile::remove(filler()));
        QCOMPARE(addClient(2000).status, 201);
        QCOMPARE(m_server->get(QStringLiteral("/api/clients?limit=100"), m_account.accessToken)
                     .json().value(QStringLiteral("data")).toArray().size(),
                 saved + 1);
        // A later full disk is logged again.
        fill();
        for (int i = 0; i < 400 && addClient(3000 + i).status == 201; ++i) {
        }
        QCOMPARE(g_storageWarnings, 2);
    }
};

QTEST_GUILESS_MAIN(TestServerStorageFull)
#include "tst_server_storage_full.moc"

// dorvelta-server backup / restore: a backup taken while the service writes restores to the
// records as they were at one moment, and a restore never lands on data already there.

#include "server_test_kit.h"

#include <QProcess>
#include <QTest>

using namespace testkit;

namespace {

// Every record of a list, page by page, keyed by id.
QMap<QString, QJsonObject> allRecords(TestServer &server, const QString &path, const QString &token)
{
    // Keyed by id, so a record returned on two pages is kept once.
    QMap<QString, QJsonObject> records;
    // Reads pages of 100 until a page comes back short. Example: 121 clients give pages of 100 and
    // 21, and the loop stops after the second request.
    for (int offset = 0;; offset += 100) {
        const Reply reply = server.get(QStringLiteral("%1?limit=100&offset=%2").arg(path).arg(offset), token);
        // Any failed page empties the whole result, so later comparisons fail instead of passing
        // on partial data.
        if (reply.status != 200) {
            qWarning() << "reading" << path << "failed:" << reply.status << reply.body;
            return {};
        }
        const QJsonArray page = reply.json().value(QStringLiteral("data")).toArray();
        for (const QJsonValue &row : page)
            records.insert(row.toObject().value(QStringLiteral("id")).toString(), row.toObject());
        if (page.size() < 100)
            return records;
    }
}

// Exit code and merged output of one run of the server tool. The code stays -1 unless the tool
// exits normally.
struct ToolRun {
    int code = -1;
    QString output;
};

// Runs the server binary as a separate process with command-line arguments and waits up to 60
// seconds. A crash is reported as code -1.
ToolRun runTool(const QStringList &arguments)
{
    QProcess process;
    // Merged channels let the messages checked in restoreRefuses be found whichever stream the
    // tool writes them to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(DORVELTA_SERVER_BINARY), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromLocal8Bit(process.readAll())};
}

} // namespace

// One server, account and work folder are shared by every test. initTestCase fills them once.
// restoreRefuses reuses the backup file left by the first test, or makes it if that file is
// missing.
class TestServerBackup : public QObject
{
    Q_OBJECT

    TestServer m_server;
    Account m_account;
    // Holds backup files and restore targets; QTemporaryDir removes them when the test object is
    // destroyed.
    QTemporaryDir m_work;

    QString work(const QString &name) const { return m_work.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("backup@example.in"));
        // 120 clients here plus the billed client below make the 121 checked later.
        for (int i = 0; i < 120; ++i)
            QVERIFY(!m_server.createClient(m_account, QStringLiteral("Client %1").arg(i)).isEmpty());
        const QString client = m_server.createClient(m_account, QStringLiteral("Billed Traders"));
        for (const QString kind : {QStringLiteral("quotations"), QStringLiteral("invoices")}) {
            for (int i = 0; i < 5; ++i) {
                // Five quotations and five invoices, each with one line, all for the same client.
                const QJsonArray items{line(QStringLiteral("Fitting %1").arg(i), 2, 1250.5, 18)};
                QVERIFY(!m_server.createDocument(m_account, kind, client, items).value(QStringLiteral("id")).toString().isEmpty());
            }
        }
        // An uploaded logo, as the media folder keeps it.
        QDir().mkpath(QDir(m_server.dataDir()).filePath(QStringLiteral("media")));
        QFile logo(QDir(m_server.dataDir()).filePath(QStringLiteral("media/logo-backup.png")));
        QVERIFY(logo.open(QIODevice::WriteOnly));
        // 4096 bytes of known content, compared byte for byte after the restore.
        logo.write(QByteArray(4096, '\x89'));
    }

    // Takes a backup while clients are still being written. The restored copy must hold every
    // record from before the backup exactly, plus a leading run of the clients written during it
    // and none after that run.
    void backupUnderWritesRestoresOneMoment()
    {
        const QStringList lists{QStringLiteral("/api/clients"), QStringLiteral("/api/quotations"), QStringLiteral("/api/invoices")};
        QMap<QString, QMap<QString, QJsonObject>> before;
        for (const QString &list : lists)
            before.insert(list, allRecords(m_server, list, m_account.accessToken));
        // 121 = the 120 numbered clients plus the billed one.
        QCOMPARE(before.value(lists.first()).size(), 121);

        // Clients keep being added while the copy is taken.
        const QString file = work(QStringLiteral("daily/backup.tar.gz"));
        // Started without waiting, so the loop below can keep writing while the backup runs.
        QProcess backup;
        backup.setProcessChannelMode(QProcess::MergedChannels);
        backup.start(QStringLiteral(DORVELTA_SERVER_BINARY), {QStringLiteral("backup"), file, QStringLiteral("--data-dir"), m_server.dataDir()});
        QStringList written;
        // do-while writes at least one client, even if the backup finishes almost at once.
        do {
            const QString id = m_server.createClient(m_account, QStringLiteral("Load %1").arg(written.size()));
            QVERIFY(!id.isEmpty());
            written.append(id);
            // waitForFinished is false for a process that ended while a request was answered.
        } while (!backup.waitForFinished(1) && backup.state() != QProcess::NotRunning);
        // The backup must end normally with exit code 0; its output becomes the failure message
        // otherwise.
        QCOMPARE(backup.exitStatus(), QProcess::NormalExit);
        QVERIFY2(backup.exitCode() == 0, backup.readAll().constData());
        QVERIFY(QFileInfo(file).isFile());
        // Only the finished archive may be left; no file with the .part suffix remains beside it.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));

        const QString restored = work(QStringLiteral("restored"));
        // Restores into a folder that does not exist yet, which the tool accepts.
        const ToolRun restore = runTool({QStringLiteral("restore"), file, QStringLiteral("--data-dir"), restored});
        QVERIFY2(restore.code == 0, qPrintable(restore.output));

        TestServer copy;
        // A second server started on the restored folder.
        QVERIFY(copy.start([&restored](dorvelta::server::ServerConfig &config) { config.dataDir = restored; }));
        // The sessions were restored with the rest, so the same sign-in reads the copy.
        const QMap<QString, QJsonObject> clients = allRecords(copy, lists.first(), m_account.accessToken);
        // Everything from before the backup, as it was.
        for (const QString &list : lists) {
            // The client list read above is reused; the other lists are read from the copy now.
            const QMap<QString, QJsonObject> now = list == lists.first() ? clients : allRecords(copy, list, m_account.accessToken);
            for (auto it = before.value(list).cbegin(); it != before.value(list).cend(); ++it)
                QVERIFY2(now.value(it.key()) == it.value(), qPrintable(list + u' ' + it.key()));
        }
        // Of the clients written during the backup, the first few and none after them: the
        // copy is the database at one moment, never a mix.
        const qsizetype taken = clients.size() - before.value(lists.first()).size();
        // taken counts the extra clients in the copy. Example: 121 before and 124 in the copy give
        // taken = 3, so written[0..2] must be in it and written[3] onward must not.
        QVERIFY(taken >= 0 && taken <= written.size());
        // Each captured client is compared with the live server's version of the same record.
        const QMap<QString, QJsonObject> live = allRecords(m_server, lists.first(), m_account.accessToken);
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(clients.contains(written.at(i)), i < taken);
            if (i < taken)
                QCOMPARE(clients.value(written.at(i)), live.value(written.at(i)));
        }
        qInfo("%lld clients written during the backup, %lld of them in it", qlonglong(written.size()), qlonglong(taken));

        // The media folder comes back with the database.
        QFile logo(QDir(restored).filePath(QStringLiteral("media/logo-backup.png")));
        QVERIFY(logo.open(QIODevice::ReadOnly));
        QCOMPARE(logo.readAll(), QByteArray(4096, '\x89'));
    }

    // Each row expects exit code 1 and a phrase in the tool's output.
    void restoreRefuses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("folderInUse");
        QTest::addColumn<QString>("message");
        // Restoring over the running server's own data folder must be refused.
        QTest::newRow("a folder with data") << QStringLiteral("daily/backup.tar.gz") << true << QStringLiteral("is not empty");
        QTest::newRow("no such file") << QStringLiteral("missing.tar.gz") << false << QStringLiteral("there is no backup file");
        QTest::newRow("not a backup") << QStringLiteral("other.tar.gz") << false << QStringLiteral("is not a backup");
    }
    void restoreRefuses()
    {
        QFETCH(QString, file);
        QFETCH(bool, folderInUse);
        QFETCH(QString, message);
        // Any gzipped tar without our marker.
        if (!QFileInfo::exists(work(QStringLiteral("other.tar.gz")))) {
            // Made on the first row that needs it; later rows reuse the same archive.
            QDir().mkpath(work(QStringLiteral("other")));
            QFile(work(QStringLiteral("other/notes.txt"))).open(QIODevice::WriteOnly);
            QCOMPARE(QProcess::execute(QStringLiteral("tar"), {QStringLiteral("-czf"), work(QStringLiteral("other.tar.gz")),
                                                               QStringLiteral("-C"), work(QStringLiteral("other")), QStringLiteral(".")}), 0);
        }
        // If this test runs alone, the backup file is created here.
        if (!QFileInfo::exists(work(QStringLiteral("daily/backup.tar.gz"))))
            QVERIFY(runTool({QStringLiteral("backup"), work(QStringLiteral("daily/backup.tar.gz")), QStringLiteral("--data-dir"), m_server.dataDir()}).code == 0);
        // Fresh targets are named by data tag, so each row gets its own empty folder.
        const QString target = folderInUse ? m_server.dataDir() : work(QStringLiteral("fresh-%1").arg(QTest::currentDataTag()));
        const ToolRun run = runTool({QStringLiteral("restore"), work(file), QStringLiteral("--data-dir"), target});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        // The server's own data is untouched.
        QCOMPARE(allRecords(m_server, QStringLiteral("/api/quotations"), m_account.accessToken).size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_server_backup.moc"

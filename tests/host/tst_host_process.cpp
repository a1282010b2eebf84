// The desktop program as a process: a service address it must not use is told on the terminal
// too, and the exit code says the program did not run. The window is ended the way a desktop
// session ends it (SIGTERM), which closes it in order rather than killing it.

#include "core/network/api_endpoints.h"
#include "core/network/service_address.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestHostProcess : public QObject {
    Q_OBJECT

private slots:
    void startupProblemIsToldOnTheTerminal_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("starts");
        QTest::newRow("unencrypted to another machine") << "http://203.0.113.7/api" << false;
        QTest::newRow("not a web address") << "ftp://files.example.in/api" << false;
        QTest::newRow("local server") << "http://127.0.0.1:9/api" << true;
    }
    void startupProblemIsToldOnTheTerminal()
    {
        QFETCH(QString, address);
        QFETCH(bool, starts);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove(QLatin1String(service_address::environmentVariable));

        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DORVELTA_HOST_BINARY), {"--server", address});
        QVERIFY(process.waitForStarted(10000));
        QByteArray errors;
        if (starts) {
            // Nothing to wait for on the terminal: give the window time to come up.
            QTest::qWait(1500);
            QCOMPARE(process.state(), QProcess::Running);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((errors += process.readAllStandardError()).contains("\n"), 10000);
            QCOMPARE(process.state(), QProcess::Running); // the window still says why
        }
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        errors += process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);

        const QString told = QString::fromLocal8Bit(errors);
        if (starts) {
            QVERIFY2(!told.contains("cannot start"), qPrintable(told));
            QCOMPARE(process.exitCode(), 0);
        } else {
            QVERIFY2(told.contains("Dorvelta cannot start: " + ApiEndpoints::baseUrlProblem(address)), qPrintable(told));
            QCOMPARE(process.exitCode(), 1);
        }
    }

    // Without a session bus the program starts no bus of its own: nothing started with its
    // environment is left running once it has gone.
    void leavesNothingRunningWithoutASessionBus()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.path()); // no "bus" socket in it
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove(QLatin1String(service_address::environmentVariable));

        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DORVELTA_HOST_BINARY), {"--server", "http://127.0.0.1:9/api"});
        QVERIFY(process.waitForStarted(10000));
        QTest::qWait(1500); // the session restore has read the credential store by now
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));

        const QByteArray marker = "HOME=" + home.path().toLocal8Bit();
        QStringList left;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!pid.toInt() || !environ.open(QIODevice::ReadOnly))
                continue;
            if (environ.readAll().split('\0').contains(marker)) {
                QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
                name.open(QIODevice::ReadOnly);
                left.append(pid + u' ' + QString::fromLocal8Bit(name.readAll().trimmed()));
            }
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"

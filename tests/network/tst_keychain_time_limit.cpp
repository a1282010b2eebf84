// A desktop whose D-Bus session has no secrets service running: the bus starts one on demand and
// waits for it, 25 seconds, before it gives up. The keychain is taken as unreachable after its own
// shorter limit, so the app reaches its first screen in a few seconds, keeps the tokens in memory,
// and says so. The bus here is a private one whose secrets service never comes up.

#include "app_shell/router_provider.h"
#include "core/router/router.h"
#include "core/state/provider_container.h"
#include "core/storage/secure_storage.h"
#include "main.h"
#include "support/await.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestKeychainTimeLimit : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QProcess _bus;

    bool writeFile(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        QVERIFY(QDir(_dir.path()).mkpath("services"));
        QVERIFY(writeFile(_dir.filePath("session.conf"),
                          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:dir=" + _dir.path().toUtf8() + "</listen>"
                          "<servicedir>" + _dir.filePath("services").toUtf8() + "</servicedir>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
        // Started on demand, it exits at once without taking its name: the bus keeps callers waiting.
        QVERIFY(writeFile(_dir.filePath("services/org.freedesktop.secrets.service"),
                          "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/true\n"));
        _bus.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + _dir.filePath("session.conf")});
        if (!_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed (Debian package dbus)");
        QTRY_VERIFY_WITH_TIMEOUT(_bus.canReadLine(), 5000);
        const QByteArray address = _bus.readLine().trimmed();
        QVERIFY(address.startsWith("unix:"));

        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_CURRENT_DESKTOP", "GNOME"); // a desktop whose keychain is the secrets service
        qputenv("HOME", _dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", _dir.filePath("config").toUtf8());
    }

    void cleanupTestCase()
    {
        _bus.kill();
        _bus.waitForFinished(5000);
    }

    void unansweredReadGivesUpWithinTheLimit()
    {
        state::ProviderContainer container;
        int told = 0;
        auto sub = container.listen(keychainUnavailableProvider, [&told](bool unavailable) { told += unavailable ? 1 : 0; });
        auto storage = container.read(secureStorageProvider);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(!testsupport::await(storage->accessToken()));
        QVERIFY2(clock.elapsed() < (keychainAnswerLimit + 3s).count(), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(told, 1);

        // From then on the tokens live in memory, without asking the bus again.
        clock.restart();
        testsupport::await(storage->saveSession("a-1", "r-1"));
        QCOMPARE(testsupport::await(storage->refreshToken()).value_or(""), QString("r-1"));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(told, 1);
    }

    void appReachesItsFirstScreen()
    {
        state::ProviderContainer *previous = state::ProviderContainer::current();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<DorveltaApp> app(startApp());
        app->resize(420, 760);
        app->show();
        state::ProviderContainer *container = state::ProviderContainer::current();
        auto router = container->read(routerProvider);
        QTRY_VERIFY_WITH_TIMEOUT(router->location() == QLatin1String("/onboarding") || router->location() == QLatin1String("/login"),
                                 int((keychainAnswerLimit + 5s).count()));
        QVERIFY(container->read(keychainUnavailableProvider));
        app.reset();
        state::ProviderContainer::setCurrent(previous);
    }
};

QTEST_MAIN(TestKeychainTimeLimit)
#include "tst_keychain_time_limit.moc"

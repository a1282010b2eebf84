// The keychain store on a machine without a D-Bus session bus: it goes to memory at once and
// says so, instead of calling D-Bus (which would autolaunch a bus daemon that outlives the app).

#include "core/storage/secure_storage.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

class TestKeychainWithoutBus : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a DBUS_SESSION_BUS_ADDRESS value (empty means unset) and whether a file named
    // bus exists in XDG_RUNTIME_DIR with the answer sessionBusReachable must give.
    void busIsFoundWhereLibdbusLooks_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("nothing") << QByteArray() << false << false;
        QTest::newRow("per-user socket") << QByteArray() << true << true;
        QTest::newRow("address given") << QByteArray("unix:path=/run/user/1000/bus") << false << true;
        // The disabled: address counts as no bus even when the per-user socket file is there.
        QTest::newRow("switched off") << QByteArray("disabled:") << true << false;
    }
    void busIsFoundWhereLibdbusLooks()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, socket);
        QFETCH(bool, reachable);
        QTemporaryDir runtime;
        if (socket) {
            // An empty ordinary file is created at that path; the row expects its presence alone
            // to count.
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        // Every row sets or clears both variables, so nothing from an earlier row carries into the
        // next.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        if (address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QCOMPARE(sessionBusReachable(), reachable);
    }

    void withoutABusTheItemsLiveInMemory()
    {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // told counts calls to the callback handed to keychainCredentialStore.
        int told = 0;
        CredentialStore store = keychainCredentialStore(QStringLiteral("DorveltaTest"), [&told] { ++told; });
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("access_token"))), std::optional<QString>());
        // The first read already runs the callback once.
        QCOMPARE(told, 1);
        QCoro::waitFor(store.write(QStringLiteral("access_token"), QStringLiteral("abc")));
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("access_token"))), std::optional<QString>(QStringLiteral("abc")));
        QCoro::waitFor(store.remove(QStringLiteral("access_token")));
        QCOMPARE(QCoro::waitFor(store.read(QStringLiteral("access_token"))), std::optional<QString>());
        // After the write, the read and the remove, the callback has still run only once.
        QCOMPARE(told, 1);
    }
};

QTEST_GUILESS_MAIN(TestKeychainWithoutBus)
#include "tst_keychain_without_bus.moc"

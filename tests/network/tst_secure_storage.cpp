// The token store: both tokens written and deleted in order, and the keychain fallback on a machine
// where no keychain can be reached (forced here by pointing D-Bus at nothing).

#include "core/state/provider_container.h"
#include "core/storage/secure_storage.h"
#include "support/await.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

class TestSecureStorage : public QObject {
    Q_OBJECT

private slots:
    void sessionRoundTrip();
    void unreachableKeychainKeepsTokensInMemoryAndSaysSoOnce();
};

void TestSecureStorage::sessionRoundTrip()
{
    auto items = std::make_shared<QMap<QString, QString>>();
    QStringList order;
    CredentialStore inner = memoryCredentialStore(items);
    CredentialStore traced{inner.read,
                           [inner, &order](QString key, QString value) {
                               order << "write " + key;
                               return inner.write(key, value);
                           },
                           [inner, &order](QString key) {
                               order << "remove " + key;
                               return inner.remove(key);
                           }};
    SecureStorage storage(traced);
    QVERIFY(!testsupport::await(storage.accessToken()));

    testsupport::await(storage.saveSession("a-1", "r-1"));
    QCOMPARE(testsupport::await(storage.accessToken()).value_or(""), QString("a-1"));
    QCOMPARE(testsupport::await(storage.refreshToken()).value_or(""), QString("r-1"));
    testsupport::await(storage.clear());
    QVERIFY(items->isEmpty());
    QCOMPARE(order, QStringList({"write access_token", "write refresh_token", "remove access_token", "remove refresh_token"}));
}

void TestSecureStorage::unreachableKeychainKeepsTokensInMemoryAndSaysSoOnce()
{
    QTemporaryDir home;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("HOME", home.path().toUtf8());

    state::ProviderContainer container;
    int told = 0;
    auto sub = container.listen(keychainUnavailableProvider, [&told](bool unavailable) { told += unavailable ? 1 : 0; });
    auto storage = container.read(secureStorageProvider);

    QVERIFY(!testsupport::await(storage->accessToken()));
    testsupport::await(storage->saveSession("a-1", "r-1"));
    QCOMPARE(testsupport::await(storage->accessToken()).value_or(""), QString("a-1"));
    QCOMPARE(testsupport::await(storage->refreshToken()).value_or(""), QString("r-1"));
    testsupport::await(storage->clear());
    QVERIFY(!testsupport::await(storage->refreshToken()));

    QCOMPARE(told, 1);
    QVERIFY(container.read(keychainUnavailableProvider));
    // Nothing was written to a plain file on the way.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
}

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"

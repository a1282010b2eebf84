// The token store: both tokens written and deleted in order, and the keychain fallback on a machine
// where no keychain can be reached (forced here by pointing D-Bus at nothing).

#include "core/state/provider_container.h"
#include "core/storage/secure_storage.h"
#include "support/await.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

// Exercises SecureStorage over in-memory credential stores: the order of its keychain writes and
// removals, which service a stored session is handed to, and the memory fallback when no D-Bus
// session bus can be reached.
class TestSecureStorage : public QObject {
    Q_OBJECT

private slots:
    void sessionRoundTrip();
    void sessionIsOnlyGivenToTheServiceThatIssuedIt_data();
    void sessionIsOnlyGivenToTheServiceThatIssuedIt();
    void unreachableKeychainKeepsTokensInMemoryAndSaysSoOnce();
};

// Reads go straight to the inner store, while every write and remove is logged first, so the final
// comparison checks the exact order in which SecureStorage touches the keychain.
void TestSecureStorage::sessionRoundTrip()
{
    // The map is shared so the test can still inspect what was kept after the storage is done with
    // it.
    auto items = std::make_shared<QMap<QString, QString>>();
    QStringList order;
    CredentialStore inner = memoryCredentialStore(items);
    // `inner` is copied into each lambda and `order` is captured by reference; both outlive
    // `storage`, which is local to this function.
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
    // A fresh empty store has no access token, so the first read gives nothing.
    QVERIFY(!testsupport::await(storage.accessToken()));

    testsupport::await(storage.saveSession("a-1", "r-1"));
    QCOMPARE(testsupport::await(storage.accessToken()).value_or(""), QString("a-1"));
    QCOMPARE(testsupport::await(storage.refreshToken()).value_or(""), QString("r-1"));
    testsupport::await(storage.clear());
    QVERIFY(items->isEmpty());
    // Clearing also removes the session_service key, even though no write of it appears in the
    // log.
    QCOMPARE(order, QStringList({"write access_token", "write refresh_token", "remove access_token", "remove refresh_token",
                                 "remove session_service"}));
}

// Each row saves a session for one address and reads it back for another. A session is given only
// when the two addresses match exactly, or when it was saved without one.
void TestSecureStorage::sessionIsOnlyGivenToTheServiceThatIssuedIt_data()
{
    QTest::addColumn<QString>("savedFor"); // empty: stored before sessions named their service
    QTest::addColumn<QString>("readBy");
    QTest::addColumn<bool>("given");
    const QString local = "http://127.0.0.1:8787/api";
    const QString deployed = "https://dorvelta.example.in/api";
    QTest::newRow("same service") << deployed << deployed << true;
    QTest::newRow("local session, deployed service") << local << deployed << false;
    QTest::newRow("deployed session, local service") << deployed << local << false;
    // The host matches but the path differs, so the comparison covers the whole address, not only
    // the host.
    QTest::newRow("same host, other path") << deployed << "https://dorvelta.example.in/other/api" << false;
    QTest::newRow("stored before the service was named") << QString() << deployed << true;
}

void TestSecureStorage::sessionIsOnlyGivenToTheServiceThatIssuedIt()
{
    QFETCH(QString, savedFor);
    QFETCH(QString, readBy);
    QFETCH(bool, given);
    auto items = std::make_shared<QMap<QString, QString>>();
    testsupport::await(SecureStorage(memoryCredentialStore(items), savedFor).saveSession("a-1", "r-1"));
    // The saved address is stored under its own key next to the tokens.
    QCOMPARE(items->value(SecureStorage::serviceKey), savedFor);

    const SecureStorage reader(memoryCredentialStore(items), readBy);
    QCOMPARE(testsupport::await(reader.accessToken()).has_value(), given);
    QCOMPARE(testsupport::await(reader.refreshToken()).has_value(), given);
    // Signing in to the new service replaces the old session, and signing out leaves nothing.
    SecureStorage writer(memoryCredentialStore(items), readBy);
    testsupport::await(writer.saveSession("a-2", "r-2"));
    QCOMPARE(testsupport::await(reader.accessToken()).value_or(""), QString("a-2"));
    // Clearing must remove the service key as well; otherwise the map would not be empty.
    testsupport::await(writer.clear());
    QVERIFY(items->isEmpty());
}

void TestSecureStorage::unreachableKeychainKeepsTokensInMemoryAndSaysSoOnce()
{
    QTemporaryDir home;
    // The bus address is a socket path inside an empty temporary directory, so no bus answers.
    // HOME and config point there too, so any file a fallback wrote would land where the iterator
    // below searches.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("HOME", home.path().toUtf8());

    state::ProviderContainer container;
    int told = 0;
    // The listener is attached before the storage is read, so the first report of an unavailable
    // keychain is counted. Only `true` values add to `told`.
    auto sub = container.listen(keychainUnavailableProvider, [&told](bool unavailable) { told += unavailable ? 1 : 0; });
    auto storage = container.read(secureStorageProvider);

    QVERIFY(!testsupport::await(storage->accessToken()));
    testsupport::await(storage->saveSession("a-1", "r-1"));
    QCOMPARE(testsupport::await(storage->accessToken()).value_or(""), QString("a-1"));
    QCOMPARE(testsupport::await(storage->refreshToken()).value_or(""), QString("r-1"));
    testsupport::await(storage->clear());
    QVERIFY(!testsupport::await(storage->refreshToken()));

    // Six reads and writes produced one report, and the provider still holds `true` afterwards.
    QCOMPARE(told, 1);
    QVERIFY(container.read(keychainUnavailableProvider));
    // Nothing was written to a plain file on the way.
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // On failure, the message names the first file that was found.
    QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
}

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"

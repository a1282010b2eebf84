// Which service the app talks to: the --server option, then DORVELTA_SERVER, then the address a
// previous --server left behind, then the built-in local server; what is remembered for later.

#include "core/network/api_endpoints.h"
#include "core/network/service_address.h"
#include "core/platform/platform_services.h"

#include <QTest>

using service_address::Choice;

namespace {
using Text = std::optional<QString>;
// Two distinct https addresses, so each row shows which source won.
const QString remote = QStringLiteral("https://dorvelta.example.in/api");
const QString other = QStringLiteral("https://books.example.com/api");
} // namespace

// Registered so `std::optional<QString>` can serve as a data column, with an empty optional
// meaning the source gave nothing.
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Choice::Remember)

class TestServiceAddress : public QObject {
    Q_OBJECT

private slots:
    // The precedence is the option, then the environment, then the stored address, then the local
    // default. Only an option changes what is remembered: it is stored when accepted, and
    // "default", in any case, forgets.
    void choice_data()
    {
        QTest::addColumn<Text>("option");
        QTest::addColumn<Text>("environment");
        QTest::addColumn<Text>("stored");
        QTest::addColumn<QString>("used");
        QTest::addColumn<Choice::Remember>("remember");
        // The built-in address is passed to `choose` as the last fallback and is expected whenever
        // nothing else applies.
        const QString local = ApiEndpoints::baseUrl();
        const Text none;
        using R = Choice::Remember;
        QTest::newRow("nothing given: the local server") << none << none << none << local << R::unchanged;
        QTest::newRow("option, remembered") << Text(remote) << none << none << remote << R::store;
        QTest::newRow("option wins over the environment") << Text(remote) << Text(other) << none << remote << R::store;
        QTest::newRow("option wins over the stored address") << Text(remote) << none << Text(other) << remote << R::store;
        QTest::newRow("environment, not remembered") << none << Text(other) << none << other << R::unchanged;
        QTest::newRow("environment wins over the stored address") << none << Text(other) << Text(remote) << other << R::unchanged;
        QTest::newRow("stored address on a later start") << none << none << Text(remote) << remote << R::unchanged;
        QTest::newRow("\"default\" goes back and forgets") << Text("default") << none << Text(remote) << local << R::forget;
        QTest::newRow("\"Default\" too") << Text("Default") << Text(other) << none << local << R::forget;
        // "default" from the environment selects the local server but leaves the stored address in
        // place.
        QTest::newRow("\"default\" in the environment keeps the stored address")
            << none << Text("default") << Text(remote) << local << R::unchanged;
        // Whitespace-only or empty values count as absent, so the stored address is used.
        QTest::newRow("blank option counts as none") << Text("  ") << none << Text(remote) << remote << R::unchanged;
        QTest::newRow("blank environment counts as none") << none << Text("") << Text(remote) << remote << R::unchanged;
        QTest::newRow("trailing slash and blanks dropped") << Text(" " + remote + "/ ") << none << none << remote << R::store;
        // Plain http to another host is still returned but never stored, so the stored https
        // address survives.
        QTest::newRow("unsafe address used (and refused at start) but never remembered")
            << Text("http://books.example.com/api") << none << Text(remote) << "http://books.example.com/api" << R::unchanged;
        QTest::newRow("plain http to this computer is remembered")
            << Text("http://127.0.0.1:9000/api") << none << none << "http://127.0.0.1:9000/api" << R::store;
    }
    void choice()
    {
        QFETCH(Text, option);
        QFETCH(Text, environment);
        QFETCH(Text, stored);
        QFETCH(QString, used);
        QFETCH(Choice::Remember, remember);
        // `choose` only decides; it reads no environment and writes no preferences, which is why
        // each row gives all three sources directly.
        const Choice c = service_address::choose(option, environment, stored, ApiEndpoints::baseUrl());
        QCOMPARE(c.baseUrl, used);
        QCOMPARE(c.remember, remember);
    }

    // Three starts over one preferences store, as the program makes them.
    void remembersAcrossStarts()
    {
        // An in-memory preferences store is registered so `resolve` reads and writes it instead of
        // real settings. The environment variable is unset so the caller's shell cannot affect the
        // first start.
        platform::registerPreferencesStore(platform::inMemoryPreferences());
        qunsetenv(service_address::environmentVariable);
        QCOMPARE(service_address::resolve(remote), remote);
        QCOMPARE(platform::preferencesStore().value(service_address::preferenceKey).toString(), remote);
        // On the second start no option is given, so the address stored by the first start is
        // used.
        QCOMPARE(service_address::resolve(std::nullopt), remote);

        qputenv(service_address::environmentVariable, other.toUtf8());
        // The environment overrides for this start only; after it is unset, the stored address
        // comes back.
        QCOMPARE(service_address::resolve(std::nullopt), other);
        qunsetenv(service_address::environmentVariable);
        QCOMPARE(service_address::resolve(std::nullopt), remote);

        // "default" returns the built-in address and removes the key, so the next start without
        // options also uses it.
        QCOMPARE(service_address::resolve(QStringLiteral("default")), ApiEndpoints::baseUrl());
        QVERIFY(!platform::preferencesStore().value(service_address::preferenceKey).isValid());
        QCOMPARE(service_address::resolve(std::nullopt), ApiEndpoints::baseUrl());
        // Global platform services are reset so later tests start without this preferences store.
        platform::resetForTests();
    }
};

QTEST_GUILESS_MAIN(TestServiceAddress)
#include "tst_service_address.moc"

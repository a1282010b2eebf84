// Start-up and sign-out through the real session controller: the router follows the AuthState that
// the controller publishes in the container.

#include "app_shell/app_shell.h"
#include "app_shell/router_provider.h"
#include "features/auth/presentation/auth_controller.h"
#include "main.h"
#include "core/state/provider_container.h"
#include "support/test_data.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QApplication>
#include <QDate>
#include <QJsonObject>
#include <QLocale>
#include <QStackedWidget>
#include <QTest>

using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {
const QJsonObject user = testsupport::record(QStringLiteral("user"));
const QJsonObject business = testsupport::record(QStringLiteral("business"));

Reply meAnswer() { return Reply::json(200, QJsonObject{{"user", user}, {"business", business}}); }

AuthStatus statusOf(ServiceHarness &h) { return h.container.read(authControllerProvider).status; }
} // namespace

class TestAppNavigation : public QObject {
    Q_OBJECT

private slots:
    void startUp_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<Reply>("me");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<bool>("shell");
        QTest::newRow("no stored session") << false << meAnswer() << "/onboarding" << false;
        QTest::newRow("session accepted") << true << meAnswer() << "/dashboard" << true;
        QTest::newRow("profile request fails") << true << Reply::error(500, "Database down") << "/onboarding" << false;
    }
    // The splash screen shows while the session is checked, then the redirect decides.
    void startUp()
    {
        QFETCH(bool, storedSession);
        QFETCH(Reply, me);
        QFETCH(QString, landing);
        QFETCH(bool, shell);
        ServiceHarness h;
        if (storedSession)
            h.signIn();
        h.server.on("GET", "/auth/me", me.after(150));
        DorveltaApp app(&h.container);
        app.resize(420, 760);
        app.show();
        Router &router = appRouter(&h.container);
        if (storedSession) {
            QCOMPARE(router.location(), QStringLiteral("/"));
            QCOMPARE(router.currentPage()->objectName(), QStringLiteral("splashScreen"));
        }
        QTRY_COMPARE(router.location(), landing);
        QCOMPARE(router.isShellShown(), shell);
        QVERIFY(!router.canPop());
        if (shell)
            QCOMPARE(qobject_cast<AppShell *>(router.shellWidget())->inner()->navBar()->selectedIndex(), 0);
    }

    // While the session is still being checked nothing is redirected.
    void checkingDoesNotRedirect()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", Reply::noAnswer());
        DorveltaApp app(&h.container);
        Router &router = appRouter(&h.container);
        router.go(QStringLiteral("/dashboard"));
        QTest::qWait(50);
        QCOMPARE(statusOf(h), AuthStatus::checking);
        QCOMPARE(router.location(), QStringLiteral("/dashboard"));
    }

    // The desktop's back keys close the top page once the user is signed in.
    void backKeysPop_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        const QKeyCombination altLeft(Qt::AltModifier, Qt::Key_Left);
        QTest::newRow("Alt+Left") << altLeft;
        // Whatever else the platform calls "back".
        for (const QKeySequence &seq : QKeySequence::keyBindings(QKeySequence::Back))
            if (seq.count() == 1 && seq[0] != altLeft)
                QTest::addRow("platform %s", qPrintable(seq.toString())) << seq[0];
    }
    void backKeysPop()
    {
        QFETCH(QKeyCombination, keys);
        const Qt::Key key = keys.key();
        const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        DorveltaApp app(&h.container);
        app.resize(420, 760);
        app.show();
        QApplication::setActiveWindow(&app);
        QVERIFY(QTest::qWaitForWindowActive(&app));
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        router.push(QStringLiteral("/clients/new"));
        router.push(QStringLiteral("/settings"));
        QTest::keyClick(&app, key, modifiers);
        QCOMPARE(router.location(), QStringLiteral("/clients/new"));
        QTest::keyClick(&app, key, modifiers);
        QCOMPARE(router.location(), QStringLiteral("/dashboard"));
        QTest::keyClick(&app, key, modifiers);
        QCOMPARE(router.location(), QStringLiteral("/dashboard"));
    }

    // Signing out from the settings area ends on "/onboarding" without the bar and without a way back.
    void signOutFromSettings()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        h.server.on("POST", "/auth/logout", Reply::json(200, QJsonObject{}));
        DorveltaApp app(&h.container);
        app.resize(420, 760);
        app.show();
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/manage-account"));

        testsupport::await(h.container.notifier(authControllerProvider)->logout(), 5000);
        QCOMPARE(statusOf(h), AuthStatus::unauthenticated);
        QTRY_COMPARE(router.location(), QStringLiteral("/onboarding"));
        QCOMPARE(router.stack(), QStringList{QStringLiteral("/onboarding")});
        QVERIFY(!router.isShellShown());
        QVERIFY(!router.shellWidget());
        QVERIFY(!router.canPop());
        QTest::keyClick(&app, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
        router.go(QStringLiteral("/settings"));
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
    }
    // The app runs in US English whatever locale the machine (here: the test) set before it.
    void startsInUsEnglish_data()
    {
        QTest::addColumn<QLocale>("machine");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("Hindi") << QLocale(QLocale::Hindi, QLocale::India);
        QTest::newRow("British English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
    }
    void startsInUsEnglish()
    {
        QFETCH(QLocale, machine);
        QLocale::setDefault(machine);
        QCOMPARE(QLocale().name(), machine.name());
        state::ProviderContainer *previous = state::ProviderContainer::current();
        std::unique_ptr<DorveltaApp> app(startApp());
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
        QCOMPARE(QLocale().toString(QDate(2024, 3, 9), QStringLiteral("MMMM d")), QStringLiteral("March 9"));
        app.reset();
        state::ProviderContainer::setCurrent(previous);
    }
};

QTEST_MAIN(TestAppNavigation)
#include "tst_app_navigation.moc"

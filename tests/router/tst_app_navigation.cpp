// Start-up and sign-out through the real session controller: the router follows the AuthState that
// the controller publishes in the container.

#include "app_shell/app_shell.h"
#include "app_shell/router_provider.h"
#include "features/auth/presentation/auth_controller.h"
#include "main.h"
#include "core/network/api_endpoints.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/search_picker.h"
#include "core/state/provider_container.h"
#include "support/test_data.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QShortcut>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {
const QJsonObject user = testsupport::record(QStringLiteral("user"));
const QJsonObject business = testsupport::record(QStringLiteral("business"));

Reply meAnswer() { return Reply::json(200, QJsonObject{{"user", user}, {"business", business}}); }

AuthStatus statusOf(ServiceHarness &h) { return h.container.read(authControllerProvider).status; }

// The app in a phone-sized window at the front, so that keys reach it.
bool showActive(QWidget &app)
{
    app.resize(420, 760);
    app.show();
    QApplication::setActiveWindow(&app);
    return QTest::qWaitForWindowActive(&app);
}

SearchPicker<QString> clientPicker()
{
    return {.title = QStringLiteral("Select client"), .items = {QStringLiteral("Acme Interiors"), QStringLiteral("Zen Studio")},
            .labelOf = [](const QString &name) { return name; }, .addLabel = QStringLiteral("Add new client")};
}

AppDialog::Confirm deleteQuestion() { return {.title = QStringLiteral("Delete client?"), .message = QStringLiteral("This cannot be undone.")}; }

// `closedEmpty`: whether the sheet closed without a choice.
QCoro::Task<> pickOn(QWidget *page, std::optional<bool> &closedEmpty)
{
    const std::optional<QString> chosen = co_await showSearchPicker(page, clientPicker());
    closedEmpty = !chosen.has_value();
}

// `closedEmpty`: whether the dialog closed without a yes.
QCoro::Task<> confirmOn(QWidget *page, std::optional<bool> &closedEmpty)
{
    const bool yes = co_await AppDialog::confirm(page, deleteQuestion());
    closedEmpty = !yes;
}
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
        QVERIFY(showActive(app));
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

    // Escape goes back from the pages that have nothing to lose, as their back button does; a sheet
    // open over one closes first.
    void escapeGoesBack_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("withSheet");
        QTest::newRow("tax rates") << "/tax-rates" << false;
        QTest::newRow("tax rates, sheet open") << "/tax-rates" << true;
        QTest::newRow("client detail") << "/clients/c1" << false;
    }
    void escapeGoesBack()
    {
        QFETCH(QString, page);
        QFETCH(bool, withSheet);
        ServiceHarness h;
        state::ProviderContainer::setCurrent(&h.container);
        const auto unset = qScopeGuard([] { state::ProviderContainer::setCurrent(nullptr); });
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        DorveltaApp app(&h.container);
        QVERIFY(showActive(app));
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        router.push(page);
        QWidget *screen = router.currentPage();
        if (withSheet) {
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("addButton")), Qt::LeftButton);
            QTRY_VERIFY(app.findChild<QWidget *>(QStringLiteral("modalSheet")));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!app.findChild<QWidget *>(QStringLiteral("modalSheet")));
            QCOMPARE(router.location(), page);
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen, Qt::Key_Escape);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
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
    // The access token has run out while the user fills in the profile setup. A refused save after
    // a good refresh is an ordinary failed save; a refused refresh ends the session, and the gate
    // takes the user off a page that cannot work without a business.
    void expiredTokenOnSetup_data()
    {
        QTest::addColumn<Reply>("refresh");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QString>("notice");
        const Reply newPair = Reply::json(200, QJsonObject{{"access_token", "access-2"}, {"refresh_token", "refresh-2"}});
        QTest::newRow("save refused after refresh") << newPair << "/setup" << "GSTIN must be 15 characters";
        // The save's own failure is the last word: the service's text for the first 401.
        QTest::newRow("refresh refused") << Reply::error(401, "Refresh token expired") << "/onboarding" << "Token expired";
    }
    void expiredTokenOnSetup()
    {
        QFETCH(Reply, refresh);
        QFETCH(QString, landing);
        QFETCH(QString, notice);
        ServiceHarness h;
        // The screens find their services through the current container.
        state::ProviderContainer::setCurrent(&h.container);
        const auto unset = qScopeGuard([] { state::ProviderContainer::setCurrent(nullptr); });
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        h.server.on("PUT", "/business", QList<Reply>{Reply::error(401, "Token expired", "TOKEN_EXPIRED"),
                                                     Reply::error(422, "GSTIN must be 15 characters", "VALIDATION_ERROR")});
        h.server.on("POST", "/auth/refresh", refresh);
        DorveltaApp app(&h.container);
        app.resize(420, 760);
        app.show();
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        router.go(QStringLiteral("/setup"));
        QWidget *setup = router.currentPage();
        QCOMPARE(setup->objectName(), QStringLiteral("profileSetupScreen"));
        QTest::keyClicks(setup->findChild<AppTextField *>(QStringLiteral("gstinField"))->lineEdit(), QStringLiteral("27AAB"));
        QTest::mouseClick(setup->findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);

        QTRY_COMPARE(AppSnack::currentMessage(&app), notice);
        QTRY_COMPARE(router.location(), landing);
        QCOMPARE(statusOf(h) == AuthStatus::authenticated, landing == QStringLiteral("/setup"));
        QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    }

    // "/setup" is for a signed-in user, "/otp-verify" for a code that was asked for.
    void signedOutGate_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("landing");
        QTest::newRow("setup") << "/setup" << "/onboarding";
        QTest::newRow("code entry without a code") << "/otp-verify" << "/login";
    }
    void signedOutGate()
    {
        QFETCH(QString, location);
        QFETCH(QString, landing);
        ServiceHarness h;
        DorveltaApp app(&h.container);
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/onboarding"));
        router.push(location);
        QCOMPARE(router.location(), landing);
    }

    // A sheet or dialog over a page keeps the keyboard: Tab never reaches the page beneath, and
    // Escape or the back keys close the overlay, not the page.
    void overlayKeepsKeyboard_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QKeyCombination>("keys");
        const QKeyCombination escape(Qt::NoModifier, Qt::Key_Escape);
        const QKeyCombination back(Qt::AltModifier, Qt::Key_Left);
        QTest::newRow("picker, Escape") << false << escape;
        QTest::newRow("picker, back") << false << back;
        QTest::newRow("dialog, Escape") << true << escape;
        QTest::newRow("dialog, back") << true << back;
    }
    void overlayKeepsKeyboard()
    {
        QFETCH(bool, dialog);
        QFETCH(QKeyCombination, keys);
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        DorveltaApp app(&h.container);
        QVERIFY(showActive(app));
        Router &router = appRouter(&h.container);
        QTRY_COMPARE(router.location(), QStringLiteral("/dashboard"));
        router.push(QStringLiteral("/clients/new"));
        QWidget *page = router.currentPage();

        // Whatever is asked, the answer is "nothing".
        std::optional<bool> closedEmpty;
        QCoro::Task<> asking = dialog ? confirmOn(page, closedEmpty) : pickOn(page, closedEmpty);
        QWidget *overlay = nullptr;
        if (dialog) {
            QTRY_VERIFY((overlay = page->findChild<QDialog *>(QStringLiteral("confirmDialog"))));
            QVERIFY(QTest::qWaitForWindowActive(overlay));
        } else {
            QTRY_VERIFY((overlay = app.findChild<SearchPickerSheet *>()));
        }
        const auto inside = [overlay] {
            QWidget *f = QApplication::focusWidget();
            return f && (f == overlay || overlay->isAncestorOf(f));
        };
        QTRY_VERIFY(inside());
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i < 6 ? Qt::Key_Tab : Qt::Key_Backtab);
            QVERIFY2(inside(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none"));
        }

        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY(closedEmpty.has_value());
        QVERIFY(*closedEmpty);
        QCOMPARE(router.location(), QStringLiteral("/clients/new"));
        // With the overlay gone the back keys reach the page again.
        QApplication::setActiveWindow(&app);
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QTest::keyClick(&app, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(router.location(), QStringLiteral("/dashboard"));
    }

    // An address that would carry the tokens unencrypted to another machine stops the app before
    // anything is sent, and the window says why.
    void insecureAddressStopsStart()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", meAnswer());
        ApiClientOptions options = h.container.read(apiClientOptionsProvider);
        options.baseUrl = QStringLiteral("http://api.dorvelta.example/api");
        h.container.set(apiClientOptionsProvider, options);
        DorveltaApp app(&h.container);
        app.resize(420, 760);
        app.show();
        QWidget *face = app.pages()->currentWidget();
        QVERIFY(face);
        QCOMPARE(face->objectName(), QStringLiteral("startupError"));
        QCOMPARE(face->findChild<QLabel *>(QStringLiteral("startupErrorText"))->text(), ApiEndpoints::baseUrlProblem(options.baseUrl));
        QCOMPARE(app.pages()->count(), 1);
        // No router, so no session controller: the stored session is not even restored.
        QVERIFY(!h.container.exists(routerProvider));
        QVERIFY(!h.container.exists(authControllerProvider));
        QVERIFY(!app.findChild<QShortcut *>());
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

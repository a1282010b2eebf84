// The whole sign-in flow through the app's own window against a real dorvelta-server on a loopback
// port: sign up with the mailed code, describe the business, reach the dashboard; start again with
// the same credential store and land on the dashboard at once; sign out; log in again.

#include "app_shell/router_provider.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/digit_box.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "support/await.h"
#include "support/live_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using AppRun = testsupport::LiveApp;
using testsupport::typeIntoFocus;

class TestAuthEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void signUpRestartSignOutLogIn();
    void passwordResetShowsTheRefusedAddress();
};

// Both blocks share one credential map, so the second start sees whatever the first run stored.
// Each block builds and then destroys its own app against the same server.
void TestAuthEndToEnd::signUpRestartSignOutLogIn()
{
    testsupport::LiveServer server;
    QVERIFY2(server.start(), "dorvelta-server did not start");
    // The shared map acts as the app's credential store. It outlives the first app because it is
    // held by pointer, and later checks look for the access token in it and expect it to be empty
    // after sign-out.
    auto tokens = std::make_shared<QMap<QString, QString>>();

    {
        AppRun app(tokens, server.apiBase());
        // The longer timeout leaves room for the start-up session check. With an empty store it
        // settles on onboarding.
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/onboarding"), 10000);
        app.click("getStartedButton");
        QTRY_COMPARE(app.location(), QString("/login"));

        // The sign-up tab is picked first so that the business and full name fields that follow
        // are typed into the sign-up form.
        QTest::mouseClick(app.page()->findChild<ModeTabs *>()->signupTab(), Qt::LeftButton);
        app.type("businessNameField", QStringLiteral("Rao Interiors"));
        app.type("fullNameField", QStringLiteral("Anil Rao"));
        app.type("emailField", QStringLiteral("anil@rao.in"));
        app.click("sendCodeButton");
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/otp-verify"), 10000);

        QString code;
        // The assignment inside the condition re-reads the code on every poll, so once the loop
        // ends `code` holds the first non-empty code. Zero skips nothing, because this server has
        // sent no mail yet.
        QTRY_VERIFY_WITH_TIMEOUT(!(code = server.codeAfter(0)).isEmpty(), 10000);
        // Typing must wait until focus rests on a digit box, because typeIntoFocus sends keys to
        // whichever widget has focus.
        QTRY_VERIFY(qobject_cast<DigitBox *>(QApplication::focusWidget()));
        typeIntoFocus(code);
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/setup"), 10000);
        // After verification the navigation stack is just the setup page, so there is no way back
        // to the code or login screens.
        QCOMPARE(app.router().stack(), QStringList{"/setup"});
        // Verifying the code wrote an access token into the shared store, and that token is what
        // the restart below relies on.
        QVERIFY(tokens->contains(SecureStorage::accessTokenKey));

        app.type("phoneField", QStringLiteral("+91 98765 43210"));
        app.type("cityField", QStringLiteral("Mumbai"));
        app.click("saveButton");
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/dashboard"), 10000);
        QVERIFY(app.router().isShellShown());
        // The session's business now carries the phone that was saved, not just the fields given
        // at sign-up.
        QCOMPARE(app.session().business->phone.value_or(""), QString("+91 98765 43210"));
    }

    // Started again with the same credential store: straight to the dashboard, with the profile
    // as the service stored it.
    {
        AppRun app(tokens, server.apiBase());
        QStringList seen;
        // Every location the router reports is recorded, so the test can prove onboarding was
        // never shown, even briefly.
        connect(&app.router(), &Router::locationChanged, app.window.get(), [&](const QString &l) { seen << l; });
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/dashboard"), 10000);
        // Landing on the dashboard is not enough: the restart must not pass through onboarding on
        // the way.
        QVERIFY(!seen.contains("/onboarding"));
        QCOMPARE(app.session().business->name, QString("Rao Interiors"));
        QCOMPARE(app.session().business->ownerName, QString("Anil Rao"));
        QCOMPARE(app.session().business->phone.value_or(""), QString("+91 98765 43210"));
        QCOMPARE(app.session().business->city.value_or(""), QString("Mumbai"));

        // Signing out (what the settings screen does) ends on the onboarding screen.
        testsupport::await(app.container->notifier(authControllerProvider)->logout());
        QTRY_COMPARE(app.location(), QString("/onboarding"));
        QVERIFY(!app.router().isShellShown());
        // Signing out removed every entry from the credential store.
        QVERIFY(tokens->isEmpty());

        // And in again, this time as a log-in.
        app.click("loginLink");
        QTRY_COMPARE(app.location(), QString("/login"));
        app.type("emailField", QStringLiteral("anil@rao.in"));
        // Counting the mails first lets codeAfter skip the sign-up mail. Without it the old code
        // would be read and typed.
        const int mailsBefore = int(server.mails().size());
        app.click("sendCodeButton");
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/otp-verify"), 10000);
        QString code;
        QTRY_VERIFY_WITH_TIMEOUT(!(code = server.codeAfter(mailsBefore)).isEmpty(), 10000);
        QTRY_VERIFY(qobject_cast<DigitBox *>(QApplication::focusWidget()));
        typeIntoFocus(code);
        QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/dashboard"), 10000);
        // The log-in ends with only the dashboard on the stack; setup is not shown again for an
        // existing business.
        QCOMPARE(app.router().stack(), QStringList{"/dashboard"});
    }
}

void TestAuthEndToEnd::passwordResetShowsTheRefusedAddress()
{
    testsupport::LiveServer server;
    QVERIFY2(server.start(), "dorvelta-server did not start");
    // A fresh, empty credential store makes the app start on onboarding.
    AppRun app(std::make_shared<QMap<QString, QString>>(), server.apiBase());
    QTRY_COMPARE_WITH_TIMEOUT(app.location(), QString("/onboarding"), 10000);
    // The page is reached by going to its route directly rather than through the UI.
    app.router().go(QStringLiteral("/forgot-password"));
    // The page is built after navigation, so the field is polled for first and only then looked up
    // for use.
    QTRY_VERIFY(app.find<AppTextField>("emailField"));
    auto *email = app.find<AppTextField>("emailField");
    // The page gives the email field focus when it opens.
    QTRY_VERIFY(email->lineEdit()->hasFocus());

    // Nothing typed, then a malformed address: each is refused by the service and shown, the field
    // marked, and the page stays.
    for (const auto &[typed, message] : {std::pair{QString(), QStringLiteral("Email is required.")},
                                         std::pair{QStringLiteral("anil@rao"), QStringLiteral("Enter a valid email address.")}}) {
        // Return in the field submits the form. Each case feeds a value the service refuses.
        email->setText(typed);
        QTest::keyClick(email->lineEdit(), Qt::Key_Return);
        // Each refused value produces its own snack text: the first case shows "Email is
        // required." and the second shows the invalid-address message.
        QTRY_COMPARE_WITH_TIMEOUT(AppSnack::currentMessage(app.page()), message, 10000);
        QVERIFY(email->hasError());
        QCOMPARE(app.location(), QString("/forgot-password"));
        // Each round waits for the button to leave its loading state before the next value is
        // submitted.
        QTRY_VERIFY(!app.find<AppButton>("sendResetLinkButton")->isLoading());
    }
    email->setText(QStringLiteral("anil@rao.in"));
    // Changing the text alone clears the error mark left by the last refusal.
    QVERIFY(!email->hasError());
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    // A valid address leads to the confirmation text rather than a snack.
    QTRY_VERIFY_WITH_TIMEOUT(app.find<QWidget>("sentText")->isVisible(), 10000);
}

// QTEST_MAIN provides the full application object that the widgets need.
QTEST_MAIN(TestAuthEndToEnd)
#include "tst_auth_end_to_end.moc"

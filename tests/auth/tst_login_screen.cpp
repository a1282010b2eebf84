// The sign-in screen: the checks before a code is asked for, what is sent in each mode, the switch
// to sign-up for an unknown address, and the failures shown.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/auth_widgets.h"
#include "auth_fixture.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

using authtest::AuthFixture;
using testsupport::Reply;

namespace {

// Registers the screen under /login through the fixture and shows the window, so each case starts
// with the screen visible and /login as the current location.
LoginScreen *openLogin(AuthFixture &f)
{
    auto *s = f.open(QStringLiteral("/login"), new LoginScreen(*f.router));
    f.show();
    return s;
}

// Looks the field up by object name; findChild returns nullptr when no child has that name.
AppTextField *field(LoginScreen *s, const char *name) { return s->findChild<AppTextField *>(QString::fromLatin1(name)); }
AppButton *sendButton(LoginScreen *s) { return s->findChild<AppButton *>(QStringLiteral("sendCodeButton")); }

// Clearing first lets a row overwrite whatever the field already holds; keyClicks goes through the
// line edit, so the screen sees the text as if a person typed it.
void type(AppTextField *f, const QString &text)
{
    f->lineEdit()->clear();
    QTest::keyClicks(f->lineEdit(), text);
}

// Returns text() of the auth::FadingText child with that object name, which is how the headline
// and subline are compared.
QString shownText(LoginScreen *s, const char *name)
{
    return s->findChild<auth::FadingText *>(QString::fromLatin1(name))->text();
}

} // namespace

// Each private slot is one QTest case; a slot paired with a _data slot runs once per row that the
// _data slot adds.
class TestLoginScreen : public QObject {
    Q_OBJECT

private slots:
    void opensInLoginMode();
    void submit_data();
    void submit();
    void unknownAddressSwitchesToSignup();
    void failureIsShown_data();
    void failureIsShown();
    void switchingModesKeepsNamesButLoginDoesNotSendThem();
    void secondPressWhileBusySendsNothing();
};

void TestLoginScreen::opensInLoginMode()
{
    AuthFixture f;
    auto *s = openLogin(f);
    QVERIFY(!s->isSignup());
    // The headline holds a line break, so the exact string includes "\n".
    QCOMPARE(shownText(s, "headline"), QString("Welcome\nback"));
    QCOMPARE(shownText(s, "subline"), QString("Log in to manage your quotes and invoices."));
    QCOMPARE(sendButton(s)->text(), QString("Send login code"));
    QCOMPARE(s->findChild<auth::TextLink *>(QStringLiteral("switchModeLink"))->fullText(), QString("Don't have an account?  Sign up free"));
    // In log-in mode the business name field is hidden; it is checked again after the switch to
    // sign-up.
    QVERIFY(!field(s, "businessNameField")->isVisible());

    // The sign-up tab is clicked directly; the headline, subline, button text and link text are
    // checked right after, so they change on the click itself.
    QTest::mouseClick(s->findChild<ModeTabs *>()->signupTab(), Qt::LeftButton);
    QVERIFY(s->isSignup());
    QCOMPARE(shownText(s, "headline"), QString("Create your\naccount"));
    QCOMPARE(shownText(s, "subline"), QString("Set up your business in under a minute."));
    QCOMPARE(sendButton(s)->text(), QString("Send code"));
    QCOMPARE(s->findChild<auth::TextLink *>(QStringLiteral("switchModeLink"))->fullText(), QString("Already have an account?  Log in"));
    // QTRY is used because the field is only expected to become visible eventually, not at the
    // moment of the click.
    QTRY_VERIFY(field(s, "businessNameField")->isVisible());
}

void TestLoginScreen::submit_data()
{
    QTest::addColumn<bool>("signup");
    QTest::addColumn<QString>("businessName");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("notice");        // refused with this notice, or sent when empty
    QTest::addColumn<QJsonObject>("body");

    // Expected request bodies: a log-in body holds only email and purpose, while a sign-up body
    // adds business_name and owner_name, all with surrounding blanks trimmed.
    const QJsonObject login{{"email", "anil@rao.in"}, {"purpose", "login"}};
    const QJsonObject signup{{"email", "anil@rao.in"}, {"purpose", "signup"}, {"business_name", "Rao Interiors"}, {"owner_name", "Anil Rao"}};
    const QString noEmail = QStringLiteral("Please enter your email address");
    const QString missing = QStringLiteral("Please fill in all required fields");
    const QString invalid = QStringLiteral("Please enter a valid email address");

    // These rows fix the order of checks: an empty or all-blank address is refused first, even in
    // sign-up with empty names; only then are the names checked, and only after that the address
    // format.
    QTest::newRow("empty address") << false << "" << "" << "" << noEmail << QJsonObject();
    QTest::newRow("only blanks") << false << "" << "" << "   " << noEmail << QJsonObject();
    QTest::newRow("sign-up: address checked first") << true << "" << "" << "" << noEmail << QJsonObject();
    QTest::newRow("sign-up without business name") << true << "" << "Anil Rao" << "anil@rao.in" << missing << QJsonObject();
    QTest::newRow("sign-up with a blank full name") << true << "Rao Interiors" << "   " << "anil@rao.in" << missing << QJsonObject();
    // Empty names with a malformed address give the missing-fields notice, not the invalid-address
    // one, which shows the names are checked before the format.
    QTest::newRow("sign-up names checked before the address") << true << "" << "" << "not-an-address" << missing << QJsonObject();
    // A valid address here needs exactly one at-sign, a dot after it with at least one character
    // following, and no blank inside.
    QTest::newRow("no dot after the at-sign") << false << "" << "" << "anil@rao" << invalid << QJsonObject();
    QTest::newRow("dot only before the at-sign") << false << "" << "" << "anil.rao@in" << invalid << QJsonObject();
    QTest::newRow("nothing after the dot") << false << "" << "" << "anil@rao." << invalid << QJsonObject();
    QTest::newRow("two at-signs") << false << "" << "" << "anil@rao@x.in" << invalid << QJsonObject();
    QTest::newRow("blank inside") << false << "" << "" << "anil rao@x.in" << invalid << QJsonObject();
    QTest::newRow("no at-sign") << false << "" << "" << "anil.rao.in" << invalid << QJsonObject();
    // Names are typed even though this row logs in; the submit branch types them in sign-up mode
    // and then switches back, and the body must still leave them out.
    QTest::newRow("log-in, blanks around the address") << false << "ignored" << "ignored" << "  anil@rao.in  " << "" << login;
    QTest::newRow("sign-up, blanks around everything") << true << " Rao Interiors " << "  Anil Rao" << "anil@rao.in " << "" << signup;
    QTest::newRow("shortest valid address") << false << "" << "" << "a@b.c" << ""
                                            << QJsonObject{{"email", "a@b.c"}, {"purpose", "login"}};
}

void TestLoginScreen::submit()
{
    QFETCH(bool, signup);
    QFETCH(QString, businessName);
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QFETCH(QString, notice);
    QFETCH(QJsonObject, body);

    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{{"message", "sent"}}));
    auto *s = openLogin(f);
    // A non-empty businessName makes even a log-in row visit sign-up mode, so names can be typed
    // into fields that are hidden in log-in mode.
    if (signup || !businessName.isEmpty()) {
        // Names typed in sign-up mode stay in their fields after switching back to log-in.
        QTest::mouseClick(s->findChild<ModeTabs *>()->signupTab(), Qt::LeftButton);
        type(field(s, "businessNameField"), businessName);
        type(field(s, "fullNameField"), fullName);
        if (!signup)
            QTest::mouseClick(s->findChild<ModeTabs *>()->loginTab(), Qt::LeftButton);
    }
    type(field(s, "emailField"), email);
    QTest::mouseClick(sendButton(s), Qt::LeftButton);

    // A refused row expects the notice right after the click, with no waiting, so validation
    // happens before any request is made.
    if (!notice.isEmpty()) {
        QCOMPARE(AppSnack::currentMessage(s), notice);
        QVERIFY(!s->isLoading());
        // The short wait gives any stray request time to reach the server before checking that
        // none arrived.
        QTest::qWait(50);
        QVERIFY(f.h.server.requests().isEmpty());
        QCOMPARE(f.router->location(), QString("/login"));
        return;
    }
    // On success the code screen is pushed on top of /login rather than replacing it, as the stack
    // check below shows.
    QTRY_COMPARE(f.router->location(), QString("/otp-verify"));
    QCOMPARE(f.router->stack(), (QStringList{"/login", "/otp-verify"}));
    const auto sent = f.h.server.requests("POST", "/auth/otp/request");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).json().toObject(), body);
    // The code screen opened by the router must carry the same email, purpose and names as the
    // request body.
    auto *code = qobject_cast<OtpVerificationScreen *>(f.router->currentPage());
    QVERIFY(code);
    QCOMPARE(code->email(), body.value("email").toString());
    QCOMPARE(code->purpose(), body.value("purpose").toString());
    // value_or("absent") and toString("absent") make a missing optional name on the screen match a
    // missing key in the body, so log-in rows compare equal too.
    QCOMPARE(code->businessName().value_or("absent"), body.value("business_name").toString("absent"));
    QCOMPARE(code->ownerName().value_or("absent"), body.value("owner_name").toString("absent"));
    QVERIFY(!s->isLoading());
}

void TestLoginScreen::unknownAddressSwitchesToSignup()
{
    AuthFixture f;
    // A 404 with ACCOUNT_NOT_FOUND is the one failure that switches the screen to sign-up instead
    // of only showing a notice.
    f.h.server.on("POST", "/auth/otp/request", Reply::error(404, "No account with this email", "ACCOUNT_NOT_FOUND"));
    auto *s = openLogin(f);
    type(field(s, "emailField"), QStringLiteral("new@rao.in"));
    QTest::mouseClick(sendButton(s), Qt::LeftButton);

    QTRY_VERIFY(s->isSignup());
    // The notice is the screen's own text, not the server message, and the typed address stays in
    // its field.
    QCOMPARE(AppSnack::currentMessage(s), QString("No account with that email — fill in your business details to sign up."));
    QCOMPARE(field(s, "emailField")->text(), QString("new@rao.in"));
    QCOMPARE(sendButton(s)->text(), QString("Send code"));
    QTRY_VERIFY(field(s, "businessNameField")->isVisible());
    QVERIFY(!s->isLoading());
    QCOMPARE(f.router->location(), QString("/login"));
}

void TestLoginScreen::failureIsShown_data()
{
    // refuse makes the server turn away connections, so the request fails without any HTTP reply.
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QString>("notice");
    QTest::newRow("service error") << false << Reply::error(429, "Too many codes requested. Try again later.", "RATE_LIMITED")
                                   << "Too many codes requested. Try again later.";
    // A default Reply is enough here because no connection is ever accepted; the notice is the
    // screen's own text for an unreachable server.
    QTest::newRow("server unreachable") << true << Reply() << "Could not reach the server. Check your connection.";
}

void TestLoginScreen::failureIsShown()
{
    QFETCH(bool, refuse);
    QFETCH(Reply, answer);
    QFETCH(QString, notice);
    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/request", answer);
    auto *s = openLogin(f);
    // Connections are refused only after the handler is registered, so the handler is there but
    // never reached.
    if (refuse)
        f.h.server.refuseConnections();
    type(field(s, "emailField"), QStringLiteral("anil@rao.in"));
    QTest::mouseClick(sendButton(s), Qt::LeftButton);
    // Loading must be on right after the click and off again once the failure arrives; a failure
    // leaves the screen in log-in mode on /login.
    QVERIFY(s->isLoading());
    QTRY_VERIFY(!s->isLoading());
    QCOMPARE(AppSnack::currentMessage(s), notice);
    QVERIFY(!s->isSignup());
    QCOMPARE(f.router->location(), QString("/login"));
}

void TestLoginScreen::switchingModesKeepsNamesButLoginDoesNotSendThem()
{
    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{{"message", "sent"}}));
    auto *s = openLogin(f);
    // The same link flips the mode in both directions, so three clicks go to sign-up, back to
    // log-in and to sign-up again.
    auto *link = s->findChild<auth::TextLink *>(QStringLiteral("switchModeLink"));
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(s->isSignup());
    type(field(s, "businessNameField"), QStringLiteral("Rao Interiors"));
    type(field(s, "fullNameField"), QStringLiteral("Anil Rao"));
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(!s->isSignup());
    // QTRY because the field is only expected to hide eventually after the switch back to log-in.
    QTRY_VERIFY(!field(s, "businessNameField")->isVisible());
    QTest::mouseClick(link, Qt::LeftButton);
    // Text typed into the name fields survives a round trip through log-in mode.
    QCOMPARE(field(s, "businessNameField")->text(), QString("Rao Interiors"));
    QCOMPARE(field(s, "fullNameField")->text(), QString("Anil Rao"));

    // The last switch uses the log-in tab rather than the link, so both ways into log-in mode lead
    // to the same body.
    QTest::mouseClick(s->findChild<ModeTabs *>()->loginTab(), Qt::LeftButton);
    type(field(s, "emailField"), QStringLiteral("anil@rao.in"));
    QTest::mouseClick(sendButton(s), Qt::LeftButton);
    QTRY_COMPARE(f.h.server.requests("POST", "/auth/otp/request").size(), 1);
    const QJsonObject body = f.h.server.requests("POST", "/auth/otp/request").at(0).json().toObject();
    // Even with both name fields filled, a log-in request carries neither name key.
    QVERIFY(!body.contains("business_name"));
    QVERIFY(!body.contains("owner_name"));
}

void TestLoginScreen::secondPressWhileBusySendsNothing()
{
    AuthFixture f;
    // The 200 ms delay keeps the request open while the second click and the Return key arrive.
    f.h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{{"message", "sent"}}).after(200));
    auto *s = openLogin(f);
    type(field(s, "emailField"), QStringLiteral("anil@rao.in"));
    QTest::mouseClick(sendButton(s), Qt::LeftButton);
    QVERIFY(sendButton(s)->isLoading());
    QTest::mouseClick(sendButton(s), Qt::LeftButton);
    // Return in the email field is another way to submit; it is also expected to send nothing
    // while a request is pending.
    QTest::keyClick(field(s, "emailField")->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(f.router->location(), QString("/otp-verify"));
    // Exactly one request and one pushed page show that neither the second click nor the Return
    // key submitted again.
    QCOMPARE(f.h.server.requests("POST", "/auth/otp/request").size(), 1);
    QCOMPARE(f.router->stack(), (QStringList{"/login", "/otp-verify"}));
}

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"

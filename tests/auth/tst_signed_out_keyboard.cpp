// The signed-out screens with the keyboard alone: which control has the focus when a screen
// opens, what Enter, Escape and the arrow keys do on each control, where the focus goes after a
// refusal, and that a focused control looks focused.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/auth_widgets.h"
#include "features/auth/presentation/digit_box.h"
#include "signed_out_screens.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using authtest::AuthFixture;
using testsupport::Reply;

namespace {

// The named control that holds the focus (a field's inner editor counts as the field).
QString focusName()
{
    // Walks up from the focused widget to the first ancestor with a name other than "editor".
    // Focus in a field's inner line edit then reports the field's own name. Returns an empty
    // string when nothing has focus or no ancestor is named.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && w->objectName() != QLatin1String("editor"))
            return w->objectName();
    return QString();
}

// Returns null when the screen has no widget with that name.
QWidget *named(QWidget *screen, const QString &name) { return screen->findChild<QWidget *>(name); }

// A 422 answer that names the fields it refuses, as dorvelta-server writes it.
Reply validationError(const QString &field, const QString &problem)
{
    // Puts the problem both in the message and in a fields map keyed by the refused field. A
    // screen can then mark that field, e.g. "gstin" in the setup screen.
    const QJsonObject error{{"code", "VALIDATION_ERROR"}, {"message", problem}, {"fields", QJsonObject{{field, problem}}}};
    return Reply::json(422, QJsonObject{{"error", error}});
}

// Scripts the three endpoints the keys rows reach. The code request succeeds, the password reset
// is refused with a field error on email, and the business PUT succeeds.
void scriptServer(AuthFixture &f)
{
    f.h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{{"message", "sent"}}));
    f.h.server.on("POST", "/auth/forgot-password",
                  validationError(QStringLiteral("email"), QStringLiteral("Enter a valid email address.")));
    f.h.server.on("PUT", "/business", Reply::json(200, authtest::business));
}

} // namespace

class TestSignedOutKeyboard : public QObject {
    Q_OBJECT

private slots:
    void firstFocus_data();
    void firstFocus();
    void keys_data();
    void keys();
    void unknownAddressMovesFocusToBusinessName();
    void incompleteCodeReturnsFocusToFirstEmptyBox();
    void refusedFieldIsMarkedNamedAndKeepsTheButtonClear();
    void focusIsVisible_data();
    void focusIsVisible();
};

// The screen key is passed to openSignedOut; the expected value is the object name focusName()
// reports.
void TestSignedOutKeyboard::firstFocus_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("focused");
    QTest::newRow("onboarding") << "onboarding" << "getStartedButton";
    QTest::newRow("log-in") << "login" << "emailField";
    QTest::newRow("code") << "otp" << "digitBox0";
    QTest::newRow("password reset") << "forgot" << "emailField";
    QTest::newRow("setup") << "setup" << "phoneField";
}

void TestSignedOutKeyboard::firstFocus()
{
    QFETCH(QString, screen);
    QFETCH(QString, focused);
    AuthFixture f;
    authtest::openSignedOut(f, screen);
    // QTRY because a screen may hand out its first focus after being shown.
    QTRY_COMPARE(focusName(), focused);
}

void TestSignedOutKeyboard::keys_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("focus");  // the control the key goes to (empty: where the screen put it)
    QTest::addColumn<QString>("typed");  // typed into that control first
    QTest::addColumn<int>("key");
    // kind and value are split at the first colon in keys(), so "location:/login" checks that the
    // router is at /login.
    QTest::addColumn<QString>("expected"); // location:, notice:, focus:, page:, mode: or request:

    // The right arrow moves to page 1, and keys() also checks that automatic advancing stops once
    // the user has moved.
    QTest::newRow("onboarding right arrow") << "onboarding" << "" << "" << int(Qt::Key_Right) << "page:1";
    // On the first slide the left arrow stays on page 0 and leaves automatic advancing on.
    QTest::newRow("onboarding left arrow on the first slide") << "onboarding" << "" << "" << int(Qt::Key_Left) << "page:0";
    QTest::newRow("onboarding Enter on get started") << "onboarding" << "getStartedButton" << "" << int(Qt::Key_Return) << "location:/login";
    // The keypad Enter key is accepted on a link as well as Return.
    QTest::newRow("onboarding Enter on the log-in link") << "onboarding" << "loginLink" << "" << int(Qt::Key_Enter) << "location:/login";

    QTest::newRow("log-in Enter, no address") << "login" << "emailField" << "" << int(Qt::Key_Return)
                                              << "notice:Please enter your email address";
    // With an address typed, the scripted code request succeeds and the screen moves on to the
    // code entry page.
    QTest::newRow("log-in Enter, address") << "login" << "emailField" << "anil@rao.in" << int(Qt::Key_Return) << "location:/otp-verify";
    QTest::newRow("log-in Enter on the sign-up tab") << "login" << "signupTab" << "" << int(Qt::Key_Return) << "mode:signup";
    QTest::newRow("log-in Space on the sign-up tab") << "login" << "signupTab" << "" << int(Qt::Key_Space) << "mode:signup";
    QTest::newRow("log-in Enter on the link") << "login" << "switchModeLink" << "" << int(Qt::Key_Return) << "mode:signup";
    // Enter in a field that is not the last moves the focus to the next field instead of
    // submitting.
    QTest::newRow("sign-up Enter in business name") << "signup" << "businessNameField" << "Rao Interiors" << int(Qt::Key_Return)
                                                    << "focus:emailField";

    QTest::newRow("code Enter, incomplete") << "otp" << "digitBox0" << "" << int(Qt::Key_Return) << "notice:Enter the 6-digit code";
    // Escape works from any box, not only the first.
    QTest::newRow("code Escape") << "otp" << "digitBox2" << "" << int(Qt::Key_Escape) << "location:/login";

    QTest::newRow("reset Escape") << "forgot" << "emailField" << "" << int(Qt::Key_Escape) << "location:/login";
    // The expected notice is the refusal scripted in scriptServer, so the short address must reach
    // the server.
    QTest::newRow("reset Enter") << "forgot" << "emailField" << "anil" << int(Qt::Key_Return)
                                 << "notice:Enter a valid email address.";

    QTest::newRow("setup Enter in phone") << "setup" << "phoneField" << "98765" << int(Qt::Key_Return) << "focus:addressField";
    QTest::newRow("setup Enter in GSTIN") << "setup" << "gstinField" << "" << int(Qt::Key_Return) << "focus:panField";
    // Enter in PAN, the last field, saves: exactly one PUT is expected.
    QTest::newRow("setup Enter in PAN saves") << "setup" << "panField" << "" << int(Qt::Key_Return) << "request:PUT /business";
}

void TestSignedOutKeyboard::keys()
{
    QFETCH(QString, screen);
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);
    AuthFixture f;
    scriptServer(f);
    QWidget *s = authtest::openSignedOut(f, screen);
    if (!focus.isEmpty()) {
        QWidget *target = named(s, focus);
        QVERIFY2(target, qPrintable(focus));
        // TabFocusReason gives the focus as keyboard navigation would, and the QTRY confirms it
        // landed before typing.
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusName(), focus);
    }
    if (!typed.isEmpty())
        QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    const QString kind = expected.section(':', 0, 0);
    // section(':', 1) keeps everything after the first colon, including any later colons in a
    // notice.
    const QString value = expected.section(':', 1);
    if (kind == QLatin1String("location"))
        QTRY_COMPARE(f.router->location(), value);
    else if (kind == QLatin1String("notice"))
        QTRY_COMPARE(AppSnack::currentMessage(s), value);
    else if (kind == QLatin1String("focus"))
        QTRY_COMPARE(focusName(), value);
    else if (kind == QLatin1String("page")) {
        auto *onboarding = qobject_cast<OnboardingScreen *>(s);
        QTRY_COMPARE(onboarding->page(), value.toInt());
        // Automatic advancing must be on only while the user is still on page 0.
        QCOMPARE(onboarding->isAutoAdvancing(), value.toInt() == 0);
    } else if (kind == QLatin1String("mode"))
        QTRY_VERIFY(qobject_cast<LoginScreen *>(s)->isSignup());
    else if (kind == QLatin1String("request"))
        QTRY_COMPARE(f.h.server.requests(value.section(' ', 0, 0).toLatin1(), value.section(' ', 1)).size(), 1);
    else
        QFAIL("unknown expectation");
}

void TestSignedOutKeyboard::unknownAddressMovesFocusToBusinessName()
{
    AuthFixture f;
    // An unknown address answered with 404 must switch the screen to sign-up and put the focus on
    // the business name.
    f.h.server.on("POST", "/auth/otp/request", Reply::error(404, "No account with this email", "ACCOUNT_NOT_FOUND"));
    QWidget *s = authtest::openSignedOut(f, QStringLiteral("login"));
    QTRY_COMPARE(focusName(), QString("emailField"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("new@rao.in"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<LoginScreen *>(s)->isSignup());
    QTRY_COMPARE(focusName(), QString("businessNameField"));
    // Typing goes on in the name field; Enter with the full name still missing says so and moves there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rao Interiors"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Checked without waiting, so the notice and the focus move happen in the same key press.
    QCOMPARE(AppSnack::currentMessage(s), QString("Please fill in all required fields"));
    QCOMPARE(focusName(), QString("fullNameField"));
}

void TestSignedOutKeyboard::incompleteCodeReturnsFocusToFirstEmptyBox()
{
    AuthFixture f;
    QWidget *s = authtest::openSignedOut(f, QStringLiteral("otp"));
    QTRY_COMPARE(focusName(), QString("digitBox0"));
    // Each digit moves the focus on, so every keyClick goes to the next box and three digits end
    // on box 3.
    for (const char digit : {'4', '8', '1'})
        QTest::keyClick(QApplication::focusWidget(), digit);
    QCOMPARE(focusName(), QString("digitBox3"));
    // The user clicks the button (focus leaves the boxes), then clicks into box 5 and presses Enter.
    QTest::mouseClick(named(s, QStringLiteral("verifyButton")), Qt::LeftButton);
    QCOMPARE(AppSnack::currentMessage(s), QString("Enter the 6-digit code"));
    QCOMPARE(focusName(), QString("digitBox3"));
    // A click into box 5, past the empty boxes 3 and 4.
    named(s, QStringLiteral("digitBox5"))->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(focusName(), QString("digitBox3"));
    // An incomplete code never reaches the server.
    QVERIFY(f.h.server.requests().isEmpty());
}

void TestSignedOutKeyboard::refusedFieldIsMarkedNamedAndKeepsTheButtonClear()
{
    AuthFixture f;
    // 380×600 is small enough that the notice could cover the save button or the field.
    f.window.resize(380, 600);
    const QString problem = QStringLiteral("GSTIN must be 15 characters with a valid check character.");
    f.h.server.on("PUT", "/business", validationError(QStringLiteral("gstin"), problem));
    QWidget *s = authtest::openSignedOut(f, QStringLiteral("setup"));
    auto *gstin = s->findChild<AppTextField *>(QStringLiteral("gstinField"));
    auto *pan = s->findChild<AppTextField *>(QStringLiteral("panField"));
    // The GSTIN is set without typing, and Enter is pressed on PAN so that the save starts from
    // another field.
    gstin->setText(QStringLiteral("22AAAAA0000A1Z4"));
    pan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_COMPARE(AppSnack::currentMessage(s), problem);
    QVERIFY(gstin->hasError());
    QVERIFY(!pan->hasError());
    // The refusal moves the focus to the field it names.
    QCOMPARE(focusName(), QString("gstinField"));
    QWidget *notice = AppSnack::current(s);
    QWidget *save = named(s, QStringLiteral("saveButton"));
    // The notice's geometry is compared in the window's coordinates, so the button and the field
    // are mapped there first.
    const QRect saveInWindow(save->mapTo(&f.window, QPoint(0, 0)), save->size());
    QVERIFY(!notice->geometry().intersects(saveInWindow));
    const QRect fieldInWindow(gstin->mapTo(&f.window, QPoint(0, 0)), gstin->size());
    QVERIFY(f.window.rect().contains(fieldInWindow));
    QVERIFY(!notice->geometry().intersects(fieldInWindow));
    // Correcting the field takes the mark away.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QVERIFY(!gstin->hasError());
}

void TestSignedOutKeyboard::focusIsVisible_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::newRow("log-in tab") << "login" << "loginTab";
    QTest::newRow("sign-up tab") << "login" << "signupTab";
    QTest::newRow("sign-up link") << "login" << "switchModeLink";
    QTest::newRow("onboarding log-in link") << "onboarding" << "loginLink";
    QTest::newRow("code box on the gradient") << "otp" << "digitBox1";
    QTest::newRow("back arrow on the gradient") << "otp" << "backButton";
    QTest::newRow("back arrow of the reset page") << "forgot" << "backButton";
}

void TestSignedOutKeyboard::focusIsVisible()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    AuthFixture f;
    QWidget *s = authtest::openSignedOut(f, screen);
    QWidget *w = named(s, control);
    // The control must be reachable with Tab, or keyboard focus could never show on it.
    QVERIFY(w->focusPolicy() & Qt::TabFocus);
    s->setFocus(); // away from the control
    w->clearFocus();
    // The 50 ms wait lets the unfocused look repaint before the first grab.
    QTest::qWait(50);
    // The grab reaches 6 px past each edge to catch outlines drawn outside the control: a 100×40
    // control gives a 112×52 area.
    const QRect area(w->mapTo(&f.window, QPoint(-6, -6)), w->size() + QSize(12, 12));
    const QImage before = f.window.grab().toImage().copy(area);
    w->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    QVERIFY(w->hasFocus());
    const QImage after = f.window.grab().toImage().copy(area);
    // Enough changed pixels to be seen, not a caret's worth.
    int changed = 0;
    for (int y = 0; y < qMin(before.height(), after.height()); ++y)
        for (int x = 0; x < qMin(before.width(), after.width()); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            // A pixel counts only when its red, green and blue differences sum to more than 120,
            // so faint anti-aliasing shifts are ignored.
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 120)
                ++changed;
        }
    // More than 150 pixels must change; the count is printed when it falls short.
    QVERIFY2(changed > 150, qPrintable(QString::number(changed)));
}

QTEST_MAIN(TestSignedOutKeyboard)
#include "tst_signed_out_keyboard.moc"

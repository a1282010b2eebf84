// The code screen: what typing, pasting and backspace do to the six boxes, the one automatic
// submission, the rejected-code look, and the resend cooldown.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "features/auth/presentation/digit_box.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/auth_widgets.h"
#include "auth_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

using authtest::AuthFixture;
using testsupport::Reply;

namespace {

// Sign-up screens get both names and other purposes get nullopt for them; tickMs sets the interval
// of the resend cooldown timer.
OtpVerificationScreen *openCodeScreen(AuthFixture &f, const QString &purpose = QStringLiteral("signup"), int tickMs = 1000)
{
    auto *screen = purpose == QLatin1String("signup")
        ? new OtpVerificationScreen(*f.router, QStringLiteral("anil@rao.in"), purpose, QStringLiteral("Rao Interiors"),
                                    QStringLiteral("Anil Rao"), OtpTimings{tickMs})
        : new OtpVerificationScreen(*f.router, QStringLiteral("anil@rao.in"), purpose, std::nullopt, std::nullopt, OtpTimings{tickMs});
    // The screen is pushed on top of /login so the stack is /login then /otp-verify, and popping
    // or going back lands on /login.
    f.router->go(QStringLiteral("/login"));
    f.router->push(QStringLiteral("/otp-verify"), QVariant::fromValue<QWidget *>(screen));
    f.show();
    return screen;
}

// The six boxes as one text, "." for an empty box.
QString boxes(OtpVerificationScreen *s)
{
    // For example, only the first two boxes holding 1 and 2 gives "12....".
    QString out;
    for (int i = 0; i < 6; ++i)
        out += s->box(i)->text().isEmpty() ? QStringLiteral(".") : s->box(i)->text();
    return out;
}

// Returns -1 when no box has the focus, which is expected once a complete code has been sent.
int focusedBox(OtpVerificationScreen *s)
{
    for (int i = 0; i < 6; ++i)
        if (s->box(i)->hasFocus())
            return i;
    return -1;
}

// pattern needs at least six characters; each "." leaves its box empty and any other character is
// set as that box's text directly instead of being typed.
void fill(OtpVerificationScreen *s, const QString &pattern)
{
    for (int i = 0; i < 6; ++i)
        s->box(i)->setText(pattern.at(i) == QLatin1Char('.') ? QString() : QString(pattern.at(i)));
}

// Key by key into whichever box has the focus, as a person types.
void typeDigits(const QString &text)
{
    // Each key goes to whatever widget has the focus at that moment, so focus moves made by the
    // screen between keys decide where the next digit lands.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

void paste(QWidget *box, const QString &text)
{
    // Pasting goes through the system clipboard, so each call replaces whatever the clipboard held
    // before.
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(box, QKeySequence::Paste);
}

// A successful verify reply with access and refresh tokens and the fixture's user.
Reply tokens()
{
    return Reply::json(200, QJsonObject{{"access_token", "access-9"}, {"refresh_token", "refresh-9"}, {"user", authtest::user}});
}

// Looks the link up by object name, since its text changes as the cooldown runs and while a resend
// is pending.
auth::TextLink *resendLink(OtpVerificationScreen *s) { return s->findChild<auth::TextLink *>(QStringLiteral("resendLink")); }

} // namespace

class TestOtpVerificationScreen : public QObject {
    Q_OBJECT

private slots:
    void firstBoxHasFocus();
    void digitEntry_data();
    void digitEntry();
    void verifiedCodeGoesOn_data();
    void verifiedCodeGoesOn();
    void rejectedCodeShowsErrorUntilNextDigit();
    void incompleteCodeIsNotSent();
    void closedWhileVerifyingStaysClosed();
    void cooldownCountsDownToResend();
    void resend_data();
    void resend();
    void backArrowReturnsToSignIn();
};

void TestOtpVerificationScreen::firstBoxHasFocus()
{
    AuthFixture f;
    auto *s = openCodeScreen(f);
    // QTRY because the focus is only expected to reach box 0 after the screen is shown.
    QTRY_COMPARE(focusedBox(s), 0);
    // A sign-up screen labels its button "Create account"; a log-in screen labels it "Log in".
    QCOMPARE(s->findChild<AppButton *>(QStringLiteral("verifyButton"))->text(), QString("Create account"));
}

void TestOtpVerificationScreen::digitEntry_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("action"); // "paste", "type" or "backspace"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    // focus is the box expected to hold the focus afterwards.
    QTest::addColumn<int>("focus"); // -1: no box keeps the focus
    QTest::addColumn<bool>("submitted");
    QTest::addColumn<bool>("errorBefore"); // a rejected code left the red outlines on
    QTest::addColumn<bool>("errorAfter");

    // A paste fills boxes from the one pasted into and drops non-digits: "34-56" into box 2 after
    // "12" gives "123456" and sends it, while the same paste into empty boxes gives "..3456" and
    // sends nothing.
    QTest::newRow("six digits pasted into box 0") << "......" << 0 << "paste" << "123456" << "123456" << -1 << true << false << false;
    QTest::newRow("four digits with a dash into box 2") << "12...." << 2 << "paste" << "34-56" << "123456" << -1 << true << false << false;
    QTest::newRow("four digits into box 2, first boxes empty") << "......" << 2 << "paste" << "34-56" << "..3456" << -1 << false << false << false;
    // Digits beyond the sixth box are dropped: "12345678" gives "123456".
    QTest::newRow("eight digits: the last two dropped") << "......" << 0 << "paste" << "12345678" << "123456" << -1 << true << false << false;
    // " 7 8 9 " into box 1 gives ".789.." and the focus moves to box 4, the one after the last
    // digit placed.
    QTest::newRow("three digits in the middle") << "......" << 1 << "paste" << " 7 8 9 " << ".789.." << 4 << false << false << false;
    QTest::newRow("nothing but letters") << "......" << 0 << "paste" << "abc" << "......" << 0 << false << false << false;
    QTest::newRow("one digit moves on") << "......" << 0 << "type" << "4" << "4....." << 1 << false << false << false;
    QTest::newRow("a letter is not taken") << "......" << 0 << "type" << "x" << "......" << 0 << false << false << false;
    // A digit typed into a filled box goes into the next box: "5....." with 7 typed in box 0 gives
    // "57...." and the focus moves on to box 2.
    QTest::newRow("digit typed into a filled box") << "5....." << 0 << "type" << "7" << "57...." << 2 << false << false << false;
    // With all six boxes filled, typing into the last one changes nothing but still sends the
    // code.
    QTest::newRow("digit typed into filled box 5") << "123456" << 5 << "type" << "7" << "123456" << -1 << true << false << false;
    QTest::newRow("sixth digit typed") << "12345." << 5 << "type" << "6" << "123456" << -1 << true << false << false;
    // Backspace in an empty box clears the box before it and moves the focus there: "123..." in
    // box 3 gives "12...." with the focus on box 2.
    QTest::newRow("backspace in empty box 3") << "123..." << 3 << "backspace" << "" << "12...." << 2 << false << false << false;
    QTest::newRow("backspace in empty box 0") << "......" << 0 << "backspace" << "" << "......" << 0 << false << false << false;
    QTest::newRow("a letter typed into a filled box") << "5....." << 0 << "type" << "x" << "5....." << 0 << false << false << false;
    QTest::newRow("letters pasted into a filled box") << "123..." << 2 << "paste" << "ab" << "123..." << 2 << false << false << false;
    // With the rejected-code look on, anything that places no digit keeps it; the first digit
    // placed removes it.
    QTest::newRow("a letter keeps the error") << "......" << 0 << "type" << "x" << "......" << 0 << false << true << true;
    QTest::newRow("letters pasted keep the error") << "......" << 0 << "paste" << "a-b" << "......" << 0 << false << true << true;
    QTest::newRow("a letter into a filled box keeps the error") << "7....." << 0 << "type" << "q" << "7....." << 0 << false << true << true;
    QTest::newRow("a digit clears the error") << "......" << 0 << "type" << "3" << "3....." << 1 << false << true << false;
    // Backspace in a filled box clears only that box and leaves the focus where it is.
    QTest::newRow("backspace in a filled box") << "1234.." << 3 << "backspace" << "" << "123..." << 3 << false << false << false;
}

void TestOtpVerificationScreen::digitEntry()
{
    QFETCH(QString, before);
    QFETCH(int, box);
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(int, focus);
    QFETCH(bool, submitted);
    QFETCH(bool, errorBefore);
    QFETCH(bool, errorAfter);

    AuthFixture f;
    // The 200 ms delay keeps a sent code under verification when isVerifying is checked right
    // after the action.
    f.h.server.on("POST", "/auth/otp/verify", Reply::error(400, "Invalid or expired code", "INVALID_CODE").after(200));
    auto *s = openCodeScreen(f);
    QTRY_COMPARE(focusedBox(s), 0);
    // The error look is set up by pasting a code the server rejects, then waiting for the shake to
    // finish so it cannot disturb the case.
    if (errorBefore) {
        paste(s->box(0), QStringLiteral("000000"));
        QTRY_VERIFY(s->hasError());
        QTRY_VERIFY(!s->isShaking());
    }
    // The count is taken here so the request sent while setting up the error is not counted as one
    // sent by the action.
    const auto sentBefore = f.h.server.requests("POST", "/auth/otp/verify").size();
    fill(s, before);
    // The box is focused by hand because the chosen box need not be the one the screen would focus
    // itself.
    s->box(box)->setFocus();
    QCOMPARE(focusedBox(s), box);

    if (action == QLatin1String("paste"))
        paste(s->box(box), input);
    else if (action == QLatin1String("type"))
        QTest::keyClicks(s->box(box), input);
    else
        QTest::keyClick(s->box(box), Qt::Key_Backspace);

    // These checks run right after the action with no waiting, so box contents, focus, error and
    // verifying state change at once.
    QCOMPARE(boxes(s), after);
    QCOMPARE(focusedBox(s), focus);
    QCOMPARE(s->isVerifying(), submitted);
    QCOMPARE(s->hasError(), errorAfter);
    // Every box's own error state must agree with the screen's.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(s->box(i)->hasError(), errorAfter);
    if (submitted) {
        QTRY_VERIFY(!s->isVerifying());
        QCOMPARE(f.h.server.requests("POST", "/auth/otp/verify").size(), sentBefore + 1);
        // The code sent is the expected boxes with the "." placeholders removed, "123456" in each
        // row that submits.
        QCOMPARE(f.h.server.requests("POST", "/auth/otp/verify").last().json()[QStringLiteral("code")].toString(),
                 after.remove(QLatin1Char('.')));
    } else {
        // The short wait gives any stray request time to arrive before checking that the count did
        // not change.
        QTest::qWait(50);
        QCOMPARE(f.h.server.requests("POST", "/auth/otp/verify").size(), sentBefore);
    }
}

void TestOtpVerificationScreen::verifiedCodeGoesOn_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QString>("landing");
    QTest::newRow("sign-up") << "signup" << "/setup";
    QTest::newRow("log-in") << "login" << "/dashboard";
}

void TestOtpVerificationScreen::verifiedCodeGoesOn()
{
    QFETCH(QString, purpose);
    QFETCH(QString, landing);
    AuthFixture f;
    // The 150 ms delay keeps verification pending while the extra click and paste below happen.
    f.h.server.on("POST", "/auth/otp/verify", tokens().after(150));
    f.h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{{"user", authtest::user}, {"business", authtest::business}}));
    auto *s = openCodeScreen(f, purpose);
    QTRY_COMPARE(focusedBox(s), 0);

    // Typed digit by digit: the sixth sends the code. Presses and pastes while it is being checked
    // send nothing more.
    typeDigits(QStringLiteral("98765"));
    // After five typed digits the focus has moved on to the sixth box, and nothing has been sent
    // yet.
    QCOMPARE(focusedBox(s), 5);
    QVERIFY(!s->isVerifying());
    typeDigits(QStringLiteral("4"));
    QVERIFY(s->isVerifying());
    QTest::mouseClick(s->findChild<AppButton *>(QStringLiteral("verifyButton")), Qt::LeftButton);
    paste(s->box(0), QStringLiteral("111111"));

    // A sign-up lands on /setup and a log-in on /dashboard, and the stack then holds only that
    // page.
    QTRY_COMPARE(f.router->location(), landing);
    QCOMPARE(f.router->stack(), QStringList{landing});
    const auto sent = f.h.server.requests("POST", "/auth/otp/verify");
    QCOMPARE(sent.size(), 1);
    // The verify body holds only code, email and purpose; names are not sent here, even for
    // sign-up.
    QCOMPARE(sent.at(0).json().toObject(),
             (QJsonObject{{"code", "987654"}, {"email", "anil@rao.in"}, {"purpose", purpose}}));
    QVERIFY(f.h.container.read(authControllerProvider).isAuthenticated());
}

void TestOtpVerificationScreen::rejectedCodeShowsErrorUntilNextDigit()
{
    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/verify", Reply::error(400, "Invalid or expired code", "INVALID_CODE"));
    auto *s = openCodeScreen(f);
    QTRY_COMPARE(focusedBox(s), 0);
    paste(s->box(0), QStringLiteral("000000"));

    // QTRY waits for the rejection; at that moment the screen is expected to be shaking with every
    // box marked.
    QTRY_VERIFY(s->hasError());
    QCOMPARE(AppSnack::currentMessage(s), QString("Invalid or expired code"));
    QVERIFY(s->isShaking());
    for (int i = 0; i < 6; ++i)
        QVERIFY(s->box(i)->hasError());
    // A rejected code empties all six boxes and returns the focus to box 0, with no tokens stored.
    QCOMPARE(boxes(s), QString("......"));
    QCOMPARE(focusedBox(s), 0);
    QVERIFY(!s->isVerifying());
    QCOMPARE(f.router->location(), QString("/otp-verify"));
    QVERIFY(f.h.tokens->isEmpty());
    // The shake ends by itself and leaves the offset at exactly zero.
    QTRY_VERIFY(!s->isShaking());
    QCOMPARE(s->shakeOffset(), 0.0);

    // The first digit typed after a rejection clears the error look on the screen and on every
    // box.
    QTest::keyClicks(s->box(0), QStringLiteral("1"));
    QVERIFY(!s->hasError());
    for (int i = 0; i < 6; ++i)
        QVERIFY(!s->box(i)->hasError());
}

void TestOtpVerificationScreen::incompleteCodeIsNotSent()
{
    AuthFixture f;
    auto *s = openCodeScreen(f);
    QTRY_COMPARE(focusedBox(s), 0);
    QTest::keyClicks(s->box(0), QStringLiteral("123"));
    QTest::mouseClick(s->findChild<AppButton *>(QStringLiteral("verifyButton")), Qt::LeftButton);
    // Pressing verify with three digits shows the screen's own notice at once and sends nothing.
    QCOMPARE(AppSnack::currentMessage(s), QString("Enter the 6-digit code"));
    QVERIFY(!s->isVerifying());
    QTest::qWait(50);
    QVERIFY(f.h.server.requests("POST", "/auth/otp/verify").isEmpty());
}

void TestOtpVerificationScreen::closedWhileVerifyingStaysClosed()
{
    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/verify", tokens().after(300));
    f.h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{{"user", authtest::user}, {"business", authtest::business}}));
    // QPointer becomes null once the screen is deleted, so it can be checked after the pop without
    // touching a freed object.
    QPointer<OtpVerificationScreen> s = openCodeScreen(f);
    QTRY_COMPARE(focusedBox(s), 0);
    paste(s->box(0), QStringLiteral("123456"));
    QVERIFY(s->isVerifying());

    // The screen is popped while the verify request is still pending.
    f.router->pop();
    // QTRY because the popped screen is only expected to be deleted eventually, not during pop()
    // itself.
    QTRY_VERIFY(!s);
    // The session still signs in, but nothing navigates on behalf of the closed screen.
    QTRY_VERIFY(f.h.container.read(authControllerProvider).isAuthenticated());
    // The short wait gives a late navigation time to happen before checking that the stack stayed
    // on /login.
    QTest::qWait(50);
    QCOMPARE(f.router->stack(), QStringList{"/login"});
}

void TestOtpVerificationScreen::cooldownCountsDownToResend()
{
    {
        // At its real pace: one step a second, starting from 60.
        AuthFixture f;
        auto *s = openCodeScreen(f);
        auto *timer = s->findChild<QTimer *>();
        QVERIFY(timer && timer->isActive());
        // The real cooldown ticks every 1000 ms and starts at 60, with the link disabled
        // meanwhile.
        QCOMPARE(timer->interval(), 1000);
        QCOMPARE(resendLink(s)->fullText(), QString("Resend code in 60s"));
        QVERIFY(!resendLink(s)->isEnabled());
    }
    AuthFixture f;
    // A 5 ms tick lets the full countdown finish within the timeout.
    auto *s = openCodeScreen(f, QStringLiteral("signup"), 5);
    QStringList seen;
    // On a busy machine a fast tick may already have fired while the screen was being shown: count
    // from wherever the countdown stands when the watch begins.
    const int startAt = s->cooldown();
    // startAt above 2 also keeps seen.at(startAt - 2) below inside the list.
    QVERIFY(startAt > 2 && startAt <= 60);
    // This slot is connected after the screen's own, and Qt calls slots in connection order, so
    // each entry records the text after that tick's update.
    QObject::connect(s->findChild<QTimer *>(), &QTimer::timeout, s, [&] { seen << resendLink(s)->fullText(); });
    QTRY_COMPARE_WITH_TIMEOUT(resendLink(s)->fullText(), QString("Resend code"), 5000);
    QVERIFY(resendLink(s)->isEnabled());
    QCOMPARE(s->cooldown(), 0);
    // One entry per remaining step: with startAt 60, seen holds 60 texts, from "Resend code in
    // 59s" at index 0 to "Resend code in 1s" at index 58 and "Resend code" last.
    QCOMPARE(seen.size(), startAt);
    QCOMPARE(seen.first(), QString("Resend code in %1s").arg(startAt - 1));
    QCOMPARE(seen.at(startAt - 2), QString("Resend code in 1s"));
    QCOMPARE(seen.last(), QString("Resend code"));
    // The timer stops once the cooldown reaches zero.
    QVERIFY(!s->findChild<QTimer *>()->isActive());
    // Pressing the link before that did nothing.
    QVERIFY(f.h.server.requests("POST", "/auth/otp/request").isEmpty());
}

void TestOtpVerificationScreen::resend_data()
{
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("coolingDown");
    // A sent resend starts the cooldown again; a refused one leaves it at zero with the link
    // ready.
    QTest::newRow("sent") << Reply::json(200, QJsonObject{{"message", "sent"}}).after(100) << "A new code was sent to anil@rao.in" << true;
    QTest::newRow("refused") << Reply::error(429, "Too many codes requested. Try again later.", "RATE_LIMITED").after(100)
                             << "Too many codes requested. Try again later." << false;
}

void TestOtpVerificationScreen::resend()
{
    QFETCH(Reply, answer);
    QFETCH(QString, notice);
    QFETCH(bool, coolingDown);
    AuthFixture f;
    f.h.server.on("POST", "/auth/otp/request", answer);
    // A 1 ms tick gets the link enabled almost at once, so the case can go straight to resending.
    auto *s = openCodeScreen(f, QStringLiteral("signup"), 1);
    QTRY_COMPARE(resendLink(s)->fullText(), QString("Resend code"));

    QTest::mouseClick(resendLink(s), Qt::LeftButton);
    // While the request is pending the link reads "Sending...", and the click right after it sends
    // nothing.
    QCOMPARE(resendLink(s)->fullText(), QString("Sending..."));
    QTest::mouseClick(resendLink(s), Qt::LeftButton); // ignored while sending
    QTRY_VERIFY(!s->isResending());
    QCOMPARE(AppSnack::currentMessage(s), notice);
    const auto sent = f.h.server.requests("POST", "/auth/otp/request");
    QCOMPARE(sent.size(), 1);
    // A resend for sign-up carries both names, unlike the verify body.
    QCOMPARE(sent.at(0).json().toObject(), (QJsonObject{{"email", "anil@rao.in"},
                                                        {"purpose", "signup"},
                                                        {"business_name", "Rao Interiors"},
                                                        {"owner_name", "Anil Rao"}}));
    if (coolingDown) {
        QVERIFY(s->cooldown() > 0);
        QVERIFY(!resendLink(s)->isEnabled());
    } else {
        QCOMPARE(s->cooldown(), 0);
        QVERIFY(resendLink(s)->isEnabled());
        QCOMPARE(resendLink(s)->fullText(), QString("Resend code"));
    }
}

void TestOtpVerificationScreen::backArrowReturnsToSignIn()
{
    AuthFixture f;
    auto *s = openCodeScreen(f, QStringLiteral("login"));
    // A log-in screen labels its button "Log in".
    QCOMPARE(s->findChild<AppButton *>(QStringLiteral("verifyButton"))->text(), QString("Log in"));
    QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("backButton")), Qt::LeftButton);
    // Going back leaves only /login on the stack, the page pushed under the code screen.
    QCOMPARE(f.router->stack(), QStringList{"/login"});
}

QTEST_MAIN(TestOtpVerificationScreen)
#include "tst_otp_verification_screen.moc"

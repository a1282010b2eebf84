// The password reset page: what it sends and what it shows afterwards, and a refused request.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "auth_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using authtest::AuthFixture;
using testsupport::Reply;

// Each private slot runs as its own QTest case and builds its own AuthFixture, so server handlers
// and recorded requests never carry over from one case to the next.
class TestForgotPasswordScreen : public QObject {
    Q_OBJECT

private slots:
    void sendsLinkAndConfirms();
    void refusedRequestKeepsForm();
};

void TestForgotPasswordScreen::sendsLinkAndConfirms()
{
    AuthFixture f;
    // The 100 ms delay keeps the request open long enough that the screen is still loading when
    // the button is checked and clicked a second time below.
    f.h.server.on("POST", "/auth/forgot-password", Reply::json(200, QJsonObject{{"message", "ok"}}).after(100));
    auto *s = f.open(QStringLiteral("/forgot-password"), new ForgotPasswordScreen(*f.router));
    f.show();
    // The leading blank is typed on purpose: the request body below must hold the trimmed address,
    // while the confirmation text keeps the blank and so shows a double space after "for".
    QTest::keyClicks(s->findChild<AppTextField *>(QStringLiteral("emailField"))->lineEdit(), QStringLiteral(" anil@rao.in"));
    auto *send = s->findChild<AppButton *>(QStringLiteral("sendResetLinkButton"));
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(send->isLoading());
    // This second click lands while the first request is still pending; the count of one recorded
    // request below shows that it sent nothing.
    QTest::mouseClick(send, Qt::LeftButton);

    QTRY_VERIFY(s->isSent());
    QVERIFY(!s->isLoading());
    const auto sent = f.h.server.requests("POST", "/auth/forgot-password");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).json().toObject(), (QJsonObject{{"email", "anil@rao.in"}}));
    QVERIFY(s->findChild<QLabel *>(QStringLiteral("sentTitle"))->isVisible());
    QCOMPARE(s->findChild<QLabel *>(QStringLiteral("sentText"))->text(),
             QString("If an account exists for  anil@rao.in, we've sent a link to reset your password."));
    // After success the send button is hidden and the sent title and text are shown in its place.
    QVERIFY(!send->isVisible());
}

void TestForgotPasswordScreen::refusedRequestKeepsForm()
{
    AuthFixture f;
    // A 400 reply carrying a message and an error code; the screen is expected to show that
    // message exactly as the server sent it.
    f.h.server.on("POST", "/auth/forgot-password", Reply::error(400, "Enter a valid email address", "VALIDATION_ERROR"));
    auto *s = f.open(QStringLiteral("/forgot-password"), new ForgotPasswordScreen(*f.router));
    f.show();
    QTest::keyClicks(s->findChild<AppTextField *>(QStringLiteral("emailField"))->lineEdit(), QStringLiteral("anil"));
    QTest::mouseClick(s->findChild<AppButton *>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
    // QTRY waits for the reply to end the loading state before the notice and form are checked.
    QTRY_VERIFY(!s->isLoading());
    QCOMPARE(AppSnack::currentMessage(s), QString("Enter a valid email address"));
    QVERIFY(!s->isSent());
    QVERIFY(s->findChild<AppButton *>(QStringLiteral("sendResetLinkButton"))->isVisible());
    // The rejected text stays in the field so it can be corrected without typing it again.
    QCOMPARE(s->findChild<AppTextField *>(QStringLiteral("emailField"))->text(), QString("anil"));
}

QTEST_MAIN(TestForgotPasswordScreen)
#include "tst_forgot_password_screen.moc"

// The signed-out screens in their main states, against the scripted server: onboarding, log-in and
// sign-up, code entry, password reset and profile setup.

#include "core/constants/app_theme.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/onboarding_screen.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/profile_setup_screen.h"
#include "features/auth/presentation/digit_box.h"
#include "core/widgets/app_button.h"
#include "auth/auth_fixture.h"
#include "auth/signed_out_screens.h"
#include "gallery/gallery.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using authtest::AuthFixture;
using testsupport::Reply;

namespace {

// Waits `waitMs` so animations and queued server replies can finish, then grabs the fixture's
// whole window, not just the screen, and saves it as <name>.png in gallery::outDir(). The default
// of 450 ms matches saveShot's.
void shot(AuthFixture &f, const QString &name, int waitMs = 450)
{
    QTest::qWait(waitMs);
    f.window.grab().save(QDir(gallery::outDir()).filePath(name + QStringLiteral(".png")));
}

// Looks up the AppTextField child by its object name and sends key clicks to its inner line edit,
// so the field sees the text as typed a key at a time. `field` must match a child's objectName.
void type(QWidget *screen, const char *field, const QString &text)
{
    QTest::keyClicks(screen->findChild<AppTextField *>(QString::fromLatin1(field))->lineEdit(), text);
}

} // namespace

// A plain function: the QTest wait macros return early from it when a state never comes.
void gallery::authScreens()
{
    // The smallest window the program allows and a low, wide one: the top of each screen and,
    // where it scrolls, its end.
    for (const QSize size : {QSize(380, 600), QSize(800, 600)})
        for (const QString &screen : authtest::signedOutScreens) {
            // Each size and screen pair gets a fresh fixture, so no typed text, scroll position or
            // server script carries over between shots.
            AuthFixture f;
            // The window is resized before the screen is opened, so the screen's first layout is
            // already at this size.
            f.window.resize(size);
            QWidget *s = authtest::openSignedOut(f, screen);
            // For example, a screen entry at 380 by 600 gives "small-<screen>-380x600", and its
            // scrolled copy gets "-end" added.
            const QString name = QStringLiteral("small-%1-%2x%3").arg(screen).arg(size.width()).arg(size.height());
            shot(f, name, 300);
            // The "-end" shot is taken only when the screen has a scroll area and its content
            // overflows, that is, when the bar's maximum is above 0. findChild returns the first
            // scroll area it meets.
            if (auto *scroll = s->findChild<QScrollArea *>(); scroll && scroll->verticalScrollBar()->maximum() > 0) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shot(f, name + QStringLiteral("-end"), 100);
            }
        }
    for (const QSize size : {QSize(1200, 800), QSize(430, 900)}) {
        // A width above 800 gives the tag "wide", so 1200 is wide and 430 is narrow.
        const QString tag = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        AuthFixture f;
        f.window.resize(size);
        auto *s = f.open(QStringLiteral("/onboarding"), new OnboardingScreen(*f.router));
        f.show();
        // Grabs five pager pages, named slide1 to slide5 from i = 0 to 4.
        for (int i = 0; i < 5; ++i) {
            s->pager()->animateToPage(i, 1);
            shot(f, QStringLiteral("onboarding-%1-slide%2").arg(tag).arg(i + 1), 350);
        }
    }
    {
        AuthFixture f;
        f.window.resize(1200, 800);
        // The code request answers 404 ACCOUNT_NOT_FOUND, which the screen turns into sign-up
        // mode; the check below waits for that.
        f.h.server.on("POST", "/auth/otp/request", Reply::error(404, "No account", "ACCOUNT_NOT_FOUND"));
        auto *s = f.open(QStringLiteral("/login"), new LoginScreen(*f.router));
        f.show();
        shot(f, QStringLiteral("login-mode"));
        // The typed address has no dot after the @, and the shot name records that the send is
        // expected to be refused as invalid.
        type(s, "emailField", QStringLiteral("anil@rao"));
        QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("sendCodeButton")), Qt::LeftButton);
        shot(f, QStringLiteral("login-invalid-email"), 250);
        // setText replaces the bad address; more key clicks would have added to it.
        s->findChild<AppTextField *>(QStringLiteral("emailField"))->setText(QStringLiteral("new@rao.in"));
        QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("sendCodeButton")), Qt::LeftButton);
        // Polls until the scripted 404 reply has switched the screen to sign-up, so the next shot
        // shows that state and not the request in flight.
        QTRY_VERIFY(s->isSignup());
        shot(f, QStringLiteral("login-account-not-found"));
        type(s, "businessNameField", QStringLiteral("Rao Interiors"));
        shot(f, QStringLiteral("signup-mode"), 3200);
        // The same filled-in screen is resized, so the narrow shot shows the sign-up layout
        // reflowed without typing again.
        f.window.resize(430, 900);
        shot(f, QStringLiteral("signup-mode-narrow"), 200);
    }
    {
        AuthFixture f;
        f.window.resize(1200, 800);
        // Any code sent for checking is refused with 400 INVALID_CODE, so finishing the code leads
        // to the error state.
        f.h.server.on("POST", "/auth/otp/verify", Reply::error(400, "Invalid or expired code", "INVALID_CODE"));
        auto *s = new OtpVerificationScreen(*f.router, QStringLiteral("anil@rao.in"), QStringLiteral("signup"),
                                            QStringLiteral("Rao Interiors"), QStringLiteral("Anil Rao"), OtpTimings{1000});
        f.open(QStringLiteral("/otp-verify"), s);
        f.show();
        // The short wait lets focus settle in the code entry before the keys below go to whatever
        // widget has focus.
        QTest::qWait(50);
        // Each key goes to the current focus widget, so these three digits rely on the screen
        // moving focus on after each one.
        QTest::keyClick(QApplication::focusWidget(), '4');
        QTest::keyClick(QApplication::focusWidget(), '8');
        QTest::keyClick(QApplication::focusWidget(), '1');
        shot(f, QStringLiteral("otp-countdown"), 1300);
        // The clipboard is pasted into the focused box. It is expected to finish the code, so the
        // scripted 400 reply sets the error that the next line waits for.
        QGuiApplication::clipboard()->setText(QStringLiteral("000"));
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
        QTRY_VERIFY(s->hasError());
        QTest::qWait(100);
        // Saved directly, 100 ms after the error shows, to catch the shake while it runs. The
        // following shot waits a further 400 ms for the settled error.
        f.window.grab().save(QDir(gallery::outDir()).filePath(QStringLiteral("otp-error-shaking.png")));
        shot(f, QStringLiteral("otp-error"), 400);
    }
    {
        AuthFixture f;
        f.window.resize(430, 900);
        // Login mode, with no business name or person name.
        auto *s = new OtpVerificationScreen(*f.router, QStringLiteral("anil@rao.in"), QStringLiteral("login"), std::nullopt,
                                            std::nullopt, OtpTimings{2});
        f.open(QStringLiteral("/otp-verify"), s);
        f.show();
        // Waits, within QTRY's timeout, until the cooldown reaches 0, so the shot shows resend on
        // offer.
        QTRY_COMPARE(s->cooldown(), 0);
        shot(f, QStringLiteral("otp-resend-narrow"), 200);
    }
    {
        AuthFixture f;
        f.window.resize(1200, 800);
        // The reset request succeeds, so clicking send leads to the sent state checked below.
        f.h.server.on("POST", "/auth/forgot-password", Reply::json(200, QJsonObject{{"message", "ok"}}));
        auto *s = f.open(QStringLiteral("/forgot-password"), new ForgotPasswordScreen(*f.router));
        f.show();
        type(s, "emailField", QStringLiteral("anil@rao.in"));
        shot(f, QStringLiteral("forgot-password"));
        QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("sendResetLinkButton")), Qt::LeftButton);
        QTRY_VERIFY(s->isSent());
        shot(f, QStringLiteral("forgot-password-sent"), 100);
    }
    for (const QSize size : {QSize(1200, 800), QSize(430, 900)}) {
        const QString tag = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        AuthFixture f;
        f.window.resize(size);
        // The fixture is signed in before the setup screen is opened.
        f.signIn();
        auto *s = f.open(QStringLiteral("/setup"), new ProfileSetupScreen(*f.router, ProfileSetupTimings{5000}));
        f.show();
        type(s, "phoneField", QStringLiteral("+91 98765 43210"));
        type(s, "cityField", QStringLiteral("Mumbai"));
        shot(f, QStringLiteral("setup-%1").arg(tag));
        // Takes the first scroll area inside the setup screen and moves it to the end for the
        // bottom shot.
        auto *bar = s->findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        shot(f, QStringLiteral("setup-%1-bottom").arg(tag), 100);
        // Skip is clicked only in the wide pass. The two shots 150 ms and then 400 ms later show
        // the done overlay early and further on.
        if (tag == QLatin1String("wide")) {
            QTest::mouseClick(s->findChild<QWidget *>(QStringLiteral("skipButton")), Qt::LeftButton);
            shot(f, QStringLiteral("setup-done-overlay"), 150);
            shot(f, QStringLiteral("setup-done-overlay-end"), 400);
        }
    }
}

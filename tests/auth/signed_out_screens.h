#pragma once

// Every signed-out screen, opened in an AuthFixture the way a user meets it: for the small-window
// checks and the gallery's shots at small sizes.

#include "auth_fixture.h"
#include "features/auth/presentation/forgot_password_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/onboarding_screen.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/profile_setup_screen.h"

#include <QStringList>

namespace authtest {

inline const QStringList signedOutScreens = {QStringLiteral("onboarding"), QStringLiteral("login"), QStringLiteral("signup"),
                                              QStringLiteral("otp"),        QStringLiteral("forgot"), QStringLiteral("setup")};

// Opens screen `name` (one of signedOutScreens) and shows the window; sign-up is the sign-in
// screen with its two name fields shown.
inline QWidget *openSignedOut(AuthFixture &f, const QString &name)
{
    QWidget *screen = nullptr;
    if (name == QLatin1String("onboarding")) {
        screen = f.open(QStringLiteral("/onboarding"), new OnboardingScreen(*f.router, OnboardingTimings{600000}));
    } else if (name == QLatin1String("login") || name == QLatin1String("signup")) {
        screen = f.open(QStringLiteral("/login"), new LoginScreen(*f.router));
    } else if (name == QLatin1String("otp")) {
        screen = f.open(QStringLiteral("/otp-verify"),
                        new OtpVerificationScreen(*f.router, QStringLiteral("anil@rao.in"), QStringLiteral("signup"),
                                                  QStringLiteral("Rao Interiors"), QStringLiteral("Anil Rao")));
    } else if (name == QLatin1String("forgot")) {
        screen = f.open(QStringLiteral("/forgot-password"), new ForgotPasswordScreen(*f.router));
    } else if (name == QLatin1String("setup")) {
        f.signIn();
        screen = f.open(QStringLiteral("/setup"), new ProfileSetupScreen(*f.router, ProfileSetupTimings{5000}));
    }
    f.show();
    if (name == QLatin1String("signup")) {
        screen->findChild<ModeTabs *>()->signupTab()->click();
        QTest::qWait(400); // the two name fields grow in
    }
    QTest::qWait(20);
    return screen;
}

} // namespace authtest

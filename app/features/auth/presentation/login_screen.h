#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "features/auth/presentation/auth_controller.h"

#include <optional>

struct AppException;
class AppButton;
class AppTextField;
class ModeTabs;
class QGraphicsOpacityEffect;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace auth {
class FadingText;
class TextLink;
}
namespace state {
class ProviderContainer;
}

// "/login": asks the service to mail a one-time code, for a log-in or a sign-up (which also sends
// the business and owner names), then opens the code screen on top of itself.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(Router &router, QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool isSignup() const { return _isSignup; }
    bool isLoading() const;

    // What the address field must look like: text, one at-sign, text with a dot inside, no blanks.
    static bool isValidEmail(const QString &email);

    // Checks the fields and asks for a code; never fails (failures become notices).
    QCoro::Task<> submit();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildForm();
    QWidget *_buildSignupFields();
    void _addActions(QVBoxLayout *form);
    void _setUpReveal();
    void _setMode(bool signup);
    void _applyMode(bool animate);
    // The request the fields describe, or nothing after a notice says what is missing.
    std::optional<OtpRequest> _validRequest();
    bool _offerSignup(const AppException &e);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    bool _isSignup = false;

    auth::FadingText *_headline;
    auth::FadingText *_subline;
    ModeTabs *_tabs;
    QWidget *_signupFields;
    QGraphicsOpacityEffect *_signupFade;
    QVariantAnimation *_reveal; // 0 = sign-up fields hidden, 1 = shown
    AppTextField *_businessName;
    AppTextField *_fullName;
    AppTextField *_email;
    AppButton *_sendButton;
    auth::TextLink *_switchLink;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppTextField;
class ModeTabs;
class QGraphicsOpacityEffect;
class QVariantAnimation;
class Router;
namespace signin {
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
    bool isLoading() const { return _loading; }

    // What the address field must look like: text, one at-sign, text with a dot inside, no blanks.
    static bool isValidEmail(const QString &email);

    // Checks the fields and asks for a code; never fails (failures become notices).
    QCoro::Task<> submit();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _setMode(bool signup);
    void _applyMode(bool animate);
    void _setLoading(bool loading);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    bool _isSignup = false;
    bool _loading = false;

    signin::FadingText *_headline;
    signin::FadingText *_subline;
    ModeTabs *_tabs;
    QWidget *_signupFields;
    QGraphicsOpacityEffect *_signupFade;
    QVariantAnimation *_reveal; // 0 = sign-up fields hidden, 1 = shown
    AppTextField *_businessName;
    AppTextField *_fullName;
    AppTextField *_email;
    AppButton *_sendButton;
    signin::TextLink *_switchLink;
};

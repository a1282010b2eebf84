#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppTextField;
class QLabel;
class QStackedWidget;
class Router;
namespace state {
class ProviderContainer;
}

// "/forgot-password": asks the service to mail a reset link to an address. Reached through its
// route only.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(Router &router, QWidget *parent = nullptr);

    bool isLoading() const;
    bool isSent() const { return _sent; }

    // Never fails: a failure becomes a notice and the form stays.
    QCoro::Task<> submit();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _showSent();
    void _goBack();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    bool _sent = false;
    QStackedWidget *_pages;
    AppTextField *_email;
    AppButton *_sendButton;
    QLabel *_sentText;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

struct AppException;
class AppButton;
class DigitBox;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace auth {
class TextLink;
}
namespace state {
class ProviderContainer;
}

// "/otp-verify": the six digits of the mailed code. The sign-in screen builds it with the address,
// the purpose ("signup" or "login") and, for a sign-up, the two names, which a resend asks for again.
// The code goes off by itself once the sixth digit arrives; a new code can be asked for after a
// 60-second cooldown.
// The cooldown's tick; tests shorten it instead of waiting a minute.
struct OtpTimings {
    int cooldownTickMs = 1000;
};

class OtpVerificationScreen : public QWidget {
    Q_OBJECT
public:
    OtpVerificationScreen(Router &router, QString email, QString purpose, std::optional<QString> businessName = std::nullopt,
                          std::optional<QString> ownerName = std::nullopt, OtpTimings timings = OtpTimings(), QWidget *parent = nullptr);
    ~OtpVerificationScreen() override;

    QString email() const { return _email; }
    QString purpose() const { return _purpose; }
    std::optional<QString> businessName() const { return _businessName; }
    std::optional<QString> ownerName() const { return _ownerName; }

    DigitBox *box(int index) const { return _boxes.at(index); }
    // The six boxes' texts joined in order.
    QString code() const;
    bool isComplete() const { return code().size() == 6; }
    bool hasError() const { return _hasError; }
    bool isVerifying() const;
    bool isResending() const { return _resending; }
    int cooldown() const { return _cooldown; }
    bool isShaking() const;
    qreal shakeOffset() const;

    // Checks the code with the service and moves on; never fails (failures become notices).
    QCoro::Task<> verify();
    QCoro::Task<> resend();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildBackButton();
    void _addHeading(QVBoxLayout *col);
    QWidget *_buildDigitRow();
    void _addActions(QVBoxLayout *col);
    void _setUpShake();
    void _onDigitChanged(int index, const QString &text);
    void _onBackspace(int index);
    void _releaseFocus();
    void _maybeAutoSubmit();
    void _setHasError(bool on);
    void _startCooldown();
    void _onCooldownTick();
    void _updateResendLink();
    // A refused code: the notice, a shake and empty boxes to type it again.
    bool _rejectCode(const AppException &e);
    void _layoutRow(qreal offset);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QString _email;
    QString _purpose;
    std::optional<QString> _businessName;
    std::optional<QString> _ownerName;

    std::array<DigitBox *, 6> _boxes{};
    QWidget *_row;
    AppButton *_verifyButton;
    auth::TextLink *_resendLink;
    QTimer *_cooldownTimer;
    QVariantAnimation *_shakeCtrl;

    bool _resending = false;
    bool _hasError = false;
    int _cooldown = 60;
};

/*
 * Builds the code-entry screen: a back arrow, a heading naming the address, a row of six DigitBox
 * fields, a verify button and a resend link, inside a scrolling body over the painted backdrop.
 * Each box reports edits and backspaces with its index. _onDigitChanged moves the focus or spreads
 * pasted digits, then _maybeAutoSubmit calls verify once the joined code reaches six characters.
 * verify and resend call the auth controller through runUserAction; a refused code goes to
 * _rejectCode, which starts the shake that _layoutRow turns into a sideways offset. A QTimer
 * counts _cooldown down, and _updateResendLink keeps the link in step with it and with _resending.
 */
#include "features/auth/presentation/otp_verification_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/user_action.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_logo.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/digit_box.h"
#include "features/auth/presentation/auth_widgets.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <numbers>

namespace {
constexpr int kShakeMs = 420;
// The widest gap between neighbouring boxes; _layoutRow narrows it, down to zero, when the row is
// tight.
constexpr int kRowGap = 4;
// Spare width kept on each side of the boxes so the shaken row does not run past its edges.
constexpr int kShakeRoom = 10;

// Holds the six boxes; lays them out again whenever its width changes.
class DigitRow : public QWidget {
public:
    // The callback runs on every resize; the screen passes one that lays the boxes out again at
    // the current shake offset.
    explicit DigitRow(std::function<void()> relayout) : _relayout(std::move(relayout)) {}

protected:
    void resizeEvent(QResizeEvent *) override { _relayout(); }

private:
    std::function<void()> _relayout;
};

// The white back arrow over the gradient: a faint disc under the pointer, a white ring with the focus.
class BackArrow : public QAbstractButton {
public:
    // Tab focus only, so a mouse click leaves no focus ring; WA_Hover repaints on pointer enter
    // and leave, which the underMouse disc needs.
    BackArrow()
    {
        setObjectName(QStringLiteral("backButton"));
        setAccessibleName(QStringLiteral("Back"));
        setToolTip(QStringLiteral("Back"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(Qt::white, 0.12));
            p.drawEllipse(QRectF(rect()));
        }
        if (hasFocus())
            auth::paintFocusRing(p, QRectF(rect()), Qt::white, 20);
        AppIcon::paint(&p, QRectF(8, 8, 24, 24), QStringLiteral("arrow-back"), Qt::white);
    }
    // Keys that auth::clickOnEnter handles stop here; all others go on to QAbstractButton.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!auth::clickOnEnter(this, e))
            QAbstractButton::keyPressEvent(e);
    }
};
} // namespace

// The order of steps matters: _buildDigitRow fills _boxes before _setUpShake and the deferred
// focus use them, and _startCooldown needs the resend link that _addActions creates and the timer
// made in the initialiser list.
OtpVerificationScreen::OtpVerificationScreen(Router &router, QString email, QString purpose, std::optional<QString> businessName,
                                             std::optional<QString> ownerName, OtpTimings timings, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _email(std::move(email)),
      _purpose(std::move(purpose)), _businessName(std::move(businessName)), _ownerName(std::move(ownerName)),
      _cooldownTimer(new QTimer(this)), _shakeCtrl(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("otpVerificationScreen"));

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    // Narrow sides, so the six boxes still fit a 380-unit window.
    outer->setContentsMargins(8, 12, 8, 24);
    outer->setSpacing(0);
    outer->addWidget(_buildBackButton(), 0, Qt::AlignLeft);
    outer->addStretch(1);

    auto *column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    column->setMaximumWidth(auth::columnWidth);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(6, 0, 6, 0);
    col->setSpacing(0);
    _addHeading(col);
    col->addWidget(_buildDigitRow());
    col->addSpacing(30);
    _addActions(col);

    auto *center = new QHBoxLayout;
    center->addStretch(1);
    // Stretches of 1, 10 and 1 centre the column, which never grows past auth::columnWidth.
    center->addWidget(column, 10);
    center->addStretch(1);
    outer->addLayout(center);
    // Twice the stretch below as above, so the column sits above the middle of a tall window.
    outer->addStretch(2);

    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(auth::scrollingBody(content));

    _setUpShake();
    // The tick length comes from the timings; the count itself is always 60 ticks.
    _cooldownTimer->setInterval(timings.cooldownTickMs);
    connect(_cooldownTimer, &QTimer::timeout, this, &OtpVerificationScreen::_onCooldownTick);
    // The screen opens with the link disabled and the full count running.
    _startCooldown();

    // Once shown, the first box takes the keyboard.
    QTimer::singleShot(0, this, [this] { _boxes[0]->setFocus(Qt::OtherFocusReason); });
}

QWidget *OtpVerificationScreen::_buildBackButton()
{
    auto *back = new BackArrow;
    // Pops back when the router has a screen below, otherwise goes to /login; once the router is
    // gone the QPointer is null and nothing happens.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (_router && _router->canPop())
            _router->pop();
        else if (_router)
            _router->go(QStringLiteral("/login"));
    });
    // Escape leaves the way the back arrow does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape fires only while the focus is in this screen or one of its children.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, back, &QAbstractButton::click);
    return back;
}

void OtpVerificationScreen::_addHeading(QVBoxLayout *col)
{
    col->addWidget(new AppLogo(44), 0, Qt::AlignHCenter);
    col->addSpacing(24);

    auto *headline = new QLabel(QStringLiteral("Enter the code"));
    headline->setObjectName(QStringLiteral("headline"));
    headline->setAlignment(Qt::AlignCenter);
    AppTextStyles::heading().withColor(Qt::white).withSize(30).applyTo(headline);
    col->addWidget(headline);
    col->addSpacing(10);

    // The address gets its own line under the fixed text; word wrap breaks a long one.
    auto *sentTo = new QLabel(QStringLiteral("We sent a 6-digit code to\n") + _email);
    sentTo->setObjectName(QStringLiteral("sentToText"));
    sentTo->setAlignment(Qt::AlignCenter);
    sentTo->setWordWrap(true);
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(sentTo);
    col->addWidget(sentTo);
    col->addSpacing(30);
}

QWidget *OtpVerificationScreen::_buildDigitRow()
{
    // The boxes sit in a plain holder so the shake can move them sideways without a relayout.
    _row = new DigitRow([this] { _layoutRow(shakeOffset()); });
    _row->setObjectName(QStringLiteral("digitRow"));
    _row->setAttribute(Qt::WA_TranslucentBackground);
    // Each box carries its index, which comes back with digitEdited and backspacePressed.
    for (int i = 0; i < 6; ++i) {
        auto *b = new DigitBox(i, _row);
        _boxes[size_t(i)] = b;
        connect(b, &DigitBox::digitEdited, this, &OtpVerificationScreen::_onDigitChanged);
        connect(b, &DigitBox::backspacePressed, this, &OtpVerificationScreen::_onBackspace);
        // Enter checks the code as the button does; an incomplete one gets the same notice.
        connect(b, &QLineEdit::returnPressed, this, [this] { verify(); });
    }
    // Gaps and room for the shake where the width allows; the boxes touch on the narrowest window.
    const int boxW = _boxes[0]->width();
    // For example, with boxes 48 wide the row ranges from 288 (no gaps, no shake room) to 288 + 20
    // + 20 = 328.
    _row->setMinimumSize(6 * boxW, _boxes[0]->height());
    _row->setMaximumSize(6 * boxW + 5 * kRowGap + 2 * kShakeRoom, _boxes[0]->height());
    // Expanding lets the row take the column's width up to that maximum; the height stays that of
    // one box.
    _row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return _row;
}

void OtpVerificationScreen::_addActions(QVBoxLayout *col)
{
    // Only the purpose "signup" reads "Create account"; any other purpose reads "Log in".
    _verifyButton = new AppButton(_purpose == QLatin1String("signup") ? QStringLiteral("Create account") : QStringLiteral("Log in"),
                                  [this] { verify(); });
    _verifyButton->setObjectName(QStringLiteral("verifyButton"));
    _verifyButton->setInverted(true);
    _verifyButton->setIconName(QStringLiteral("signin-login"));
    col->addWidget(_verifyButton);
    col->addSpacing(12);

    // Created without text; the constructor's _startCooldown fills it in through
    // _updateResendLink.
    _resendLink = new auth::TextLink(QString(), QString());
    _resendLink->setObjectName(QStringLiteral("resendLink"));
    _resendLink->setColors(Qt::white, Qt::white);
    connect(_resendLink, &QAbstractButton::clicked, this, [this] { resend(); });
    col->addWidget(_resendLink);
}

// The value runs from 0 to 1 over kShakeMs; each step re-lays the row at shakeOffset(), and the
// end puts the boxes back at offset 0.
void OtpVerificationScreen::_setUpShake()
{
    _shakeCtrl->setDuration(kShakeMs);
    _shakeCtrl->setStartValue(0.0);
    _shakeCtrl->setEndValue(1.0);
    connect(_shakeCtrl, &QVariantAnimation::valueChanged, this, [this] { _layoutRow(shakeOffset()); });
    connect(_shakeCtrl, &QVariantAnimation::finished, this, [this] { _layoutRow(0); });
}

OtpVerificationScreen::~OtpVerificationScreen() = default;

QString OtpVerificationScreen::code() const
{
    QString joined;
    // isComplete compares this joined length with six, so it counts characters, not filled boxes.
    for (const DigitBox *b : _boxes)
        joined += b->text();
    return joined;
}

bool OtpVerificationScreen::isShaking() const { return _shakeCtrl->state() == QAbstractAnimation::Running; }

// A damped sine: 3.5 cycles whose 8-unit swing shrinks linearly to nothing. At t = 0 and at t = 1
// (sin 7π) the offset is 0; at t = 1/14, a quarter cycle, it is 13/14 × 8 ≈ 7.4. Outside a running
// shake it is 0.
qreal OtpVerificationScreen::shakeOffset() const
{
    if (!isShaking())
        return 0;
    const qreal t = _shakeCtrl->currentValue().toReal();
    return (1 - t) * 8 * std::sin(t * 3.5 * 2 * std::numbers::pi);
}

void OtpVerificationScreen::_layoutRow(qreal offset)
{
    const int boxW = _boxes[0]->width();
    // Gap = (row width − six boxes − both shake margins) / 5, clamped to 0..kRowGap. With 48-wide
    // boxes, a 328-wide row gives (328 − 288 − 20) / 5 = 4 and x0 = (328 − 308) / 2 = 10; a
    // 300-wide row gives −8 / 5 = −1, clamped to 0, and x0 = 6.
    const int gap = qBound(0, (_row->width() - 6 * boxW - 2 * kShakeRoom) / 5, kRowGap);
    // The rounded offset shifts the start of the row, so all six boxes shake together.
    const int x0 = (_row->width() - (6 * boxW + 5 * gap)) / 2 + qRound(offset);
    for (int i = 0; i < 6; ++i)
        _boxes[size_t(i)]->move(x0 + i * (boxW + gap), 0);
}


// The flag lives here and is mirrored into every box.
void OtpVerificationScreen::_setHasError(bool on)
{
    _hasError = on;
    for (DigitBox *b : _boxes)
        b->setError(on);
}

void OtpVerificationScreen::_onDigitChanged(int index, const QString &text)
{
    // Any edit clears the red state a refused code left.
    if (_hasError)
        _setHasError(false);
    // An empty text (a deleted digit) moves no focus; one character advances to the next box, or
    // lets the keyboard go after the last.
    if (text.size() < 2) {
        if (text.size() == 1) {
            if (index < 5)
                _boxes[size_t(index + 1)]->setFocus(Qt::OtherFocusReason);
            else
                _releaseFocus();
        }
    } else {
        // A paste, or a digit typed into a filled box: spread the digits from this box on.
        const QString digits = DigitBox::filtered(text);
        // Digits past the sixth box are dropped: pasting 123456 into box 2 fills boxes 2 to 5 with
        // 1, 2, 3 and 4.
        for (int i = 0; i < digits.size() && index + i < 6; ++i)
            _boxes[size_t(index + i)]->setText(digits.at(i));
        // Counts every filtered digit, not just those placed: in that example next is 8, so the
        // focus is released.
        const int next = index + int(digits.size());
        if (next < 6)
            _boxes[size_t(next)]->setFocus(Qt::OtherFocusReason);
        else
            _releaseFocus();
    }
    // Called after every edit; it verifies only once the code is complete and no check is running.
    _maybeAutoSubmit();
}

void OtpVerificationScreen::_releaseFocus()
{
    // The row is full: whichever box took the last digits (a paste lands in the box where it
    // started) lets the keyboard go, so a stray key cannot push digits around while verifying.
    for (DigitBox *b : _boxes)
        if (b->hasFocus())
            b->clearFocus();
}

void OtpVerificationScreen::_onBackspace(int index)
{
    // Only an empty box other than the first reaches back: it clears the previous box and moves
    // the focus there.
    if (index == 0 || !_boxes[size_t(index)]->text().isEmpty())
        return; // the field deletes its own digit
    DigitBox *previous = _boxes[size_t(index - 1)];
    previous->clear();
    previous->setFocus(Qt::OtherFocusReason);
}

void OtpVerificationScreen::_maybeAutoSubmit()
{
    // The isVerifying test keeps a sixth digit from starting a second check while one runs.
    if (code().size() == 6 && !isVerifying())
        verify();
}

// Read from the verify button's loading state, so there is no separate flag to fall out of step.
bool OtpVerificationScreen::isVerifying() const { return _verifyButton->isLoading(); }

QCoro::Task<> OtpVerificationScreen::verify()
{
    // A press or Enter during a running check does nothing.
    if (_verifyButton->isLoading())
        return finishedUserAction();
    if (!isComplete()) {
        AppSnack::error(this, QStringLiteral("Enter the 6-digit code"));
        // Back to where the missing digits go.
        for (DigitBox *b : _boxes)
            if (b->text().isEmpty()) {
                b->setFocus(Qt::OtherFocusReason);
                break;
            }
        return finishedUserAction();
    }
    // Without a provider container there is no controller to ask.
    if (!_container)
        return finishedUserAction();
    // Built now and captured by value, so the check uses the code as it stood when verify was
    // called.
    OtpVerification attempt;
    attempt.code = code();
    attempt.email = _email;
    attempt.purpose = _purpose;
    // The verify button shows the wait; success goes to /setup for a sign-up and /dashboard
    // otherwise, and an AppException is handed to _rejectCode.
    return runUserAction(
        this, _verifyButton,
        [controller = _container->notifier(authControllerProvider), attempt] { return controller->verifyOtp(attempt); },
        [this, signup = attempt.purpose == QLatin1String("signup")] {
            // Replaces the whole stack, this screen included: nothing of it may be touched after.
            if (_router)
                _router->go(signup ? QStringLiteral("/setup") : QStringLiteral("/dashboard"));
        },
        {.onAppException = [this](const AppException &e) { return _rejectCode(e); }});
}

bool OtpVerificationScreen::_rejectCode(const AppException &e)
{
    AppSnack::error(this, e.message);
    _setHasError(true);
    // Stopping first makes a second refusal restart the shake from its beginning.
    _shakeCtrl->stop();
    _shakeCtrl->start();
    // All boxes are emptied and the focus returns to the first, ready for a new code.
    for (DigitBox *b : _boxes)
        b->clear();
    _boxes[0]->setFocus(Qt::OtherFocusReason);
    return true;
}

QCoro::Task<> OtpVerificationScreen::resend()
{
    // No request while the cooldown runs, while one is already sending, or without a container.
    if (_cooldown >= 1 || _resending || !_container)
        return finishedUserAction();
    OtpRequest request;
    request.email = _email;
    request.purpose = _purpose;
    // The two names travel with the request as the screen was given them.
    request.businessName = _businessName;
    request.ownerName = _ownerName;
    return runUserAction(
        this, nullptr,
        [controller = _container->notifier(authControllerProvider), request] { return controller->requestOtp(request); },
        [this] {
            AppSnack::success(this, QStringLiteral("A new code was sent to ") + _email);
            // A successful resend restarts the full 60-second count.
            _startCooldown();
        },
        {.showBusy = [this](bool busy) {
            // While the request runs the link reads "Sending..."; the _resending check in resend
            // turns away clicks meanwhile.
            _resending = busy;
            _updateResendLink();
        }});
}

void OtpVerificationScreen::_startCooldown()
{
    _cooldown = 60;
    // Stop then start restarts the timer, so the first tick comes a full interval after this call.
    _cooldownTimer->stop();
    _cooldownTimer->start();
    _updateResendLink();
}

void OtpVerificationScreen::_onCooldownTick()
{
    // Counts 60, 59 … 2, then the tick at 1 sets 0 and stops the timer: 60 ticks in all, after
    // which the link is enabled.
    if (_cooldown > 1) {
        --_cooldown;
    } else {
        _cooldown = 0;
        _cooldownTimer->stop();
    }
    _updateResendLink();
}

void OtpVerificationScreen::_updateResendLink()
{
    // During the cooldown only the first text is set, showing the remaining seconds, and the link
    // is disabled; afterwards only the second text is set.
    if (_cooldown >= 1) {
        _resendLink->setTexts(QStringLiteral("Resend code in %1s").arg(_cooldown), QString());
        _resendLink->setEnabled(false);
    } else {
        _resendLink->setTexts(QString(), _resending ? QStringLiteral("Sending...") : QStringLiteral("Resend code"));
        _resendLink->setEnabled(true);
    }
}

void OtpVerificationScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The backdrop covers the whole screen behind the scrolling body.
    auth::paintBackdrop(p, rect(), false);
}

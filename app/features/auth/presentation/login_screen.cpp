/*
 * Builds the sign-in screen: a gradient backdrop with the brand and fading headline, and below it
 * a white panel with mode tabs, two name fields used only for sign-up, the email field, the send
 * button and a link that flips the mode. One flag, _isSignup, drives all of it through _applyMode,
 * which updates the texts and tabs and shows or hides the name fields, animated except at
 * construction. submit checks the fields and builds an OtpRequest, then asks the auth controller
 * for a code. On success it pushes a new code-entry screen carrying the same address, purpose and
 * names; an unknown-account error turns the form into sign-up instead.
 */
#include "features/auth/presentation/login_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/user_action.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/auth_widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

QString headlineFor(bool signup) { return signup ? QStringLiteral("Create your\naccount") : QStringLiteral("Welcome\nback"); }
QString sublineFor(bool signup)
{
    return signup ? QStringLiteral("Set up your business in under a minute.")
                  : QStringLiteral("Log in to manage your quotes and invoices.");
}

} // namespace

LoginScreen::LoginScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("loginScreen"));

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // A stretch above and none below, so in a tall window the header and panel sit at the bottom.
    outer->addStretch(1);
    outer->addWidget(_buildHeader(), 0, Qt::AlignHCenter);
    outer->addLayout(auth::centredRow(_buildForm()));
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(auth::scrollingBody(content));
    // Must come before _applyMode, which stops and restarts _reveal; _applyMode also needs the
    // header texts, tabs, button and link built above.
    _setUpReveal();

    // No animation for the first mode; the FadingText labels also show their first text without
    // fading.
    _applyMode(false);
    setFocusProxy(_email);
    // Once shown, the address field takes the keyboard.
    QTimer::singleShot(0, this, [this] { _email->setFocus(Qt::OtherFocusReason); });
}

QWidget *LoginScreen::_buildHeader()
{
    // The header part over the gradient, in a phone-wide column.
    auto *header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    header->setMaximumWidth(auth::columnWidth);
    auto *head = new QVBoxLayout(header);
    head->setContentsMargins(28, 36, 28, 28);
    head->setSpacing(10);
    head->addWidget(auth::brandRow(48, true));
    head->addSpacing(22);
    // The headline fades over 300 ms and slides 10; the subline fades over 260 ms and slides 6.
    _headline = new auth::FadingText(AppTextStyles::heading().withColor(Qt::white).withSize(34), 300, 10);
    _headline->setObjectName(QStringLiteral("headline"));
    _subline = new auth::FadingText(AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)), 260, 6);
    _subline->setObjectName(QStringLiteral("subline"));
    head->addWidget(_headline);
    head->addWidget(_subline);
    return header;
}

QWidget *LoginScreen::_buildForm()
{
    // The white panel with the form.
    auto *panel = new auth::RoundedPanel;
    panel->setObjectName(QStringLiteral("formPanel"));
    // The panel is 40 px wider than the header column above it.
    panel->setMaximumWidth(auth::columnWidth + 40);
    auto *form = new QVBoxLayout(panel);
    form->setContentsMargins(28, 12, 28, 28);
    form->setSpacing(14);

    auto *handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppColors::handle.name()));
    form->addWidget(handle, 0, Qt::AlignHCenter);
    form->addSpacing(6);

    _tabs = new ModeTabs;
    form->addWidget(_tabs);
    connect(_tabs, &ModeTabs::tabTapped, this, [this](bool signup) { _setMode(signup); });
    form->addWidget(_buildSignupFields());

    _email = new AppTextField(QStringLiteral("Email address"), {.hint = QString(), .maxLines = 1, .keyboardType = AppTextField::KeyboardType::Email});
    _email->setObjectName(QStringLiteral("emailField"));
    form->addWidget(_email);
    // Enter in any field asks for the code, as the button does.
    for (AppTextField *field : {_businessName, _fullName, _email})
        connect(field, &AppTextField::submitted, this, [this] { _sendButton->click(); });
    form->addSpacing(4);
    _addActions(form);
    return panel;
}

QWidget *LoginScreen::_buildSignupFields()
{
    _signupFields = new QWidget;
    _signupFields->setObjectName(QStringLiteral("signupFields"));
    auto *names = new QVBoxLayout(_signupFields);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(14);
    _businessName = new AppTextField(QStringLiteral("Business name"), {.hint = QStringLiteral("e.g. Acme Constructions")});
    _businessName->setObjectName(QStringLiteral("businessNameField"));
    _fullName = new AppTextField(QStringLiteral("Your full name"));
    _fullName->setObjectName(QStringLiteral("fullNameField"));
    names->addWidget(_businessName);
    names->addWidget(_fullName);
    // The opacity effect is owned by the fields and is driven by the reveal animation.
    _signupFade = new QGraphicsOpacityEffect(_signupFields);
    _signupFields->setGraphicsEffect(_signupFade);
    return _signupFields;
}

void LoginScreen::_addActions(QVBoxLayout *form)
{
    // Starts with an empty label; _applyMode sets it for the current mode.
    _sendButton = new AppButton(QString(), [this] { submit(); });
    _sendButton->setObjectName(QStringLiteral("sendCodeButton"));
    _sendButton->setIconName(QStringLiteral("signin-mail"));
    form->addWidget(_sendButton);

    _switchLink = new auth::TextLink(QString(), QString());
    _switchLink->setObjectName(QStringLiteral("switchModeLink"));
    // _setMode ignores a call with the current mode, so the link always switches to the other one.
    connect(_switchLink, &QAbstractButton::clicked, this, [this] { _setMode(!_isSignup); });
    form->addWidget(_switchLink);
}

void LoginScreen::_setUpReveal()
{
    // Shows and hides the two sign-up fields: fading while the space they take grows or shrinks.
    _reveal = new QVariantAnimation(this);
    _reveal->setDuration(340);
    _reveal->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        _signupFade->setOpacity(t);
        // The height cap follows t, so the fields below slide as the block grows or shrinks: a
        // natural height of 130 at t 0.5 allows 65.
        _signupFields->setMaximumHeight(qRound(_signupFields->sizeHint().height() * t));
    });
    connect(_reveal, &QVariantAnimation::finished, this, [this] {
        // At the end the block is hidden in login mode, and the cap is lifted so later size
        // changes are not clipped.
        _signupFields->setVisible(_isSignup);
        _signupFields->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

void LoginScreen::_setMode(bool signup)
{
    // Tapping the mode already shown changes nothing and restarts no animation.
    if (signup == _isSignup)
        return;
    _isSignup = signup;
    _applyMode(true);
}

void LoginScreen::_applyMode(bool animate)
{
    _headline->setText(headlineFor(_isSignup));
    _subline->setText(sublineFor(_isSignup));
    _tabs->setSignup(_isSignup, animate);
    _sendButton->setText(_isSignup ? QStringLiteral("Send code") : QStringLiteral("Send login code"));
    _sendButton->update();
    if (_isSignup)
        _switchLink->setTexts(QStringLiteral("Already have an account?  "), QStringLiteral("Log in"));
    else
        _switchLink->setTexts(QStringLiteral("Don't have an account?  "), QStringLiteral("Sign up free"));

    // Any running reveal is stopped first, so two runs never drive the fields at once.
    _reveal->stop();
    if (!animate) {
        _signupFields->setVisible(_isSignup);
        _signupFade->setOpacity(_isSignup ? 1.0 : 0.0);
        return;
    }
    // A reversal mid-fade continues from the current opacity instead of jumping: switching back at
    // 0.4 animates from 0.4 to 0. Hidden fields start from 0.
    const qreal from = _signupFields->isVisible() ? _signupFade->opacity() : 0.0;
    // Visible in both directions while animating; the finished handler hides the fields again for
    // login.
    _signupFields->setVisible(true);
    _reveal->setStartValue(from);
    _reveal->setEndValue(_isSignup ? 1.0 : 0.0);
    _reveal->start();
}

QCoro::Task<> LoginScreen::submit()
{
    // Pressed again while busy: not even the checks of the fields run.
    const std::optional<OtpRequest> request = _sendButton->isLoading() ? std::nullopt : _validRequest();
    // With fields that fail the checks, or no container, the task is already finished and no
    // request is sent.
    if (!request || !_container)
        return finishedUserAction();
    return runUserAction(
        this, _sendButton,
        [controller = _container->notifier(authControllerProvider), request] { return controller->requestOtp(*request); },
        [this, request] {
            // The code screen is handed to the router only while the router still exists.
            if (_router)
                _router->push(QStringLiteral("/otp-verify"), QVariant::fromValue<QWidget *>(new OtpVerificationScreen(
                              *_router, request->email, request->purpose, request->businessName, request->ownerName)));
        },
        {.onAppException = [this](const AppException &e) { return _offerSignup(e); }});
}

bool LoginScreen::isLoading() const { return _sendButton->isLoading(); }

std::optional<OtpRequest> LoginScreen::_validRequest()
{
    const QString businessName = _businessName->text().trimmed();
    const QString fullName = _fullName->text().trimmed();
    const QString email = _email->text().trimmed();
    QString problem;
    AppTextField *fix = nullptr; // where the user types next to put it right
    // Only the first problem is reported, in this order: empty email, missing sign-up names,
    // malformed email. For example, a sign-up with no business name and a malformed email reports
    // the missing fields and focuses the business name.
    if (email.isEmpty()) {
        problem = QStringLiteral("Please enter your email address");
        fix = _email;
    } else if (_isSignup && (businessName.isEmpty() || fullName.isEmpty())) {
        problem = QStringLiteral("Please fill in all required fields");
        // When both names are missing, the business name is focused first, since it comes first in
        // the form.
        fix = businessName.isEmpty() ? _businessName : _fullName;
    } else if (!isValidEmail(email)) {
        problem = QStringLiteral("Please enter a valid email address");
        fix = _email;
    }
    if (!problem.isEmpty()) {
        AppSnack::error(this, problem, {fix, _sendButton});
        fix->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    OtpRequest request;
    request.email = email;
    request.purpose = _isSignup ? QStringLiteral("signup") : QStringLiteral("login");
    // The names go only with a sign-up; for a login they stay empty optionals and are not sent.
    if (_isSignup) {
        request.businessName = businessName;
        request.ownerName = fullName;
    }
    return request;
}

bool LoginScreen::_offerSignup(const AppException &e)
{
    // An unknown address is not a dead end: the form turns into sign-up with the address kept.
    if (e.code != QStringLiteral("ACCOUNT_NOT_FOUND"))
        return false;
    // Switches to sign-up with animation and leaves the email field untouched, so the address is
    // kept. When already in sign-up, only the notice and the focus change.
    _setMode(true);
    AppSnack::error(this, QStringLiteral("No account with that email — fill in your business details to sign up."),
                    {_businessName, _sendButton});
    _businessName->setFocus(Qt::OtherFocusReason);
    return true;
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // This screen draws the backdrop with its circles.
    auth::paintBackdrop(p, rect(), true);
}

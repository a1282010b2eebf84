#include "features/auth/presentation/login_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/auth/presentation/otp_verification_screen.h"
#include "features/auth/presentation/signin_widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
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

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The header part over the gradient, in a phone-wide column.
    auto *header = new QWidget;
    header->setAttribute(Qt::WA_TranslucentBackground);
    header->setMaximumWidth(signin::columnWidth);
    auto *head = new QVBoxLayout(header);
    head->setContentsMargins(28, 36, 28, 28);
    head->setSpacing(10);
    head->addWidget(signin::brandRow(48, true));
    head->addSpacing(22);
    _headline = new signin::FadingText(AppTextStyles::heading().withColor(Qt::white).withSize(34), 300, 10);
    _headline->setObjectName(QStringLiteral("headline"));
    _subline = new signin::FadingText(AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)), 260, 6);
    _subline->setObjectName(QStringLiteral("subline"));
    head->addWidget(_headline);
    head->addWidget(_subline);
    outer->addStretch(1);
    outer->addWidget(header, 0, Qt::AlignHCenter);

    // The white panel with the form.
    auto *panel = new signin::RoundedPanel;
    panel->setObjectName(QStringLiteral("formPanel"));
    panel->setMaximumWidth(signin::columnWidth + 40);
    auto *form = new QVBoxLayout(panel);
    form->setContentsMargins(28, 12, 28, 28);
    form->setSpacing(14);

    auto *handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: #E2E4EE; border-radius: 2px;"));
    form->addWidget(handle, 0, Qt::AlignHCenter);
    form->addSpacing(6);

    _tabs = new ModeTabs;
    form->addWidget(_tabs);
    connect(_tabs, &ModeTabs::tabTapped, this, [this](bool signup) { _setMode(signup); });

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
    _signupFade = new QGraphicsOpacityEffect(_signupFields);
    _signupFields->setGraphicsEffect(_signupFade);
    form->addWidget(_signupFields);

    _email = new AppTextField(QStringLiteral("Email address"), {.hint = QString(), .maxLines = 1, .keyboardType = AppTextField::KeyboardType::Email});
    _email->setObjectName(QStringLiteral("emailField"));
    form->addWidget(_email);
    connect(_email, &AppTextField::submitted, this, [this] { _sendButton->click(); });

    form->addSpacing(4);
    _sendButton = new AppButton(QString(), [this] { submit(); });
    _sendButton->setObjectName(QStringLiteral("sendCodeButton"));
    _sendButton->setIconName(QStringLiteral("signin-mail"));
    form->addWidget(_sendButton);

    _switchLink = new signin::TextLink(QString(), QString());
    _switchLink->setObjectName(QStringLiteral("switchModeLink"));
    connect(_switchLink, &QAbstractButton::clicked, this, [this] { _setMode(!_isSignup); });
    form->addWidget(_switchLink);

    outer->addLayout(signin::centredRow(panel));

    // Shows and hides the two sign-up fields: fading while the space they take grows or shrinks.
    _reveal = new QVariantAnimation(this);
    _reveal->setDuration(340);
    _reveal->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        _signupFade->setOpacity(t);
        _signupFields->setMaximumHeight(qRound(_signupFields->sizeHint().height() * t));
    });
    connect(_reveal, &QVariantAnimation::finished, this, [this] {
        _signupFields->setVisible(_isSignup);
        _signupFields->setMaximumHeight(QWIDGETSIZE_MAX);
    });

    _applyMode(false);
}

LoginScreen::~LoginScreen() = default;

bool LoginScreen::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

void LoginScreen::_setMode(bool signup)
{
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

    _reveal->stop();
    if (!animate) {
        _signupFields->setVisible(_isSignup);
        _signupFade->setOpacity(_isSignup ? 1.0 : 0.0);
        return;
    }
    const qreal from = _signupFields->isVisible() ? _signupFade->opacity() : 0.0;
    _signupFields->setVisible(true);
    _reveal->setStartValue(from);
    _reveal->setEndValue(_isSignup ? 1.0 : 0.0);
    _reveal->start();
}

void LoginScreen::_setLoading(bool loading)
{
    _loading = loading;
    _sendButton->setLoading(loading);
}

QCoro::Task<> LoginScreen::submit()
{
    if (_loading)
        co_return;
    const QString businessName = _businessName->text().trimmed();
    const QString fullName = _fullName->text().trimmed();
    const QString email = _email->text().trimmed();
    if (email.isEmpty()) {
        AppSnack::error(this, QStringLiteral("Please enter your email address"));
        co_return;
    }
    if (_isSignup && (businessName.isEmpty() || fullName.isEmpty())) {
        AppSnack::error(this, QStringLiteral("Please fill in all required fields"));
        co_return;
    }
    if (!isValidEmail(email)) {
        AppSnack::error(this, QStringLiteral("Please enter a valid email address"));
        co_return;
    }
    if (!_container)
        co_return;

    const bool signup = _isSignup;
    const QString purpose = signup ? QStringLiteral("signup") : QStringLiteral("login");
    OtpRequest request;
    request.email = email;
    request.purpose = purpose;
    if (signup) {
        request.businessName = businessName;
        request.ownerName = fullName;
    }
    QPointer<LoginScreen> self(this);
    _setLoading(true);
    try {
        auto controller = _container->notifier(authControllerProvider);
        auto task = controller->requestOtp(request);
        co_await std::move(task);
        if (self && self->_router) {
            auto *next = new OtpVerificationScreen(*self->_router, request.email, request.purpose, request.businessName,
                                                   request.ownerName);
            self->_router->push(QStringLiteral("/otp-verify"), QVariant::fromValue<QWidget *>(next));
        }
    } catch (const AppException &e) {
        if (self) {
            if (e.code == QStringLiteral("ACCOUNT_NOT_FOUND")) {
                self->_setMode(true);
                AppSnack::error(self, QStringLiteral("No account with that email — fill in your business details to sign up."));
            } else {
                AppSnack::error(self, e.message);
            }
        }
    } catch (...) {
        if (self)
            AppSnack::error(self, errorMessage(std::current_exception()));
    }
    if (self)
        self->_setLoading(false);
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    signin::paintBackdrop(p, rect(), true);
}

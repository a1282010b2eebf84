/*
 * Builds the reset-password page: an app bar over a two-page stack, with the form first and a
 * confirmation second, inside a scroll area. submit sends the trimmed address through the
 * repository read from the provider container captured at construction. On success it switches the
 * stack to the confirmation and sets the flag isSent reports; a service error becomes a notice and
 * the form stays. The app bar arrow and Escape both leave through _goBack.
 */
#include "features/auth/presentation/forgot_password_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/user_action.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/auth_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

ForgotPasswordScreen::ForgotPasswordScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Reset password"), [this] { _goBack(); }));

    // The form.
    auto *form = new QWidget;
    auto *f = new QVBoxLayout(form);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(18);
    auto *intro = new QLabel(QStringLiteral("Enter the email on your account and we'll send you a reset link."));
    intro->setObjectName(QStringLiteral("introText"));
    intro->setWordWrap(true);
    AppTextStyles::body().applyTo(intro);
    f->addWidget(intro);
    _email = new AppTextField(QStringLiteral("Email"), {.hint = QString(), .maxLines = 1, .keyboardType = AppTextField::KeyboardType::Email});
    _email->setObjectName(QStringLiteral("emailField"));
    f->addWidget(_email);
    _sendButton = new AppButton(QStringLiteral("Send reset link"), [this] { submit(); });
    _sendButton->setObjectName(QStringLiteral("sendResetLinkButton"));
    f->addWidget(_sendButton);
    // Enter goes through the button's click rather than calling submit directly, so both paths
    // share the button's handling.
    connect(_email, &AppTextField::submitted, this, [this] { _sendButton->click(); });
    f->addStretch(1);

    // After sending: only the confirmation.
    auto *sent = new QWidget;
    auto *s = new QVBoxLayout(sent);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Check your email"));
    title->setObjectName(QStringLiteral("sentTitle"));
    AppTextStyles::heading().applyTo(title);
    s->addWidget(title);
    _sentText = new QLabel;
    _sentText->setObjectName(QStringLiteral("sentText"));
    _sentText->setWordWrap(true);
    AppTextStyles::body().withColor(AppColors::muted).applyTo(_sentText);
    s->addWidget(_sentText);
    s->addStretch(1);

    _pages->addWidget(form);
    _pages->addWidget(sent);
    auto *body = new QWidget;
    body->setMaximumWidth(520);
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(24, 28, 24, 24);
    b->addWidget(_pages);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(body);
    outer->addWidget(auth::scrollingBody(content), 1);

    setFocusProxy(_email);
    // Deferred by a zero timer so the focus is given after the screen has been shown.
    QTimer::singleShot(0, this, [this] { _email->setFocus(Qt::OtherFocusReason); });
    // Escape leaves the way the back arrow does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while the focus is inside this screen.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { _goBack(); });
}

void ForgotPasswordScreen::_goBack()
{
    // Normally opened on top of another page; opened directly, back leads to the sign-in screen.
    if (!_router)
        return;
    if (_router->canPop())
        _router->pop();
    else
        _router->go(QStringLiteral("/login"));
}

bool ForgotPasswordScreen::isLoading() const { return _sendButton->isLoading(); }

void ForgotPasswordScreen::_showSent()
{
    _sent = true;
    // The wording does not reveal whether an account exists for the address.
    _sentText->setText(QStringLiteral("If an account exists for ") + _email->text()
                       + QStringLiteral(", we've sent a link to reset your password."));
    _pages->setCurrentIndex(1);
}

QCoro::Task<> ForgotPasswordScreen::submit()
{
    // Without a container the task is already finished and nothing is sent.
    if (!_container)
        return finishedUserAction();
    return runUserAction(
        this, _sendButton,
        [repository = _container->read(authRepositoryProvider), email = _email->text().trimmed()] {
            return repository->forgotPassword(email);
        },
        [this] { _showSent(); },
        {.onAppException = [this](const AppException &e) {
            // A refused address is marked and keeps the keyboard, so it can be corrected at once.
            if (e.fields.contains(QStringLiteral("email"))) {
                // The field is marked and focused only when the error names the email field; the
                // notice shows for every service error.
                _email->setError(true);
                _email->setFocus(Qt::OtherFocusReason);
            }
            AppSnack::error(this, e.message, {_email, _sendButton});
            return true;
        }});
}

void ForgotPasswordScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A plain surface fill; this screen paints no gradient backdrop.
    p.fillRect(rect(), AppColors::surface);
}

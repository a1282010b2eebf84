/*
 * Shows the account management screen: a card for the signed-in business and a danger-zone row
 * that starts account deletion. The card follows the auth state, being replaced on each update and
 * left out while no business is loaded. deleteAccount awaits the confirmation sheet, then the auth
 * controller's deletion, and on success routes to onboarding. _deleting stops a second run while a
 * deletion is under way, and a QPointer guards every step after an await against the screen having
 * been destroyed.
 */
#include "features/settings/presentation/manage_account_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/section_card.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/presentation/delete_account_sheet.h"
#include "features/settings/presentation/settings_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The business the account belongs to: shop icon, name in bold, e-mail muted.
class BusinessCard : public QWidget {
public:
    BusinessCard(const QString &name, const QString &email)
    {
        setObjectName(QStringLiteral("accountBusinessCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 18, 18, 20);
        row->setSpacing(14);
        row->addWidget(new IconTile(QStringLiteral("settings-store"), AppColors::brand), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(name);
        title->setObjectName(QStringLiteral("accountBusinessName"));
        title->setWordWrap(true);
        AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(title);
        auto *mail = new QLabel(email);
        mail->setObjectName(QStringLiteral("accountBusinessEmail"));
        mail->setWordWrap(true);
        AppTextStyles::muted().applyTo(mail);
        texts->addWidget(title);
        texts->addWidget(mail);
        row->addLayout(texts, 1);
    }

protected:
    // The card background is painted here; the icon and labels in the layout draw over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        settingsui::paintCard(p, QRectF(rect()), AppColors::line);
    }
};

} // namespace

ManageAccountScreen::ManageAccountScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("manageAccountScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::background);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The back arrow pops the router, if it still exists.
    outer->addWidget(new AppBar(QStringLiteral("Manage Account"), [this] {
        if (_router)
            _router->pop();
    }));

    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 20, 0, 32);
    _column->setSpacing(12);
    auto *danger = new QLabel(QStringLiteral("DANGER ZONE"));
    danger->setObjectName(QStringLiteral("dangerCaption"));
    AppTextStyles::muted().withSize(12).withWeight(700).withColor(AppColors::danger).applyTo(danger);
    danger->setContentsMargins(4, 10, 0, 0);
    _column->addWidget(danger);
    auto *deleteRow = new SettingsRow(QStringLiteral("settings-delete"), QStringLiteral("Delete account"),
                                      QStringLiteral("Permanently delete your account and all data"), true);
    deleteRow->setObjectName(QStringLiteral("deleteAccountRow"));
    connect(deleteRow, &QAbstractButton::clicked, this, [this] { deleteAccount(); });
    _column->addWidget(deleteRow);
    // The stretch keeps the rows at the top; the card is later inserted above the caption.
    _column->addStretch(1);

    outer->addWidget(ContentColumn::scrolled(body, QStringLiteral("manageAccountScroll")), 1);

    // Without a container no card is shown and deleteAccount returns at once.
    if (!_container)
        return;
    state::watch(this, authControllerProvider, [this](const AuthState &s) {
        // The previous card is deleted first, so at most one is ever shown; deleting null does
        // nothing.
        delete _businessCard;
        _businessCard = nullptr;
        if (!s.business)
            return;
        _businessCard = new BusinessCard(s.business->name, s.business->email);
        // Index 0 places the card above the "DANGER ZONE" caption.
        _column->insertWidget(0, _businessCard);
    }, _container);
}

QCoro::Task<> ManageAccountScreen::deleteAccount()
{
    // A deletion already under way makes further taps return.
    if (_deleting || !_container)
        co_return;
    const std::optional<Business> business = _container->read(authControllerProvider).business;
    if (!business)
        co_return; // nothing to name, so nothing can be confirmed
    QPointer<ManageAccountScreen> self(this);
    auto asking = showDeleteAccountSheet(this, business->name);
    const bool yes = co_await std::move(asking);
    // Declined, or the screen was destroyed while the sheet was open: nothing more is done.
    if (!yes || !self)
        co_return;
    // Set only after confirmation, so merely opening the sheet does not block the row.
    _deleting = true;
    try {
        auto controller = _container->notifier(authControllerProvider);
        auto deleting = controller->deleteAccount();
        co_await std::move(deleting);
    } catch (...) {
        // On failure the row works again and the reason is shown, but only if the screen still
        // exists.
        if (self) {
            _deleting = false;
            AppSnack::error(self, errorMessage(std::current_exception()));
        }
        co_return;
    }
    // After a successful deletion _deleting stays true, and the router moves to onboarding.
    if (self && _router)
        _router->go(QStringLiteral("/onboarding"));
}

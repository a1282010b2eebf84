#include "main.h"

#include "app_shell/router_provider.h"
#include "app_shell/shortcuts_sheet.h"
#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/platform/platform_services.h"
#include "core/storage/secure_storage.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/back_keys.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/pdf/domain/pdf_warm_up.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// What the window shows instead of the app when it must not start.
QWidget *startupErrorFace(const QString &message)
{
    auto *face = new QWidget;
    face->setObjectName(QStringLiteral("startupError"));
    face->setAutoFillBackground(true);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcon::pixmap(QStringLiteral("error-outline"), 56, AppColors::danger, face->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Dorvelta cannot start"));
    AppTextStyles::heading().applyTo(title);
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("startupErrorText"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::body().applyTo(text);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // A readable column in a wide window: stretches either side rather than an alignment, which
    // would give the wrapped text the height of one line.
    auto *textRow = new QHBoxLayout;
    textRow->addStretch(1);
    textRow->addWidget(text, 4);
    textRow->addStretch(1);
    auto *col = new QVBoxLayout(face);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(12);
    col->addStretch(1);
    col->addWidget(icon);
    col->addWidget(title);
    col->addLayout(textRow);
    col->addStretch(1);
    return face;
}

} // namespace

DorveltaApp::DorveltaApp(state::ProviderContainer *container, QWidget *parent)
    : QWidget(parent), _container(container), _pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("dorveltaApp"));
    setWindowTitle(QStringLiteral("Dorvelta"));
    _pages->setObjectName(QStringLiteral("pages"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_pages);

    // Checked before the router exists: creating it restores the session, which already sends the
    // stored token.
    _startupProblem = ApiEndpoints::baseUrlProblem(container->read(apiClientOptionsProvider).baseUrl);
    if (!_startupProblem.isEmpty()) {
        _pages->addWidget(startupErrorFace(_startupProblem));
        return;
    }

    auto router = container->read(routerProvider);
    router->attach(_pages);

    // The desktop's back action closes the top page; on the last page it does nothing.
    // One shortcut for all keys: on Linux and Windows the platform's Back already is Alt+Left, and
    // two shortcuts on the same keys are ambiguous, so neither would fire.
    auto *back = new QShortcut(this);
    back->setKeys(BackKeys::keys());
    connect(back, &QShortcut::activated, this, [router] { router->pop(); });

    // The list of keys, from any page; pressed again while it is open, it stays the one list.
    auto *help = new QShortcut(this);
    help->setKeys(AppKeys::shortcutsList());
    connect(help, &QShortcut::activated, this, [this] {
        if (!findChild<QWidget *>(QStringLiteral("shortcutsSheet")))
            showShortcutsSheet(this);
    });

    connect(container->notifier(authControllerProvider).get(), &AuthController::sessionExpired, this,
            [this](const QString &message) { AppSnack::error(this, message); });
    state::watch(this, keychainUnavailableProvider, [this](bool unavailable) {
        if (unavailable)
            AppSnack::error(this, SecureStorage::memoryOnlyMessage());
    }, container);
    PdfWarmUp::whenIdle(this);
}

DorveltaApp::~DorveltaApp()
{
    // Pages first: their subscriptions close while the container still exists.
    delete _pages;
    _pages = nullptr;
}

DorveltaApp *startApp(QWidget *parent, const QString &serviceAddress)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppTheme::applyLight(app);
    auto *container = new state::ProviderContainer;
    state::ProviderContainer::setCurrent(container);
    if (platform::hasCredentialStore()) {
        QPointer<state::ProviderContainer> c = container;
        container->set(credentialStoreProvider, platform::credentialStore()([c] {
            if (c)
                c->set(keychainUnavailableProvider, true);
        }));
    }
    // The app speaks US English only: numbers, dates and texts that Qt formats follow it, whatever
    // the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (!serviceAddress.isEmpty()) {
        ApiClientOptions options = container->read(apiClientOptionsProvider);
        options.baseUrl = serviceAddress;
        container->set(apiClientOptionsProvider, options);
    }
    auto *app = new DorveltaApp(container, parent);
    // Destroyed with the root view, after its pages (see ~DorveltaApp).
    container->setParent(app);
    return app;
}

#include "main.h"

#include "app_shell/router_provider.h"
#include "core/constants/app_theme.h"
#include "core/platform/platform_services.h"
#include "core/storage/secure_storage.h"
#include "core/utils/app_snack.h"
#include "features/auth/presentation/auth_controller.h"

#include <QApplication>
#include <QKeySequence>
#include <QLocale>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The platform's Back keys, and Alt+Left everywhere, each once.
QList<QKeySequence> backKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    const QKeySequence altLeft(Qt::ALT | Qt::Key_Left);
    if (!keys.contains(altLeft))
        keys.append(altLeft);
    return keys;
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

    auto router = container->read(routerProvider);
    router->attach(_pages);

    // The desktop's back action closes the top page; on the last page it does nothing.
    // One shortcut for all keys: on Linux and Windows the platform's Back already is Alt+Left, and
    // two shortcuts on the same keys are ambiguous, so neither would fire.
    auto *back = new QShortcut(this);
    back->setKeys(backKeys());
    connect(back, &QShortcut::activated, this, [router] { router->pop(); });

    connect(container->notifier(authControllerProvider).get(), &AuthController::sessionExpired, this,
            [this](const QString &message) { AppSnack::error(this, message); });
    state::watch(this, keychainUnavailableProvider, [this](bool unavailable) {
        if (unavailable)
            AppSnack::error(this, SecureStorage::memoryOnlyMessage());
    }, container);
}

DorveltaApp::~DorveltaApp()
{
    // Pages first: their subscriptions close while the container still exists.
    delete _pages;
    _pages = nullptr;
}

DorveltaApp *startApp(QWidget *parent)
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
    auto *app = new DorveltaApp(container, parent);
    // Destroyed with the root view, after its pages (see ~DorveltaApp).
    container->setParent(app);
    return app;
}

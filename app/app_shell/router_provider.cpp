#include "app_shell/router_provider.h"

#include "app_shell/route_table.h"
#include "features/auth/presentation/auth_controller.h"

#include <QPointer>

const state::Provider<std::shared_ptr<Router>> routerProvider{[](state::Ref ref) {
    QPointer<RouterRefresh> refresh = new RouterRefresh;
    // Any replacement of the session state re-runs the redirect. Listening also creates the
    // controller, which starts restoring the stored session now.
    ref.listen(authControllerProvider, [refresh](const AuthState &) {
        if (refresh)
            refresh->notifyListeners();
    });
    ref.onDispose([refresh] { delete refresh.data(); });

    QPointer<state::ProviderContainer> container = ref.container();
    auto router = std::make_shared<Router>(appRoutes(), appShellRoute(), [container](const QString &path, const QVariant &payload) -> std::optional<QString> {
        if (!container)
            return std::nullopt;
        return appRedirect(container->read(authControllerProvider).status, path, payload);
    });
    router->setRefreshListenable(refresh);
    return router;
}};

Router &appRouter(state::ProviderContainer *c) { return *c->read(routerProvider); }

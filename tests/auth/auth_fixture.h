#pragma once

// A window for one signed-out screen: the app's providers against a scripted server (tokens in
// memory) and a router whose other locations are labelled stand-ins, so a test can read where a
// screen navigated to.

#include "core/router/router.h"
#include "core/state/providers.h"
#include "features/auth/presentation/auth_controller.h"
#include "support/test_data.h"
#include "support/service_harness.h"

#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace authtest {

inline const QJsonObject user = testsupport::record(QStringLiteral("user"));
inline const QJsonObject business = testsupport::record(QStringLiteral("business"));

struct AuthFixture {
    testsupport::ServiceHarness h;
    QStackedWidget window;
    std::unique_ptr<Router> router;

    AuthFixture()
    {
        state::ProviderContainer::setCurrent(&h.container);
        std::vector<Route> routes;
        // A screen handed over as the payload is shown as it is (the way "/otp-verify" works in the
        // app); any other navigation lands on a label naming the location.
        for (const char *path : {"/", "/login", "/onboarding", "/otp-verify", "/setup", "/dashboard", "/forgot-password"})
            routes.push_back({QString::fromLatin1(path), [](Router &, const RouteState &s) -> QWidget * {
                                  if (auto *screen = s.payload.value<QWidget *>())
                                      return screen;
                                  auto *stand = new QLabel(s.path);
                                  stand->setObjectName(QStringLiteral("standIn"));
                                  return stand;
                              }});
        router = std::make_unique<Router>(std::move(routes), ShellRoute{}, [](const QString &) { return std::nullopt; });
        router->attach(&window);
        window.resize(480, 860);
    }
    ~AuthFixture()
    {
        router.reset();
        state::ProviderContainer::setCurrent(nullptr);
    }

    // Puts `screen` on the stack at `location`.
    template <class S>
    S *open(const QString &location, S *screen)
    {
        router->go(location, QVariant::fromValue<QWidget *>(screen));
        return screen;
    }
    // Shows the window with the keyboard in it.
    void show()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // The session restored from a stored token, as after a sign-up's code entry.
    void signIn(const QJsonObject &biz = business)
    {
        h.signIn();
        h.server.on("GET", "/auth/me", testsupport::Reply::json(200, QJsonObject{{"user", user}, {"business", biz}}));
        h.container.notifier(authControllerProvider);
        QTRY_VERIFY(h.container.read(authControllerProvider).isAuthenticated());
    }
    AuthStatus status() { return h.container.read(authControllerProvider).status; }
};

} // namespace authtest

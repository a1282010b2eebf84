#pragma once

// The app's real route table and shell in a window, with the providers against a scripted server
// (tokens in memory), so a test drives the client screens as the app shows them and reads where
// they navigated to.

#include "app_shell/route_table.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "support/service_harness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace clientstest {

// A client as the service answers it; `extra` replaces or adds keys.
inline QJsonObject clientJson(const QString &id, const QString &name, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id}, {"name", name}, {"contact_name", QJsonValue::Null}, {"email", QJsonValue::Null},
                  {"phone", QJsonValue::Null}, {"gstin", QJsonValue::Null}, {"address", QJsonValue::Null},
                  {"city", QJsonValue::Null}, {"notes", QJsonValue::Null}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The first page of a list, as GET /clients answers it.
inline QJsonObject page(const QJsonArray &clients)
{
    return QJsonObject{{"data", clients}, {"meta", QJsonObject{{"total", clients.size()}, {"limit", 100}, {"offset", 0}}}};
}

inline QJsonArray someClients(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(clientJson(QStringLiteral("c%1").arg(i), QStringLiteral("Client %1").arg(i)));
    return out;
}

// The route table in a window. Make it after the container it should read (the current one).
struct RouterWindow {
    QStackedWidget window;
    std::unique_ptr<Router> router;

    RouterWindow()
    {
        router = std::make_unique<Router>(appRoutes(), appShellRoute(),
                                          [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router->attach(&window);
        window.resize(1200, 800);
    }
    ~RouterWindow() { router.reset(); }

    template <class S>
    S *page() const
    {
        return qobject_cast<S *>(router->currentPage());
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A signed-in container against the scripted server, current while the fixture lives.
struct ScriptedContainer {
    testsupport::ServiceHarness h;
    ScriptedContainer()
    {
        state::ProviderContainer::setCurrent(&h.container);
        h.signIn();
    }
    ~ScriptedContainer() { state::ProviderContainer::setCurrent(nullptr); }
};

struct ClientsFixture {
    ScriptedContainer scripted;
    testsupport::ServiceHarness &h = scripted.h;
    RouterWindow w; // destroyed first: its pages still read the container on the way out
    Router &router = *w.router;

    template <class S>
    S *page() const
    {
        return w.page<S>();
    }
    void show() { w.show(); }
};

} // namespace clientstest

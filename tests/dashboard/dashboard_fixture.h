/*
 * Builds JSON payloads shaped like the dashboard service's replies, and a DashboardFixture that
 * hosts the dashboard in a window. The constructor runs in a fixed order. It resets the platform
 * services, installs the preferences store and optionally marks the tour as done. It then makes
 * the harness container current, signs in, scripts /auth/me, and builds the router with a redirect
 * that always treats the user as authenticated. A test calls serve() to script the two dashboard
 * endpoints and then open(), which navigates and shows the window. The destructor drops the router
 * before it clears the container and the platform.
 */
#pragma once

// A shell window for the dashboard: the app's providers against a scripted server, signed in, with
// the real route table (so the dashboard sits in the navigation shell with its tour scope) and an
// in-memory preferences store.

#include "app_shell/route_table.h"
#include "core/platform/platform_services.h"
#include "core/router/router.h"
#include "core/tour/tour_service.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "support/service_harness.h"
#include "support/test_data.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace dashtest {

// The id is fixed at "c1", so every document built here points at the same client and only the
// shown name varies.
inline QJsonObject clientJson(const QString &name = QStringLiteral("Kapoor Residence"))
{
    return QJsonObject{{"id", "c1"}, {"name", name}};
}

inline QJsonObject documentJson(const QString &id, const QString &number, const QString &status, double total,
                                const QString &client = QStringLiteral("Kapoor Residence"))
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", status}, {"client", clientJson(client)}, {"total", total}};
}

// last_month is always 90000 and cannot be set from here. The defaults give 125000.5 this month,
// 48000 outstanding, 12 clients and 3 overdue.
inline QJsonObject statsJson(double thisMonth = 125000.5, double outstanding = 48000, int clients = 12, int overdue = 3)
{
    return QJsonObject{{"this_month", thisMonth}, {"last_month", 90000}, {"outstanding_total", outstanding},
                       {"clients_count", clients}, {"invoices_overdue_count", overdue}};
}

inline QJsonObject recentJson(const QJsonArray &invoices, const QJsonArray &quotations)
{
    return QJsonObject{{"invoices", invoices}, {"quotations", quotations}};
}

// Two invoices and three quotations, each kind in the service's order.
inline QJsonObject someActivity()
{
    // The numbers are deliberately out of numeric order (i2 before i1, q3 before q1). A test can
    // therefore tell "kept as received" apart from "sorted".
    return recentJson(QJsonArray{documentJson("i2", "INV-0002", "partial", 5900), documentJson("i1", "INV-0001", "draft", 1180)},
                      QJsonArray{documentJson("q3", "QT-0003", "sent", 2360), documentJson("q1", "QT-0001", "accepted", 11800),
                                 documentJson("q2", "QT-0002", "rejected", 590)});
}

// Members are built in declaration order, so the harness and its container exist before the router
// is created in the constructor body.
struct DashboardFixture {
    testsupport::ServiceHarness h;
    QStackedWidget window;
    std::unique_ptr<Router> router;

    // `prefs`: the preferences of the installation, to carry them from one run to the next.
    explicit DashboardFixture(bool tourSeen = true, platform::PreferencesStore prefs = platform::inMemoryPreferences())
    {
        // Clears any store or state left by an earlier fixture before this one's preferences are
        // registered.
        platform::resetForTests();
        platform::registerPreferencesStore(std::move(prefs));
        // Writing the tour's done key keeps the tour service from treating this as a first run.
        // Pass false to test with the tour not yet seen.
        if (tourSeen)
            platform::preferencesStore().setValue(TourService::doneKey, true);
        // Made current before signing in and before the router builds any screen, so the providers
        // those screens read resolve against this harness.
        state::ProviderContainer::setCurrent(&h.container);
        h.signIn();
        QJsonObject me{{"user", testsupport::record(QStringLiteral("user"))},
                       {"business", testsupport::record(QStringLiteral("business"))}};
        // This is only the default reply; tests that need another business script /auth/me again
        // after construction.
        h.server.on("GET", "/auth/me", testsupport::Reply::json(200, me));
        // The redirect is always asked with AuthStatus::authenticated, so navigation never detours
        // to sign-in.
        router = std::make_unique<Router>(appRoutes(), appShellRoute(),
                                          [](const QString &path) { return appRedirect(AuthStatus::authenticated, path); });
        router->attach(&window);
        window.resize(480, 900);
    }
    ~DashboardFixture()
    {
        // The router and the screens it owns go first, while the container is still current for
        // anything they release on the way out.
        router.reset();
        state::ProviderContainer::setCurrent(nullptr);
        platform::resetForTests();
    }

    // Must run before open(), because opening the dashboard is what triggers both fetches.
    void serve(const QJsonObject &stats = statsJson(), const QJsonObject &recent = someActivity())
    {
        h.server.on("GET", "/dashboard/stats", testsupport::Reply::json(200, stats));
        h.server.on("GET", "/dashboard/recent", testsupport::Reply::json(200, recent));
    }

    DashboardScreen *open()
    {
        // go() makes /dashboard the location; it is not pushed over an existing one.
        router->go(QStringLiteral("/dashboard"));
        window.show();
        return screen();
    }
    // Returns the first DashboardScreen found anywhere under the window, or null if none exists.
    DashboardScreen *screen() const { return window.findChild<DashboardScreen *>(); }
    QString location() const { return router->location(); }
};

} // namespace dashtest

// The dashboard while loading, with data, failed, for a user without a business and with no
// activity, and each step of the guided tour over it.

#include "dashboard/dashboard_fixture.h"
#include "core/tour/app_showcase.h"
#include "gallery/gallery.h"

#include <QTest>

using namespace dashtest;
using testsupport::Reply;

namespace {

// settleMs defaults to 700 ms. The file lands at outDir/dashboard_<name>.png. A failed save is
// recorded by QVERIFY, which returns from shoot only, and the caller goes on.
void shoot(QWidget *w, const QString &name, int settleMs = 700)
{
    QTest::qWait(settleMs);
    QVERIFY(w->grab().save(gallery::outDir() + QStringLiteral("/dashboard_") + name + QStringLiteral(".png")));
}

} // namespace

void gallery::dashboardScreens()
{
    {
        DashboardFixture f;
        // Both requests stay unanswered, so the loading state is captured after a 300 ms wait.
        f.h.server.on("GET", "/dashboard/stats", Reply::noAnswer());
        f.h.server.on("GET", "/dashboard/recent", Reply::noAnswer());
        f.open();
        shoot(&f.window, QStringLiteral("loading"), 300);
    }
    {
        DashboardFixture f;
        f.serve();
        f.window.resize(480, 1100);
        f.open();
        shoot(&f.window, QStringLiteral("data"));
    }
    {
        DashboardFixture f;
        f.serve();
        f.window.resize(1366, 900);
        f.open();
        shoot(&f.window, QStringLiteral("data_wide"));
    }
    {
        // Names as users type them: markup shows as typed, a long name ends in "…".
        DashboardFixture f;
        // The owner name holds markup, and the two recent invoices have a markup client name and a
        // long name. This shot shows how the dashboard renders such text.
        QJsonObject business = testsupport::record(QStringLiteral("business"));
        business.insert("owner_name", "<h1>Owner</h1>");
        f.h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{{"user", testsupport::record(QStringLiteral("user"))},
                                                                      {"business", business}}));
        f.serve(statsJson(), recentJson(QJsonArray{documentJson("i2", "INV-0002", "partial", 5900,
                                                                 "<s>Acme</s> <font color=red size=6>Corp</font>"),
                                                    documentJson("i1", "INV-0001", "draft", 1180,
                                                                 "Sharma Home Furnishings Private Limited, Jayanagar 4th Block")},
                                         QJsonArray{}));
        f.open();
        shoot(&f.window, QStringLiteral("names_as_typed"));
    }
    {
        DashboardFixture f;
        f.h.server.on("GET", "/dashboard/stats", Reply::error(503, "The service is busy. Try again shortly."));
        // The stats fail with 503. The recent reply succeeds, but its "invoices" value is a string
        // instead of an array.
        f.h.server.on("GET", "/dashboard/recent", Reply::json(200, QJsonObject{{"invoices", "none"}}));
        f.open();
        shoot(&f.window, QStringLiteral("error"));
    }
    {
        DashboardFixture f;
        // The /auth/me request is left unanswered. The stats object is empty and both recent lists
        // are empty.
        f.h.server.on("GET", "/auth/me", Reply::noAnswer());
        f.serve(QJsonObject{}, recentJson({}, {}));
        f.open();
        shoot(&f.window, QStringLiteral("empty_business"));
    }
    {
        DashboardFixture f(false);
        f.serve();
        f.window.resize(1100, 860);
        f.open();
        auto *scope = f.window.findChild<TourScope *>();
        // QTRY_VERIFY polls until the tour starts. Each step is shot as tour_<step>_<key name>,
        // then next() advances. The loop ends when next() leaves the scope not running.
        QTRY_VERIFY(scope->isRunning());
        for (int step = 1; scope->isRunning(); ++step) {
            shoot(&f.window, QStringLiteral("tour_%1_%2").arg(step).arg(scope->currentKey()->name), 600);
            scope->next();
        }
    }
    {
        // A short, narrow window: the lower targets are scrolled into view, the bar is at the bottom.
        DashboardFixture f(false);
        f.serve();
        f.window.resize(430, 560);
        f.open();
        auto *scope = f.window.findChild<TourScope *>();
        // The narrow tour uses the same loop with a 500 ms settle. Its files are prefixed
        // tour_narrow_.
        QTRY_VERIFY(scope->isRunning());
        for (int step = 1; scope->isRunning(); ++step) {
            shoot(&f.window, QStringLiteral("tour_narrow_%1_%2").arg(step).arg(scope->currentKey()->name), 500);
            scope->next();
        }
    }
}

#pragma once

// A shown window with a router over a test's own routes, for driving screens the way the app
// reaches them: open a location on top of a home page, read the snack, walk the Tab order.

#include "core/router/router.h"
#include "core/state/provider_container.h"

#include <QSize>
#include <QStackedWidget>
#include <QStringList>

#include <memory>
#include <vector>

namespace testsupport {

class RouteWindow
{
public:
    // `routes` must hold "/home", which open() puts underneath every screen.
    RouteWindow(state::ProviderContainer &container, std::vector<Route> routes, QSize size);
    ~RouteWindow();
    RouteWindow(const RouteWindow &) = delete;
    RouteWindow &operator=(const RouteWindow &) = delete;

    // A page that is only a label showing its path, named "standIn": where an action navigated to.
    static Route standIn(const QString &pattern);

    // Opens `location` on top of the home page, so that leaving has somewhere to go back to.
    template <class S>
    S *open(const QString &location)
    {
        openOverHome(location);
        return qobject_cast<S *>(router->currentPage());
    }
    QString snack();
    // Presses Tab from the current page until focus comes round again; the object names met.
    QStringList tabChain(int limit = 40);

    QStackedWidget window;
    std::unique_ptr<Router> router;

private:
    void openOverHome(const QString &location);
};

} // namespace testsupport

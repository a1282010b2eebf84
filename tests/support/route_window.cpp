/*
 * Gives a test a shown window whose router serves only the test's own routes, with the given
 * provider container made current for as long as the object lives. Helpers open a screen on top of
 * "/home", read the snack on the window, and walk the Tab order from the current page.
 */
#include "support/route_window.h"

#include "core/utils/app_snack.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace testsupport {

RouteWindow::RouteWindow(state::ProviderContainer &container, std::vector<Route> routes, QSize size)
{
    // The container becomes current before the router is built, so pages it creates can reach it.
    state::ProviderContainer::setCurrent(&container);
    router = std::make_unique<Router>(std::move(routes), ShellRoute{}, [](const QString &) { return std::nullopt; });
    router->attach(&window);
    window.resize(size);
    window.show();
}

RouteWindow::~RouteWindow()
{
    // The router is released while the container is still current, the reverse of the order in the
    // constructor.
    router.reset();
    state::ProviderContainer::setCurrent(nullptr);
}

Route RouteWindow::standIn(const QString &pattern)
{
    return {pattern, [](Router &, const RouteState &s) -> QWidget * {
                auto *label = new QLabel(s.path);
                label->setObjectName(QStringLiteral("standIn"));
                return label;
            }};
}

void RouteWindow::openOverHome(const QString &location)
{
    // Going to "/home" first and then pushing leaves a page underneath, so backing out of the
    // screen lands on home.
    router->go(QStringLiteral("/home"));
    router->push(location);
}

QString RouteWindow::snack()
{
    return AppSnack::currentMessage(&window);
}

QStringList RouteWindow::tabChain(int limit)
{
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    QWidget *page = router->currentPage();
    page->setFocus();
    // The first Tab moves focus off the page itself onto its first focusable control, which
    // becomes the start of the chain.
    QTest::keyClick(page, Qt::Key_Tab);
    QStringList names;
    QWidget *first = QApplication::focusWidget();
    for (int i = 0; i < limit && QApplication::focusWidget(); ++i) {
        QWidget *w = QApplication::focusWidget();
        // Once focus comes back to the first control the cycle is complete; `limit` ends the walk
        // if it never does.
        if (i > 0 && w == first)
            break;
        names << w->objectName();
        QTest::keyClick(w, Qt::Key_Tab);
    }
    return names;
}

} // namespace testsupport

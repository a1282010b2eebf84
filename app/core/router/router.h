#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <QVariant>

#include <QCoro/QCoroTask>

#include "core/utils/pending_result.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class Router;

// Notifies the router that whatever its redirect reads has changed.
class RouterRefresh : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { emit notified(); }
    void dispose() { deleteLater(); }

signals:
    void notified();
};

// What a screen builder gets: the location as asked for, its path, the `:id` segments and the payload.
struct RouteState {
    QString location;
    QString path;
    QString pattern;
    QMap<QString, QString> params;
    QUrlQuery query;
    QVariant payload;

    QString param(const QString &name) const { return params.value(name); }
};

// One location pattern ("/clients/:id") and its screen. `inShell` pages show inside the shell frame.
struct Route {
    QString pattern;
    std::function<QWidget *(Router &, const RouteState &)> build;
    bool inShell = false;
};

// The frame around the shell pages. `build` gets the nested stack of area pages as its child;
// `setLocation` tells the frame which area is showing now.
struct ShellRoute {
    std::function<QWidget *(Router &, const QString &location, QWidget *child)> build;
    std::function<void(QWidget *shell, const QString &location)> setLocation;
};

// The app's navigator: a table of routes (first match wins), a redirect that runs before every
// navigation and again when the refresh notifier fires, one shell route with a nested stack, and
// go / push / pushReplacement / pop with payload and result.
class Router : public QObject {
    Q_OBJECT
public:
    // Gives the location to go to instead of `path`, or nothing to stay. `payload` is what the
    // navigation carries; when the redirect runs again for the current location, the payload its
    // page was opened with.
    using Redirect = std::function<std::optional<QString>(const QString &path, const QVariant &payload)>;
    // A redirect that only looks at the path.
    using PathRedirect = std::function<std::optional<QString>(const QString &path)>;

    Router(std::vector<Route> routes, ShellRoute shell, Redirect redirect, QObject *parent = nullptr);
    Router(std::vector<Route> routes, ShellRoute shell, PathRedirect redirect, QObject *parent = nullptr);
    ~Router() override;

    // Re-runs the redirect for the current location on every notification (on the next event-loop
    // turn, so whoever changed the state finishes first).
    void setRefreshListenable(RouterRefresh *refresh);
    // Where the pages are shown; until then navigation only records locations.
    void attach(QStackedWidget *host);

    // Replaces the whole stack; switching areas keeps the shell frame.
    void go(const QString &location, const QVariant &payload = {});
    // Puts the location on top; the page underneath comes back on pop.
    void push(const QString &location, const QVariant &payload = {});
    // Like push, completing with the result of the pop that closes the page (empty when it goes otherwise).
    QCoro::Task<QVariant> pushForResult(const QString &location, const QVariant &payload = {});
    // Puts the location on top in place of the current page.
    void pushReplacement(const QString &location, const QVariant &payload = {});
    bool canPop() const;
    // Closes the top page; does nothing on the last page.
    void pop(const QVariant &result = {});

    QString location() const;
    // Every page's location, bottom first (pages inside the shell in their place).
    QStringList stack() const;
    bool isShellShown() const;
    QWidget *currentPage() const;
    QWidget *shellWidget() const;

    // The route that `location` matches, or nothing.
    std::optional<RouteState> match(const QString &location) const;
    // Where a navigation to `location` (carrying `payload`) ends after the redirect.
    QString resolve(const QString &location, const QVariant &payload = {}) const;

    // The page for a location that matches no route.
    static QWidget *notFoundPage(Router &router, const RouteState &state);

signals:
    void locationChanged(const QString &location);

private:
    struct Page {
        RouteState state;
        bool inShell = false;
        QPointer<QWidget> widget;
        std::optional<PendingResult<QVariant>> result;
    };
    // A full-window page, or the shell with its nested pages.
    struct Entry {
        bool isShell = false;
        Page page;
        std::vector<Page> nested;
        QPointer<QWidget> shell;
        QPointer<QStackedWidget> nestedHost;
    };

    Page _makePage(const QString &location, const QVariant &payload, std::optional<PendingResult<QVariant>> result);
    void _pushResolved(const QString &location, const QVariant &payload, std::optional<PendingResult<QVariant>> result);
    void _buildPage(Page &page);
    void _buildShell(Entry &entry);
    void _releasePage(Page &page, const QVariant &result);
    // `result` goes to the entry's top page (a shell's last nested page).
    void _releaseEntry(Entry &entry, const QVariant &result = {});
    // The page on top of the whole stack, or nothing.
    const Page *_topPage() const;
    void _show();
    void _onRefresh();

    std::vector<Route> _routes;
    ShellRoute _shell;
    Redirect _redirect;
    std::vector<Entry> _entries;
    QPointer<QStackedWidget> _host;
    QString _lastReported;
    bool _refreshQueued = false;
};

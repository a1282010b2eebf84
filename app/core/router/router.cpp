/*
 * Keeps the navigation stack as a list of entries, each either one full-window page or the shell
 * frame with its own nested stack of area pages. Every navigation runs the location through the
 * redirect, makes a Page from the first route that matches, and pushes or replaces entries.
 * Widgets are built only once a host is attached; released pages are hidden, detached and deleted
 * later, and any waiting pushForResult receives its result. Each change ends in _show, which
 * raises the top widget, focuses the current page and emits locationChanged only when the location
 * differs from the last one reported.
 */
#include "core/router/router.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Drops the query: "/clients/7?tab=notes" gives "/clients/7"; a location without '?' comes back
// whole.
QString pathOf(const QString &location)
{
    const int q = location.indexOf(QLatin1Char('?'));
    return q < 0 ? location : location.left(q);
}

// `:name` matches one non-empty segment; everything else must be equal. Same number of segments.
bool matchPattern(const QString &pattern, const QString &path, QMap<QString, QString> &params)
{
    // An empty segment in the middle ("/quotations//pdf") is kept so that it matches nothing.
    const auto segments = [](const QString &p) {
        // Only one leading and one trailing empty piece are dropped: "/clients/7/" gives
        // ["clients", "7"], and "/" gives an empty list, which matches only the pattern "/".
        QStringList s = p.split(QLatin1Char('/'));
        if (!s.isEmpty() && s.first().isEmpty())
            s.removeFirst();
        if (!s.isEmpty() && s.last().isEmpty())
            s.removeLast();
        return s;
    };
    const QStringList want = segments(pattern);
    const QStringList have = segments(path);
    if (want.size() != have.size())
        return false;
    QMap<QString, QString> found;
    for (int i = 0; i < want.size(); ++i) {
        if (have.at(i).isEmpty())
            return false;
        // A parameter is percent-decoded, so ":id" against "a%20b" stores id = "a b"; literal
        // segments are compared raw and case-sensitively.
        if (want.at(i).startsWith(QLatin1Char(':')))
            found.insert(want.at(i).mid(1), QUrl::fromPercentEncoding(have.at(i).toUtf8()));
        else if (want.at(i) != have.at(i))
            return false;
    }
    // The caller's map is written only on a match, so a failed try leaves it untouched.
    params = found;
    return true;
}

// Caps the redirect chain at eight hops, so redirects that keep pointing at each other end at
// whatever location the last hop gave.
constexpr int kMaxRedirects = 8;

} // namespace

// The start location also goes through the redirect, so the redirect chooses the first page. With
// no host yet, only the entry is recorded, and attach builds its widgets.
Router::Router(std::vector<Route> routes, ShellRoute shell, Redirect redirect, QObject *parent)
    : QObject(parent), _routes(std::move(routes)), _shell(std::move(shell)), _redirect(std::move(redirect))
{
    // No initial location is given: the app starts at "/".
    _pushResolved(resolve(QStringLiteral("/")), {}, std::nullopt);
}

Router::Router(std::vector<Route> routes, ShellRoute shell, PathRedirect redirect, QObject *parent)
    : Router(std::move(routes), std::move(shell),
             Redirect([redirect = std::move(redirect)](const QString &path, const QVariant &) -> std::optional<QString> {
                 // An empty PathRedirect becomes a Redirect that is not empty but always answers
                 // nothing, so resolve stops after one call and keeps the location.
                 if (!redirect)
                     return std::nullopt;
                 return redirect(path);
             }),
             parent)
{
}

Router::~Router()
{
    // The pages belong to the host widget; waiting callers are left as they are at shutdown.
    for (auto &e : _entries) {
        if (e.shell)
            e.shell->deleteLater();
        if (e.page.widget)
            e.page.widget->deleteLater();
    }
}

void Router::setRefreshListenable(RouterRefresh *refresh)
{
    connect(refresh, &RouterRefresh::notified, this, [this] {
        // exchange sets the flag and returns its old value, so a burst of notifications in one
        // event-loop turn schedules a single _onRefresh, which clears the flag first.
        if (std::exchange(_refreshQueued, true))
            return;
        QTimer::singleShot(0, this, [this] { _onRefresh(); });
    });
}

void Router::_onRefresh()
{
    _refreshQueued = false;
    const QString here = location();
    const Page *top = _topPage();
    // The top page's own payload is passed so that a redirect that reads the payload decides as it
    // did when the page was opened; a different answer goes through go and replaces the stack.
    const QString there = resolve(here, top ? top->state.payload : QVariant());
    if (there != here)
        go(there);
}

void Router::attach(QStackedWidget *host)
{
    _host = host;
    // Builds, bottom first, the widgets of every entry recorded before attach. A shell entry adds
    // its own frame to the host inside _buildShell.
    for (auto &e : _entries) {
        if (e.isShell) {
            _buildShell(e);
        } else {
            _buildPage(e.page);
            host->addWidget(e.page.widget);
        }
    }
    _show();
}

std::optional<RouteState> Router::match(const QString &location) const
{
    const QString path = pathOf(location);
    for (const Route &r : _routes) {
        QMap<QString, QString> params;
        if (matchPattern(r.pattern, path, params)) {
            RouteState s;
            s.location = location;
            s.path = path;
            s.pattern = r.pattern;
            s.params = params;
            // Matching used only the path; the query is read from the full location, so "?a=1"
            // becomes a QUrlQuery holding a=1.
            const int q = location.indexOf(QLatin1Char('?'));
            if (q >= 0)
                s.query = QUrlQuery(location.mid(q + 1));
            return s;
        }
    }
    return std::nullopt;
}

QString Router::resolve(const QString &location, const QVariant &payload) const
{
    QString at = location.isEmpty() ? QStringLiteral("/") : location;
    // The redirect sees only the path, but its answer replaces the whole location, query included.
    // The loop stops when the redirect answers nothing or answers the same location.
    for (int i = 0; i < kMaxRedirects && _redirect; ++i) {
        const std::optional<QString> next = _redirect(pathOf(at), payload);
        if (!next || *next == at)
            break;
        at = *next;
    }
    return at;
}

Router::Page Router::_makePage(const QString &location, const QVariant &payload, std::optional<PendingResult<QVariant>> result)
{
    Page p;
    if (auto m = match(location)) {
        p.state = *m;
        for (const Route &r : _routes)
            if (r.pattern == m->pattern)
                p.inShell = r.inShell;
    } else {
        // An unmatched location keeps an empty pattern and inShell false, so it becomes a
        // full-window entry and _buildPage gives it the not-found page.
        p.state.location = location;
        p.state.path = pathOf(location);
    }
    p.state.payload = payload;
    p.result = std::move(result);
    return p;
}

void Router::_buildPage(Page &page)
{
    // An existing widget is never rebuilt, so the repeated calls from _buildShell and attach build
    // each page once; without a host nothing is built.
    if (!_host || page.widget)
        return;
    const Route *route = nullptr;
    for (const Route &r : _routes)
        if (!page.state.pattern.isEmpty() && r.pattern == page.state.pattern)
            route = &r;
    page.widget = route ? route->build(*this, page.state) : notFoundPage(*this, page.state);
    // A builder that returns null also gets the not-found page, so every built page has a widget
    // for the stacks.
    if (!page.widget)
        page.widget = notFoundPage(*this, page.state);
    page.widget->setProperty("routeLocation", page.state.location);
}

void Router::_buildShell(Entry &entry)
{
    // go empties the nested list only just before pushing the new area page into it, so the frame
    // is not built around an empty stack.
    if (!_host || entry.nested.empty())
        return;
    // The frame is built once, around the nested host and at the location of the top nested page;
    // later calls only add new pages and update the frame through setLocation.
    if (!entry.shell) {
        entry.nestedHost = new QStackedWidget;
        entry.nestedHost->setObjectName(QStringLiteral("shellNavigator"));
        entry.shell = _shell.build(*this, entry.nested.back().state.location, entry.nestedHost);
        _host->addWidget(entry.shell);
    }
    for (Page &p : entry.nested) {
        if (!p.widget) {
            _buildPage(p);
            entry.nestedHost->addWidget(p.widget);
        }
    }
    entry.nestedHost->setCurrentWidget(entry.nested.back().widget);
    if (_shell.setLocation)
        _shell.setLocation(entry.shell, entry.nested.back().state.location);
}

void Router::_releasePage(Page &page, const QVariant &result)
{
    if (page.widget) {
        page.widget->hide();
        // Detaching takes the widget out of its stacked widget at once, so it stops showing before
        // the deferred delete.
        page.widget->setParent(nullptr);
        // Later, not now: the page may be the one whose slot asked for this navigation.
        page.widget->deleteLater();
    }
    // Even an empty result completes a waiting pushForResult; go and pushReplacement release pages
    // with an empty value.
    if (page.result)
        page.result->answer(result);
}

void Router::_releaseEntry(Entry &entry, const QVariant &result)
{
    if (entry.isShell) {
        // Only the top nested page gets the result: popping nested [A, B, C] with 5 gives C the 5,
        // and A and B empty values.
        for (size_t i = 0; i < entry.nested.size(); ++i)
            _releasePage(entry.nested[i], i + 1 == entry.nested.size() ? result : QVariant());
        if (entry.shell) {
            entry.shell->hide();
            entry.shell->setParent(nullptr);
            entry.shell->deleteLater();
        }
    } else {
        _releasePage(entry.page, result);
    }
}

void Router::_pushResolved(const QString &location, const QVariant &payload, std::optional<PendingResult<QVariant>> result)
{
    Page page = _makePage(location, payload, std::move(result));
    if (page.inShell) {
        // Into the shell on top, or a new shell on top of the stack.
        if (_entries.empty() || !_entries.back().isShell) {
            Entry e;
            e.isShell = true;
            e.nested.push_back(std::move(page));
            _entries.push_back(std::move(e));
        } else {
            _entries.back().nested.push_back(std::move(page));
        }
        _buildShell(_entries.back());
    } else {
        Entry e;
        e.page = std::move(page);
        _entries.push_back(std::move(e));
        _buildPage(_entries.back().page);
        // Only full-window pages go straight onto the host; without a host the widget is null and
        // nothing is added.
        if (_host)
            _host->addWidget(_entries.back().page.widget);
    }
    _show();
}

void Router::go(const QString &location, const QVariant &payload)
{
    const QString target = resolve(location, payload);
    // The probe only tells whether the target is a shell page; no widget is built for it.
    const Page probe = _makePage(target, {}, std::nullopt);
    // Switching areas keeps the shell frame: everything else goes, including the pages inside it and
    // any other frame (an area pushed over a full-window page opens a second one). The frame kept is
    // the topmost, the one the user saw last.
    if (probe.inShell) {
        auto shellAt = std::find_if(_entries.rbegin(), _entries.rend(), [](const Entry &e) { return e.isShell; });
        if (shellAt != _entries.rend()) {
            // Converts the reverse position to an index from the front: for [S, P, S2, P2] the
            // search finds S2, the distance to rend is 3, and keep = 2.
            const size_t keep = size_t(std::distance(shellAt, _entries.rend())) - 1;
            for (size_t i = 0; i < _entries.size(); ++i)
                if (i != keep)
                    _releaseEntry(_entries[i]);
            // The tail is erased before the head so that `keep` still points at the kept frame;
            // after both erases the frame is the only entry.
            _entries.erase(_entries.begin() + qsizetype(keep) + 1, _entries.end());
            _entries.erase(_entries.begin(), _entries.begin() + qsizetype(keep));
            Entry &shell = _entries.front();
            // The page is kept only when the frame holds that single page at exactly the target
            // location; a deeper stack in the same area is cleared and built again.
            if (shell.nested.size() == 1 && shell.nested.front().state.location == target) {
                // The area already shown (its nav item tapped again): keep the page as it is.
                _show();
                return;
            }
            // The area pages are released but the frame widget stays; being the top shell entry,
            // it receives the new page in _pushResolved.
            for (Page &p : shell.nested)
                _releasePage(p, {});
            shell.nested.clear();
            _pushResolved(target, payload, std::nullopt);
            return;
        }
    }
    // The new page is pushed and shown before the old entries are released, and any old page still
    // waiting for a result gets an empty value.
    std::vector<Entry> old = std::move(_entries);
    _entries.clear();
    _pushResolved(target, payload, std::nullopt);
    for (Entry &e : old)
        _releaseEntry(e);
}

void Router::push(const QString &location, const QVariant &payload)
{
    _pushResolved(resolve(location, payload), payload, std::nullopt);
}

QCoro::Task<QVariant> Router::pushForResult(const QString &location, const QVariant &payload)
{
    PendingResult<QVariant> result;
    // The page keeps the pending result; releasing that page answers it, and an empty optional
    // from the wait ends as an empty QVariant.
    _pushResolved(resolve(location, payload), payload, result);
    auto waiting = result.wait();
    const std::optional<QVariant> value = co_await std::move(waiting);
    co_return value.value_or(QVariant());
}

void Router::pushReplacement(const QString &location, const QVariant &payload)
{
    const QString target = resolve(location, payload);
    if (!_entries.empty()) {
        Entry &top = _entries.back();
        // Inside a shell with several area pages only the top one is replaced and the frame stays;
        // otherwise the whole top entry goes, a one-page shell's frame included.
        if (top.isShell && top.nested.size() > 1) {
            _releasePage(top.nested.back(), {});
            top.nested.pop_back();
        } else {
            _releaseEntry(top);
            _entries.pop_back();
        }
    }
    _pushResolved(target, payload, std::nullopt);
}

bool Router::canPop() const
{
    if (_entries.empty())
        return false;
    // A single shell entry can still pop while it holds more than one nested page; a lone
    // full-window page or a one-page shell cannot.
    return _entries.size() > 1 || (_entries.back().isShell && _entries.back().nested.size() > 1);
}

void Router::pop(const QVariant &result)
{
    if (!canPop())
        return;
    Entry &top = _entries.back();
    if (top.isShell && top.nested.size() > 1) {
        _releasePage(top.nested.back(), result);
        top.nested.pop_back();
        // Rebuilding brings the new top nested page to the front and tells the frame its location.
        _buildShell(top);
    } else {
        _releaseEntry(top, result);
        _entries.pop_back();
    }
    _show();
}

const Router::Page *Router::_topPage() const
{
    if (_entries.empty())
        return nullptr;
    const Entry &top = _entries.back();
    if (!top.isShell)
        return &top.page;
    return top.nested.empty() ? nullptr : &top.nested.back();
}

QString Router::location() const
{
    const Page *top = _topPage();
    // With no entry, or a shell with no nested page, the location reads as "/".
    return top ? top->state.location : QStringLiteral("/");
}

QStringList Router::stack() const
{
    QStringList out;
    for (const Entry &e : _entries) {
        if (e.isShell)
            for (const Page &p : e.nested)
                out.append(p.state.location);
        else
            out.append(e.page.state.location);
    }
    return out;
}

bool Router::isShellShown() const { return !_entries.empty() && _entries.back().isShell; }

QWidget *Router::currentPage() const
{
    const Page *top = _topPage();
    return top ? top->widget.data() : nullptr;
}

QWidget *Router::shellWidget() const
{
    // The topmost frame: a lower one is hidden under whatever was pushed over it.
    for (auto e = _entries.rbegin(); e != _entries.rend(); ++e)
        if (e->isShell)
            return e->shell;
    return nullptr;
}

void Router::_show()
{
    if (_host && !_entries.empty()) {
        const Entry &top = _entries.back();
        // The host raises the frame for a shell entry and the page otherwise; the nested host is
        // switched too, so the area page inside the frame comes forward.
        QWidget *w = top.isShell ? top.shell.data() : top.page.widget.data();
        if (w)
            _host->setCurrentWidget(w);
        if (top.isShell && top.nestedHost && !top.nested.empty() && top.nested.back().widget)
            top.nestedHost->setCurrentWidget(top.nested.back().widget);
        if (QWidget *page = currentPage())
            page->setFocus(Qt::OtherFocusReason);
    }
    const QString now = location();
    // Only a change is reported, so tapping the area already shown emits nothing.
    if (now != _lastReported) {
        _lastReported = now;
        emit locationChanged(now);
    }
}

QWidget *Router::notFoundPage(Router &router, const RouteState &state)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    page->setAutoFillBackground(true);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcon::pixmap(QStringLiteral("map-off"), 56, AppColors::muted, page->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Page not found"));
    AppTextStyles::heading().applyTo(title);
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("There is nothing at %1.").arg(state.location));
    // Plain text, so a location containing markup characters shows literally.
    text->setTextFormat(Qt::PlainText);
    AppTextStyles::muted().applyTo(text);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // A QPointer, so the button does nothing if the router is gone when it is clicked.
    QPointer<Router> r = &router;
    auto *home = new AppButton(QStringLiteral("Back to start"), [r] {
        if (r)
            r->go(QStringLiteral("/"));
    });
    home->setObjectName(QStringLiteral("homeButton"));
    home->setFixedWidth(220);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(10);
    col->addStretch(1);
    col->addWidget(icon);
    col->addWidget(title);
    col->addWidget(text);
    col->addSpacing(14);
    col->addWidget(home, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return page;
}

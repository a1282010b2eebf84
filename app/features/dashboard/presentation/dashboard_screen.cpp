/*
 * Builds the Home page and keeps it current. The constructor lays out the banner, figure tiles,
 * quick actions and recent-activity list. When a provider container exists, it ties the banner to
 * the signed-in business and the two AsyncViews to the dashboard providers. Separate watchers
 * record whether either provider is refreshing, and the small spinner shows while one is.
 * refresh() invalidates both providers and is reached from the header button, its keys, and a pull
 * gesture caught by the event filter on the scroll viewport. The first paint schedules the tour
 * offer.
 */
#include "features/dashboard/presentation/dashboard_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/tour/app_showcase.h"
#include "core/tour/tour_service.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/spinner.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/dashboard/presentation/dashboard_widgets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// How far (in wheel units, 120 a notch) the page must be pulled past its top to refresh.
constexpr int kPullToRefresh = 360;
// Smallest height of the recent-activity area, and also the floor when a list's own size hint is
// smaller.
constexpr int kRecentMinHeight = 160;

QLabel *sectionHeading(const QString &text)
{
    auto *l = new QLabel(text);
    AppTextStyles::sectionTitle().applyTo(l);
    return l;
}

// Waits for the first frame to be on screen, then offers the tour unless it was seen; the screen
// may be gone or hidden by then.
QCoro::Task<> maybeStartTour(QPointer<DashboardScreen> screen)
{
    const bool done = co_await TourService::isDone();
    if (done || !screen || !screen->isVisible())
        co_return;
    // Nothing starts when no TourScope is found for the screen.
    if (TourScope *scope = TourScope::of(screen))
        scope->start(TourKeys::all());
}

} // namespace

DashboardScreen::DashboardScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _page(new PageScaffold(QStringLiteral("Home"))),
      _banner(new HeroBanner(greetingFor(QTime::currentTime()))), _statsView(new AsyncView), _recentView(new AsyncView),
      _refreshButton(new RefreshButton), _progress(new Spinner(18))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    _progress->setObjectName(QStringLiteral("refreshProgress"));
    _progress->setStroke(2);
    // Starts hidden; _updateProgress shows it.
    _progress->setVisible(false);
    _page->addHeaderAction(_progress);
    _page->addHeaderAction(_refreshButton);
    connect(_refreshButton, &QAbstractButton::clicked, this, &DashboardScreen::refresh);
    RefreshButton::refreshKeys(this, _refreshButton);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 32);
    col->setSpacing(14);
    col->addWidget(_banner);

    _statsView->setObjectName(QStringLiteral("statsView"));
    _statsView->setMinimumHeight(188);
    col->addWidget(new AppShowcase(TourKeys::stats(), TourKeys::stats().title, TourKeys::stats().description, 16, _statsView));

    col->addSpacing(6);
    col->addWidget(sectionHeading(QStringLiteral("Quick actions")));
    _newQuotation = new QuickAction(QStringLiteral("New Quotation"), QStringLiteral("Send a proposal"),
                                    QStringLiteral("document-outlined"), AppColors::brand, AppColors::tileIndigo);
    _newInvoice = new QuickAction(QStringLiteral("New Invoice"), QStringLiteral("Bill a client"), QStringLiteral("receipt"),
                                  AppColors::deepGreen, AppColors::success);
    _newQuotation->setToolTip(AppKeys::withKey(QStringLiteral("New quotation"), AppKeys::newQuotation()));
    _newInvoice->setToolTip(AppKeys::withKey(QStringLiteral("New invoice"), AppKeys::newInvoice()));
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(new AppShowcase(TourKeys::newQuote(), TourKeys::newQuote().title, TourKeys::newQuote().description, 16, _newQuotation));
    actions->addWidget(new AppShowcase(TourKeys::newInvoice(), TourKeys::newInvoice().title, TourKeys::newInvoice().description, 16, _newInvoice));
    col->addLayout(actions);
    // The router is held by a QPointer, so a click after it is destroyed does nothing.
    connect(_newQuotation, &QAbstractButton::clicked, this, [this] {
        if (_router)
            _router->push(QStringLiteral("/quotations/new"));
    });
    connect(_newInvoice, &QAbstractButton::clicked, this, [this] {
        if (_router)
            _router->push(QStringLiteral("/invoices/new"));
    });

    col->addSpacing(6);
    col->addWidget(sectionHeading(QStringLiteral("Recent activity")));
    _recentView->setObjectName(QStringLiteral("recentView"));
    _recentView->setMinimumHeight(kRecentMinHeight);
    col->addWidget(_recentView);
    col->addStretch(1);
    _page->setBody(body);
    // Wheel events reach the viewport rather than this widget, so the filter is installed there to
    // see the pull gesture.
    _page->scrollArea()->viewport()->installEventFilter(this);

    // Outside the app (a bare router in a test) there is no container to read from.
    if (!state::ProviderContainer::current())
        return;
    state::watch(this, authControllerProvider, [this](const AuthState &s) {
        if (s.business)
            _banner->setBusiness(s.business->ownerName, s.business->name);
        else
            _banner->setBusiness(QString(), QString());
    });
    _statsView->watch(dashboardStatsProvider, [this](const DashboardStats &stats) -> QWidget * {
        // The same StatsGrid is reused for each new result; because _stats is a QPointer, a new
        // grid is built if the view has deleted the old one.
        if (!_stats)
            _stats = new StatsGrid;
        _stats->setStats(stats);
        return _stats;
    });
    // This second watch on the same provider only tracks refreshing, while the AsyncView above
    // draws the data.
    state::watch(this, dashboardStatsProvider, [this](const state::AsyncValue<DashboardStats> &v) {
        _statsRefreshing = v.isRefreshing();
        _updateProgress();
    });
    _recentView->watch(dashboardRecentProvider, [this](const RecentActivity &a) { return _recentList(a); });
    state::watch(this, dashboardRecentProvider, [this](const state::AsyncValue<RecentActivity> &v) {
        _recentRefreshing = v.isRefreshing();
        _updateProgress();
    });
}

QWidget *DashboardScreen::_recentList(const RecentActivity &activity)
{
    // No documents of either kind gives the empty placeholder instead of an empty list.
    QWidget *content = activity.isEmpty() ? new EmptyRecent : _cardList(activity);
    // AsyncView's stacked pages report no height-for-width for a list of fixed rows, so inside the
    // scrolling page the list would be squeezed to the error page's height; hold its room open.
    _recentView->setMinimumHeight(std::max(kRecentMinHeight, content->sizeHint().height()));
    return content;
}

QWidget *DashboardScreen::_cardList(const RecentActivity &activity)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("recentList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    for (const RecentItem &item : recentItemsOf(activity)) {
        auto *card = new ActivityCard(item);
        // Each card captures its own copy of the location string, so a click does not depend on
        // the loop variable.
        connect(card, &QAbstractButton::clicked, this, [this, location = item.location()] {
            if (_router)
                _router->push(location);
        });
        col->addWidget(card);
    }
    return list;
}

void DashboardScreen::refresh()
{
    auto *c = state::ProviderContainer::current();
    // Without a container, as with a bare router in a test, refresh does nothing.
    if (!c)
        return;
    // Invalidating both makes each fetch again, and the spinner follows their refreshing state.
    c->invalidate(dashboardStatsProvider);
    c->invalidate(dashboardRecentProvider);
}

bool DashboardScreen::isRefreshing() const { return _statsRefreshing || _recentRefreshing; }

void DashboardScreen::_updateProgress() { _progress->setVisible(isRefreshing()); }

void DashboardScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
    // Later paints only fill the background.
    if (_firstFrameDrawn)
        return;
    _firstFrameDrawn = true;
    // After this frame is on screen, not during it.
    QTimer::singleShot(0, this, [self = QPointer<DashboardScreen>(this)] { maybeStartTour(self); });
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The touchpad's pull-down: scrolling further up while the page is already at its top.
    if (event->type() == QEvent::Wheel && watched == _page->scrollArea()->viewport()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const bool atTop = _page->scrollArea()->verticalScrollBar()->value() == 0;
        const int up = wheel->angleDelta().y();
        // Scrolling down, scrolling while not at the top, or the start of a new gesture resets the
        // count; three upward notches of 120 at the top add up to 360 and refresh.
        if (!atTop || up <= 0 || wheel->phase() == Qt::ScrollBegin) {
            _pull = 0;
        } else {
            _pull += up;
            if (_pull >= kPullToRefresh) {
                // Half of the minimum int leaves room to keep adding upward deltas without
                // overflow, so the rest of this gesture cannot reach the threshold again until
                // ScrollEnd or a reset.
                _pull = std::numeric_limits<int>::min() / 2; // once per gesture
                refresh();
            }
        }
        if (wheel->phase() == Qt::ScrollEnd)
            _pull = 0;
    }
    // The event is not consumed, so the page still scrolls normally.
    return QWidget::eventFilter(watched, event);
}

#pragma once

#include "features/dashboard/presentation/dashboard_widgets.h"

#include <QPointer>
#include <QWidget>

class AsyncView;
class PageScaffold;
class QAbstractButton;
class Router;
class Spinner;

// The first area of the shell: greeting, the business's four figures, two quick actions and the
// newest documents. It starts the guided tour the first time it is drawn, until the tour is done.
// Refresh: the header's button, F5 or Ctrl+R, or pulling the page down on a touchpad; the figures
// and list stay on screen, with a small progress mark, until the new ones arrive.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(Router &router, QWidget *parent = nullptr);

    void refresh();
    HeroBanner *banner() const { return _banner; }
    AsyncView *statsView() const { return _statsView; }
    AsyncView *recentView() const { return _recentView; }
    StatsGrid *stats() const { return _stats; }
    QuickAction *newQuotation() const { return _newQuotation; }
    QuickAction *newInvoice() const { return _newInvoice; }
    QAbstractButton *refreshButton() const { return _refreshButton; }
    // Shown while a refresh is under way and the previous results are still on screen.
    bool isRefreshing() const;
    PageScaffold *page() const { return _page; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _updateProgress();
    QWidget *_recentList(const RecentActivity &activity);
    QWidget *_cardList(const RecentActivity &activity);

    QPointer<Router> _router;
    PageScaffold *_page;
    HeroBanner *_banner;
    AsyncView *_statsView;
    AsyncView *_recentView;
    QPointer<StatsGrid> _stats;
    QuickAction *_newQuotation;
    QuickAction *_newInvoice;
    QAbstractButton *_refreshButton;
    Spinner *_progress;
    bool _statsRefreshing = false;
    bool _recentRefreshing = false;
    bool _firstFrameDrawn = false;
    int _pull = 0;
};

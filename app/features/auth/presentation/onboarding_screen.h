#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class AppButton;
class QTimer;
class QVariantAnimation;
class Router;
namespace auth {
class TextLink;
}

// One onboarding slide's content.
struct SlideData {
    int art; // OnboardingArt::Kind
    QString title;
    QString subtitle;
};

// The slides side by side; drag to turn them. Reports the page nearest to the view as it changes,
// and the start of every drag by the user (turns by animateToPage are not drags).
class SlidePager : public QWidget {
    Q_OBJECT
public:
    explicit SlidePager(QWidget *parent = nullptr);
    void addPage(QWidget *page);
    int count() const { return int(_pages.size()); }
    int page() const { return _page; }
    qreal position() const { return _pos; }
    void animateToPage(int page, int durationMs);

signals:
    void pageChanged(int page);
    void userScrollStarted();

protected:
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void _setPosition(qreal pos);

    std::vector<QWidget *> _pages;
    qreal _pos = 0;
    int _page = 0;
    QVariantAnimation *_anim;
    bool _programmatic = false; // moving under animateToPage
    bool _pressed = false;
    bool _dragging = false;
    QPointF _pressAt;
    qreal _pressPos = 0;
};

// The row of page dots: the current one long and white, the others short and faint.
class PageDots : public QWidget {
    Q_OBJECT
public:
    explicit PageDots(int count, QWidget *parent = nullptr);
    void setPage(int page);
    int page() const { return _to; }
    // Current width of dot `i` (24 for the current page once the animation has run, else 7).
    qreal dotWidth(int i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _count;
    int _from = 0;
    int _to = 0;
    QVariantAnimation *_anim;
};

// How often the slides turn by themselves; tests shorten it.
struct OnboardingTimings {
    int autoAdvanceMs = 4000;
};

// "/onboarding": five slides that turn every four seconds until the user drags them, and the two
// ways into the sign-in screen.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(Router &router, OnboardingTimings timings = OnboardingTimings(), QWidget *parent = nullptr);
    ~OnboardingScreen() override;

    static const std::vector<SlideData> &slides();

    int page() const { return _page; }
    bool isAutoAdvancing() const { return _autoTimer != nullptr; }
    SlidePager *pager() const { return _pager; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _startAutoAdvance(int intervalMs);
    void _onUserScrollStart();
    void _turnBy(int step);
    void _onPageChanged(int page);
    void _goToLogin();

    QPointer<Router> _router;
    int _page = 0;
    SlidePager *_pager;
    PageDots *_dots;
    QTimer *_autoTimer = nullptr;
};

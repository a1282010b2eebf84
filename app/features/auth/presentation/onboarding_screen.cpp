/*
 * Runs the intro carousel and its call to action. `SlidePager` places its pages side by side and
 * shifts them by a fractional position, which either an animation or a mouse drag moves. It
 * reports the nearest page through `pageChanged`, which `OnboardingScreen` records in `_page` and
 * forwards to `PageDots`. A timer turns the slides every few seconds and wraps to the first one. A
 * drag or an arrow-key turn deletes that timer for good. Both action buttons route to "/login".
 */
#include "features/auth/presentation/onboarding_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/widgets/app_button.h"
#include "features/auth/presentation/onboarding_art.h"
#include "features/auth/presentation/auth_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

// ---- SlidePager ----

namespace {
// Movement before a press counts as a drag.
constexpr int kDragThreshold = 6;
} // namespace

SlidePager::SlidePager(QWidget *parent) : QWidget(parent), _anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("slidePager"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Animation frames move the pages. When a turn finishes, `_programmatic` is cleared, so later
    // drags report their pages as they pass.
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { _setPosition(v.toReal()); });
    connect(_anim, &QVariantAnimation::finished, this, [this] { _programmatic = false; });
}

void SlidePager::addPage(QWidget *page)
{
    // The page is reparented so the pager positions it. The current position is reapplied so the
    // new page lands at its offset straight away.
    page->setParent(this);
    _pages.push_back(page);
    _setPosition(_pos);
}

void SlidePager::animateToPage(int page, int durationMs)
{
    // A turn by code reports its target at once and nothing on the way: wrapping from the last
    // slide to the first must not walk the dots back through every page.
    _programmatic = true;
    if (page != _page) {
        _page = page;
        emit pageChanged(page);
    }
    // The turn starts from the current `_pos`, so a turn that cuts into another animation or a
    // drag carries on from where the pages are.
    _anim->stop();
    _anim->setStartValue(_pos);
    _anim->setEndValue(qreal(page));
    _anim->setDuration(durationMs);
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    _anim->start();
}

void SlidePager::_setPosition(qreal pos)
{
    _pos = pos;
    const int w = width();
    for (size_t i = 0; i < _pages.size(); ++i)
        _pages[i]->setGeometry(qRound((qreal(i) - pos) * w), 0, w, height());
    // Rounded and clamped to the page range. With no pages the upper bound is qMax(0, −1) = 0, so
    // `nearest` is 0.
    const int nearest = qBound(0, int(std::lround(pos)), qMax(0, count() - 1));
    if (!_programmatic && nearest != _page) {
        _page = nearest;
        emit pageChanged(nearest);
    }
}

void SlidePager::resizeEvent(QResizeEvent *) { _setPosition(_pos); }

void SlidePager::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A press does not count as a drag yet. It only records the point and the current position, so
    // a plain click never moves the pages.
    _pressed = true;
    _dragging = false;
    _pressAt = e->position();
    _pressPos = _pos;
}

void SlidePager::mouseMoveEvent(QMouseEvent *e)
{
    // The width check also keeps the division below away from zero.
    if (!_pressed || width() <= 0)
        return;
    const qreal dx = e->position().x() - _pressAt.x();
    if (!_dragging) {
        // Movement under 6 px is ignored, so small jitter during a click does not start a drag.
        if (std::abs(dx) < kDragThreshold)
            return;
        _dragging = true;
        // Stopping the animation and clearing `_programmatic` hands control to the finger: pages
        // are then reported live as the drag crosses them.
        _anim->stop();
        _programmatic = false;
        _pressPos = _pos;
        // The baseline is reset to where the drag actually began, so the pages do not jump by the
        // 6 px threshold.
        _pressAt = e->position();
        emit userScrollStarted();
        return;
    }
    // Dragging left moves forward. At width 400, a 100 px drag left from page 1 gives pos 1.25.
    // The clamp stops the first and last pages from being pulled past the edge.
    _setPosition(qBound<qreal>(0, _pressPos - dx / width(), count() - 1));
}

void SlidePager::mouseReleaseEvent(QMouseEvent *)
{
    if (!_pressed)
        return;
    _pressed = false;
    if (!_dragging)
        return;
    _dragging = false;
    // A short flick is enough to turn a page.
    int target = int(std::lround(_pos));
    if (target == int(std::lround(_pressPos))) {
        // When rounding lands back on the starting page, a 0.15-width pull still turns it. From
        // page 1, pos 1.2 gives 2 and pos 0.8 gives 0. At pos 1.6 rounding already gives 2.
        if (_pos > _pressPos + 0.15)
            target = qMin(count() - 1, target + 1);
        else if (_pos < _pressPos - 0.15)
            target = qMax(0, target - 1);
    }
    animateToPage(target, 300);
}

// ---- PageDots ----

namespace {
// A short dot is 7 wide and the current page's dot stretches to 24. All dots are 7 high.
constexpr qreal kDotSmall = 7;
constexpr qreal kDotLarge = 24;
constexpr qreal kDotGap = 6;
} // namespace

PageDots::PageDots(int count, QWidget *parent) : QWidget(parent), _count(count), _anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pageDots"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The animation only supplies a 0→1 progress value. `dotWidth` turns that progress into
    // widths.
    _anim->setDuration(280);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PageDots::setPage(int page)
{
    if (page == _to)
        return;
    // The previous target becomes the dot that shrinks, and the new target is the one that grows.
    _from = _to;
    _to = page;
    _anim->stop();
    _anim->start();
}

qreal PageDots::dotWidth(int i) const
{
    // When the animation is idle, t is 1, so only `_to` is long. Halfway through, the old and new
    // dots are both 7 + 17 × 0.5 = 15.5.
    const qreal t = _anim->state() == QAbstractAnimation::Running ? _anim->currentValue().toReal() : 1.0;
    const qreal was = i == _from ? 1.0 : 0.0;
    const qreal now = i == _to ? 1.0 : 0.0;
    const qreal weight = was + (now - was) * t;
    return kDotSmall + (kDotLarge - kDotSmall) * weight;
}

// Five dots give 24 + 4 × (7 + 6) + 4 = 80 by 16.
QSize PageDots::sizeHint() const { return {int(kDotLarge + (_count - 1) * (kDotSmall + kDotGap)) + 4, 16}; }

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The shrinking and growing weights always sum to 1. The row's total width therefore stays
    // constant during a move, and the centred row does not shift.
    qreal total = (_count - 1) * kDotGap;
    for (int i = 0; i < _count; ++i)
        total += dotWidth(i);
    qreal x = (width() - total) / 2;
    const qreal y = (height() - kDotSmall) / 2;
    for (int i = 0; i < _count; ++i) {
        const qreal w = dotWidth(i);
        // Opacity follows the width: 35 % for a short dot, full for the long one.
        const qreal weight = (w - kDotSmall) / (kDotLarge - kDotSmall);
        p.setBrush(AppColors::withOpacity(Qt::white, 0.35 + 0.65 * weight));
        p.drawRoundedRect(QRectF(x, y, w, kDotSmall), kDotSmall / 2, kDotSmall / 2);
        x += w + kDotGap;
    }
}

// ---- OnboardingScreen ----

namespace {

QWidget *slideView(const SlideData &data)
{
    auto *slide = new QWidget;
    slide->setAttribute(Qt::WA_TranslucentBackground);
    auto *col = new QVBoxLayout(slide);
    col->setContentsMargins(32, 8, 32, 8);
    col->setSpacing(10);
    // The drawing takes all spare height through stretch 1. `data.art` is an int cast back to
    // `Kind`.
    col->addWidget(new OnboardingArt(OnboardingArt::Kind(data.art)), 1);
    col->addSpacing(14);
    auto *title = new QLabel(data.title);
    title->setObjectName(QStringLiteral("slideTitle"));
    title->setAlignment(Qt::AlignCenter);
    // Only the title wraps. The subtitles carry their own line breaks.
    title->setWordWrap(true);
    AppTextStyles::heading().withColor(Qt::white).withSize(26).applyTo(title);
    col->addWidget(title);
    auto *subtitle = new QLabel(data.subtitle);
    subtitle->setObjectName(QStringLiteral("slideSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(subtitle);
    col->addWidget(subtitle);
    return slide;
}

} // namespace

const std::vector<SlideData> &OnboardingScreen::slides()
{
    using K = OnboardingArt::Kind;
    // Built once. The order fixes the page order, and the list's size sets the dot count and the
    // wrap point of the auto-advance.
    static const std::vector<SlideData> all = {
        {int(K::Quote), QStringLiteral("Create Professional Quotes"),
         QStringLiteral("Build itemised quotations with GST,\nbrand them and send in seconds.")},
        {int(K::Convert), QStringLiteral("Convert to Invoice in One Click"),
         QStringLiteral("Accepted quote? Flip it to an invoice\nwithout re-entering a single line.")},
        {int(K::Clients), QStringLiteral("All Your Clients, One Place"),
         QStringLiteral("Manage contacts, view history and\nsend documents straight from the app.")},
        {int(K::Dashboard), QStringLiteral("Track Revenue & Payments"),
         QStringLiteral("See what's paid, pending or overdue\nright from your dashboard.")},
        {int(K::Branding), QStringLiteral("Your Brand, Your Identity"),
         QStringLiteral("Add your logo, business name & GST\nso every document looks 100% yours.")},
    };
    return all;
}

OnboardingScreen::OnboardingScreen(Router &router, OnboardingTimings timings, QWidget *parent)
    : QWidget(parent), _router(&router), _pager(new SlidePager), _dots(new PageDots(int(slides().size())))
{
    setObjectName(QStringLiteral("onboardingScreen"));
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 28, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(auth::brandRow(42, true));
    outer->addSpacing(12);

    for (const SlideData &s : slides())
        _pager->addPage(slideView(s));
    _pager->setMaximumWidth(640);
    // Below this the drawings and titles would overlap; a lower window scrolls instead.
    _pager->setMinimumHeight(300);
    outer->addLayout(auth::centredRow(_pager), 1);
    outer->addSpacing(14);
    outer->addWidget(_dots, 0, Qt::AlignHCenter);
    outer->addSpacing(22);

    auto *panel = new auth::RoundedPanel;
    panel->setObjectName(QStringLiteral("actionPanel"));
    panel->setMaximumWidth(auth::columnWidth + 40);
    auto *p = new QVBoxLayout(panel);
    p->setContentsMargins(28, 28, 28, 22);
    p->setSpacing(10);
    auto *start = new AppButton(QStringLiteral("Get started — it's free"), [this] { _goToLogin(); });
    start->setObjectName(QStringLiteral("getStartedButton"));
    p->addWidget(start);
    auto *login = new auth::TextLink(QStringLiteral("Already have an account?  "), QStringLiteral("Log in"));
    login->setObjectName(QStringLiteral("loginLink"));
    connect(login, &QAbstractButton::clicked, this, [this] { _goToLogin(); });
    p->addWidget(login);
    outer->addLayout(auth::centredRow(panel));
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(auth::scrollingBody(content));

    // The arrow keys turn the slides as a drag does, and like a drag they end the turning by itself.
    for (const auto &[key, step] : {std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_Right, 1}}) {
        auto *turn = new QShortcut(QKeySequence(key), this);
        turn->setContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QShortcut::activated, this, [this, step = step] { _turnBy(step); });
    }
    setFocusProxy(start);
    // The focus request is queued on the event loop, so it runs after the constructor has
    // returned.
    QTimer::singleShot(0, this, [start] { start->setFocus(Qt::OtherFocusReason); });

    // The pages are already added at this point, so the first `pageChanged` from a drag or the
    // timer arrives with every page in place.
    connect(_pager, &SlidePager::pageChanged, this, &OnboardingScreen::_onPageChanged);
    connect(_pager, &SlidePager::userScrollStarted, this, &OnboardingScreen::_onUserScrollStart);
    _startAutoAdvance(timings.autoAdvanceMs);
}

OnboardingScreen::~OnboardingScreen() = default;

void OnboardingScreen::_startAutoAdvance(int intervalMs)
{
    _autoTimer = new QTimer(this);
    _autoTimer->setInterval(intervalMs);
    connect(_autoTimer, &QTimer::timeout, this, [this] {
        // From the last slide, (4 + 1) % 5 = 0, so the carousel wraps to the first. Because the
        // turn goes through `animateToPage`, the dots jump straight to page 0.
        _pager->animateToPage((_page + 1) % int(slides().size()), 450);
    });
    _autoTimer->start();
}

void OnboardingScreen::_onUserScrollStart()
{
    // The user has taken over: the slides stay where they are put from now on.
    delete _autoTimer;
    _autoTimer = nullptr;
}

void OnboardingScreen::_turnBy(int step)
{
    const int target = _page + step;
    // The keys do not wrap: Left on the first slide and Right on the last return early and leave
    // the auto-advance running.
    if (target < 0 || target >= int(slides().size()))
        return;
    _onUserScrollStart();
    _pager->animateToPage(target, 300);
}

void OnboardingScreen::_onPageChanged(int page)
{
    // `_page` follows only what the pager reports, so the timer and the keys always step from the
    // page last reported.
    _page = page;
    _dots->setPage(page);
}

void OnboardingScreen::_goToLogin()
{
    // `_router` is a `QPointer`, so if the router has been destroyed the button does nothing.
    if (_router)
        _router->go(QStringLiteral("/login"));
}

void OnboardingScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole screen with the shared auth backdrop before the child widgets paint over it.
    auth::paintBackdrop(p, rect(), true);
}

#include "app_shell/app_shell.h"

#include <QKeyEvent>

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/tour/app_showcase.h"
#include "core/tour/tour_keys.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_logo.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

namespace {
constexpr int kIcon = 22;
// A rail item keeps the bar item's proportions: pill, then label, in a 64-high cell.
constexpr int kRailItemHeight = 64;

// The faint shadow that separates the bar from the page, cast from `edge` towards the page.
void paintBarEdge(QPainter &p, const QRect &bar, Qt::Edge edge)
{
    const bool top = edge == Qt::TopEdge;
    const QRect strip = top ? QRect(0, 0, bar.width(), 6) : QRect(bar.width() - 6, 0, 6, bar.height());
    QLinearGradient shade = top ? QLinearGradient(0, 0, 0, 6) : QLinearGradient(bar.width(), 0, bar.width() - 6, 0);
    shade.setColorAt(0, QColor(14, 18, 36, 16));
    shade.setColorAt(1, QColor(14, 18, 36, 0));
    p.fillRect(strip, shade);
    p.fillRect(top ? QRect(0, 0, bar.width(), 1) : QRect(bar.width() - 1, 0, 1, bar.height()), AppColors::line);
}
} // namespace

NavItem::NavItem(int index, const QString &iconName, const QString &label, QWidget *parent)
    : QAbstractButton(parent), _index(index), _icon(iconName), _highlight(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(label);
    _highlight->setDuration(200);
    _highlight->setEasingCurve(QEasingCurve::OutCubic);
    _highlight->setStartValue(0.0);
    _highlight->setEndValue(1.0);
    connect(_highlight, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void NavItem::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    if (selected && isVisible())
        _highlight->start();
    update();
}

// A focused item opens its area on Enter as well as on Space, as a desktop user expects of a tab.
void NavItem::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = width() / 2.0;
    const QRectF pill(cx - 30, 8, 60, 30);
    if (_selected) {
        const qreal t = _highlight->state() == QAbstractAnimation::Running ? _highlight->currentValue().toReal() : 1.0;
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.10 * t));
        p.drawRoundedRect(pill, 15, 15);
    } else if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.04));
        p.drawRoundedRect(pill, 15, 15);
    }
    const QColor c = _selected ? AppColors::brand : AppColors::muted;
    const QString icon = _icon + (_selected ? QStringLiteral("-filled") : QStringLiteral("-outlined"));
    AppIcon::paint(&p, QRectF(cx - kIcon / 2.0, pill.center().y() - kIcon / 2.0, kIcon, kIcon), icon, c);
    p.setFont(AppFonts::font(AppFonts::inter, 11, _selected ? 600 : 400));
    p.setPen(c);
    p.drawText(QRectF(0, pill.bottom() + 3, width(), 16), Qt::AlignHCenter | Qt::AlignTop, text());
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.4), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 3, -4, -3), 12, 12);
    }
}

TourNavBar::TourNavBar(int selectedIndex, QWidget *parent)
    : QWidget(parent), _layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), _railLogo(new AppLogo(36)),
      _railEnd(new QSpacerItem(0, 0)), _selected(selectedIndex)
{
    setObjectName(QStringLiteral("tourNavBar"));
    _railLogo->setObjectName(QStringLiteral("railLogo"));
    _layout->addWidget(_railLogo, 0, Qt::AlignHCenter);
    _layout->addWidget(_navItem(0, QStringLiteral("home"), QStringLiteral("Home")));
    _layout->addWidget(_navItem(1, QStringLiteral("document"), QStringLiteral("Documents")));
    _layout->addWidget(_navItem(2, QStringLiteral("people"), QStringLiteral("Clients")));
    _layout->addWidget(_navItem(3, QStringLiteral("inventory"), QStringLiteral("Services")));
    _layout->addWidget(_navItem(4, QStringLiteral("settings"), QStringLiteral("Settings")));
    _layout->addSpacerItem(_railEnd);
    _attachTourKeys();
    _arrange(false);
    setSelectedIndex(selectedIndex);
}

NavItem *TourNavBar::_navItem(int index, const QString &icon, const QString &label)
{
    auto *item = new NavItem(index, icon, label, this);
    item->setObjectName(QStringLiteral("nav") + label);
    connect(item, &QAbstractButton::clicked, this, [this, index] { emit itemTapped(index); });
    // A window shortcut of the bar: it only fires while the bar (so the shell) is on screen, never
    // from a full-window page pushed over it.
    const QKeySequence keys(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + index)));
    auto *shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, item, [this, item] {
        // The guided tour's cover holds the screen still: the areas do not change under it.
        if (TourScope *tour = TourScope::of(this); tour && tour->isRunning())
            return;
        item->click();
    });
    item->setToolTip(QStringLiteral("%1 (%2)").arg(label, keys.toString(QKeySequence::NativeText)));
    _items.append(item);
    return item;
}

void TourNavBar::_attachTourKeys()
{
    TourKeys::docsNav().attach(_items.at(1));
    TourKeys::clientsNav().attach(_items.at(2));
    TourKeys::servicesNav().attach(_items.at(3));
    TourKeys::settingsNav().attach(_items.at(4));
}

void TourNavBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A second shell can be pushed over a full-window page and closed again; the bar that comes
    // back into view takes the tour's keys back from the one that is gone.
    _attachTourKeys();
}

void TourNavBar::setRail(bool rail)
{
    if (rail != _rail)
        _arrange(rail);
}

void TourNavBar::_arrange(bool rail)
{
    _rail = rail;
    _railLogo->setVisible(rail);
    if (rail) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(railWidth);
        _layout->setDirection(QBoxLayout::TopToBottom);
        _layout->setContentsMargins(6, 20, 6, 16);
        _layout->setSpacing(6);
        _railEnd->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        for (NavItem *item : _items)
            item->setFixedHeight(kRailItemHeight);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(barHeight);
        _layout->setDirection(QBoxLayout::LeftToRight);
        _layout->setContentsMargins(8, 2, 8, 2);
        _layout->setSpacing(0);
        _railEnd->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        for (NavItem *item : _items) {
            item->setMinimumHeight(0);
            item->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    _layout->invalidate();
    update();
}

void TourNavBar::setSelectedIndex(int index)
{
    _selected = index;
    for (NavItem *item : _items)
        item->setSelected(item->index() == index);
}

QString TourNavBar::targetOf(int index)
{
    static const QStringList targets = {QStringLiteral("/dashboard"), QStringLiteral("/documents"),
                                        QStringLiteral("/clients"), QStringLiteral("/services"),
                                        QStringLiteral("/settings")};
    return targets.value(index, targets.first());
}

void TourNavBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::surface);
    paintBarEdge(p, rect(), _rail ? Qt::RightEdge : Qt::TopEdge);
}

AppShellInner::AppShellInner(const QString &location, QWidget *child, QWidget *parent)
    : QWidget(parent), _location(location), _bar(new TourNavBar(selectedIndexFor(location))),
      _layout(new QBoxLayout(QBoxLayout::BottomToTop, this))
{
    setObjectName(QStringLiteral("appShellInner"));
    // Bar first: laid out bottom-to-top it sits under the page, left-to-right it is a rail beside it.
    // Either way the page stays where it is in the widget tree.
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(_bar);
    _layout->addWidget(child, 1);
}

void AppShellInner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool rail = width() >= railMinWidth;
    if (rail == _bar->isRail())
        return;
    _bar->setRail(rail);
    _layout->setDirection(rail ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
    // Lay out now rather than on the next turn of the loop, so the frame never shows the old form.
    _layout->activate();
}

void AppShellInner::setLocation(const QString &location)
{
    _location = location;
    _bar->setSelectedIndex(selectedIndexFor(location));
}

int AppShellInner::selectedIndexFor(const QString &location)
{
    if (location.startsWith(QLatin1String("/documents")))
        return 1;
    if (location.startsWith(QLatin1String("/clients")))
        return 2;
    if (location.startsWith(QLatin1String("/services")))
        return 3;
    if (location.startsWith(QLatin1String("/settings")))
        return 4;
    return 0;
}

AppShell::AppShell(const QString &location, QWidget *child, QWidget *parent)
    : QWidget(parent), _inner(new AppShellInner(location, child))
{
    setObjectName(QStringLiteral("appShell"));
    auto *col = new QBoxLayout(QBoxLayout::TopToBottom, this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_inner);
    // Outside the layout, over the page and the bar alike; hidden until a tour starts.
    _tour = new TourScope(this);
}

void AppShell::setLocation(const QString &location) { _inner->setLocation(location); }

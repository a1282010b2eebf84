#include "app_shell/app_shell.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/tour/tour_keys.h"
#include "core/widgets/app_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kBarHeight = 64;
constexpr int kIcon = 22;
} // namespace

NavItem::NavItem(int index, const QString &iconName, const QString &label, QWidget *parent)
    : QAbstractButton(parent), _index(index), _icon(iconName), _highlight(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(label);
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

TourNavBar::TourNavBar(int selectedIndex, QWidget *parent) : QWidget(parent), _selected(selectedIndex)
{
    setObjectName(QStringLiteral("tourNavBar"));
    setFixedHeight(kBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(0);
    row->addWidget(_navItem(0, QStringLiteral("home"), QStringLiteral("Home")));
    row->addWidget(_navItem(1, QStringLiteral("document"), QStringLiteral("Documents")));
    row->addWidget(_navItem(2, QStringLiteral("people"), QStringLiteral("Clients")));
    row->addWidget(_navItem(3, QStringLiteral("inventory"), QStringLiteral("Services")));
    row->addWidget(_navItem(4, QStringLiteral("settings"), QStringLiteral("Settings")));
    TourKeys::docsNav().attach(_items.at(1));
    TourKeys::clientsNav().attach(_items.at(2));
    TourKeys::servicesNav().attach(_items.at(3));
    TourKeys::settingsNav().attach(_items.at(4));
    setSelectedIndex(selectedIndex);
}

NavItem *TourNavBar::_navItem(int index, const QString &icon, const QString &label)
{
    auto *item = new NavItem(index, icon, label, this);
    item->setObjectName(QStringLiteral("nav") + label);
    connect(item, &QAbstractButton::clicked, this, [this, index] { emit itemTapped(index); });
    _items.append(item);
    return item;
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
    // A faint shadow along the top edge separates the bar from the page.
    QLinearGradient shade(0, 0, 0, 6);
    shade.setColorAt(0, QColor(14, 18, 36, 16));
    shade.setColorAt(1, QColor(14, 18, 36, 0));
    p.fillRect(QRect(0, 0, width(), 6), shade);
    p.fillRect(QRect(0, 0, width(), 1), AppColors::line);
}

AppShellInner::AppShellInner(const QString &location, QWidget *child, QWidget *parent)
    : QWidget(parent), _location(location), _bar(new TourNavBar(selectedIndexFor(location)))
{
    setObjectName(QStringLiteral("appShellInner"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(child, 1);
    col->addWidget(_bar);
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
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_inner);
}

void AppShell::setLocation(const QString &location) { _inner->setLocation(location); }

/*
 * Paints the icon buttons of pages and header bands: each one is a fixed square whose disc or
 * rounded square, outline and icon colours all come from its Look. Two factories build the
 * white-on-translucent header variants, one of them wired as a back button.
 */
#include "core/widgets/round_icon_button.h"

#include "core/constants/app_colors.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"

#include <QPainter>

RoundIconButton::RoundIconButton(const QString &icon, const QString &toolTip, Look look, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _look(look)
{
    setFixedSize(_look.size, _look.size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    EnterKey::presses(this);
    setAttribute(Qt::WA_Hover);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
}

void RoundIconButton::setIcon(const QString &icon)
{
    _icon = icon;
    update();
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button is never painted active, even under the mouse or with the focus.
    const bool lit = underMouse() || (_look.litByFocus && hasFocus());
    p.setBrush(isEnabled() && lit ? _look.active : _look.idle);
    // A disc draws no outline, even when a rim colour is set.
    if (_look.corner < 0) {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(rect()));
    } else {
        // A rim is drawn on the half pixel so that it stays sharp.
        const bool rim = _look.rim.alpha() > 0;
        // The rim is drawn only when its colour is not fully transparent.
        p.setPen(rim ? QPen(_look.rim, 1) : QPen(Qt::NoPen));
        const QRectF shape = rim ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
        p.drawRoundedRect(shape, _look.corner, _look.corner);
    }
    // With the default size 40 and icon 22 the inset is 9; the Square look's icon of 20 gives 10.
    const qreal inset = (_look.size - _look.iconSize) / 2.0;
    AppIcon::paint(&p, QRectF(inset, inset, _look.iconSize, _look.iconSize), _icon, isEnabled() ? _look.icon : AppColors::muted);
}

RoundIconButton *headerIconButton(HeaderBack look, const QString &icon, const QString &toolTip)
{
    const QColor white = Qt::white;
    RoundIconButton::Look shape;
    switch (look) {
    case HeaderBack::Disc:
        // Disc keeps the default size, icon size and focus lighting; Square uses a 20 px icon, 12
        // px corners and does not light up on focus.
        shape = {.icon = white, .idle = AppColors::withOpacity(white, 0.15), .active = AppColors::withOpacity(white, 0.26)};
        break;
    case HeaderBack::Square:
        shape = {.icon = white, .idle = AppColors::withOpacity(white, 0.16), .active = AppColors::withOpacity(white, 0.28),
                 .iconSize = 20, .corner = 12, .litByFocus = false};
        break;
    }
    return new RoundIconButton(icon, toolTip, shape);
}

RoundIconButton *headerBackButton(HeaderBack look, QObject *context, std::function<void()> onBack)
{
    RoundIconButton *back = headerIconButton(look, QStringLiteral("arrow-back"), QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("backButton"));
    // The connection is made with context as receiver, so onBack stops being called once context
    // is destroyed.
    QObject::connect(back, &QAbstractButton::clicked, context, std::move(onBack));
    return back;
}

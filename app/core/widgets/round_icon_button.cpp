#include "core/widgets/round_icon_button.h"

#include "core/constants/app_colors.h"
#include "core/widgets/app_icon.h"

#include <QPainter>

RoundIconButton::RoundIconButton(const QString &icon, const QString &toolTip, Look look, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _look(look)
{
    setFixedSize(_look.size, _look.size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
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
    const bool lit = underMouse() || (_look.litByFocus && hasFocus());
    p.setBrush(isEnabled() && lit ? _look.active : _look.idle);
    if (_look.corner < 0) {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(rect()));
    } else {
        p.setPen(_look.rim.alpha() > 0 ? QPen(_look.rim, 1) : QPen(Qt::NoPen));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _look.corner, _look.corner);
    }
    const qreal inset = (_look.size - _look.iconSize) / 2.0;
    AppIcon::paint(&p, QRectF(inset, inset, _look.iconSize, _look.iconSize), _icon, isEnabled() ? _look.icon : AppColors::muted);
}

/*
 * Draws a 40 × 40 round icon button on top of QAbstractButton. Clicks, keyboard activation and the
 * enabled state come from the base class; only the look is drawn here.
 */
#include "features/clients/presentation/client_widgets.h"

#include "core/constants/app_colors.h"
#include "core/widgets/app_icon.h"

#include <QPainter>

RoundIconButton::RoundIconButton(const QString &icon, const QString &toolTip, Look look, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _look(look)
{
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
}

void RoundIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The active disc shows only when the button is enabled and hovered or focused.
    p.setBrush(isEnabled() && (underMouse() || hasFocus()) ? _look.active : _look.idle);
    p.drawEllipse(QRectF(rect()));
    // The 22 px icon sits 9 px in on each side: 9 + 22 + 9 = 40.
    AppIcon::paint(&p, QRectF(9, 9, 22, 22), _icon, isEnabled() ? _look.icon : AppColors::muted);
}

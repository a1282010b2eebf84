#include "core/widgets/header_band.h"

#include "core/constants/app_theme.h"

#include <QPainter>
#include <QPainterPath>

HeaderBand::HeaderBand(QWidget *parent) : QWidget(parent) {}

void HeaderBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr qreal radius = 28;
    const QRectF r = QRectF(rect());
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.closeSubpath();
    p.fillPath(path, AppTheme::headerGradient(r));
}

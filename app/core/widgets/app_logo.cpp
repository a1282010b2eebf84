/*
 * Paints the product mark from an SVG into a fixed square widget: the full icon filling the box,
 * or the bare mark centred and scaled down.
 */
#include "core/widgets/app_logo.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
QSvgRenderer &renderer(bool markOnly)
{
    // Static renderers parse each SVG once, on first use, and are shared by every logo.
    static QSvgRenderer onBrand(QStringLiteral(":/assets/icons/dorvelta-icon-on-brand.svg"));
    static QSvgRenderer mark(QStringLiteral(":/assets/icons/app-icon-foreground.svg"));
    return markOnly ? mark : onBrand;
}
} // namespace

AppLogo::AppLogo(int size, bool markOnly, QWidget *parent) : QWidget(parent), _markOnly(markOnly)
{
    setObjectName(QStringLiteral("appLogo"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer &svg = renderer(_markOnly);
    if (!_markOnly) {
        svg.render(&p, QRectF(rect()));
        return;
    }
    // The mark keeps its own proportions inside the 72 % square.
    const qreal edge = width() * 0.72;
    QSizeF s = svg.defaultSize();
    // E.g. a 100-pixel logo gives a 72-pixel edge; a mark wider than tall keeps width 72 with a
    // smaller height, centred vertically.
    s.scale(edge, edge, Qt::KeepAspectRatio);
    svg.render(&p, QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

/*
 * Renders the bundled logo SVG into one transparent pixmap per listed size and gathers them in a
 * single QIcon; an unreadable SVG gives an empty icon.
 */
#include "window_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon windowIcon()
{
    QSvgRenderer logo(QStringLiteral(":/assets/icons/dorvelta-icon-on-brand.svg"));
    QIcon icon;
    if (!logo.isValid())
        return icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        logo.render(&p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

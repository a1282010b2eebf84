#include "core/widgets/app_icon.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace AppIcon {

QPixmap pixmap(const QString &name, int size, const QColor &color, qreal dpr)
{
    // Icons are repainted on every hover and animation frame; tinting once per colour is enough.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int px = qCeil(size * dpr);
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        QSvgRenderer svg(QStringLiteral(":/assets/icons/%1.svg").arg(name));
        svg.render(&p, QRectF(0, 0, px, px));
    }
    // Black becomes the colour and white details (the lines on a filled document) stay white; the
    // original alpha then cuts the shape out again.
    QImage tinted = img;
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        QColor opaque = color;
        opaque.setAlpha(255);
        p.fillRect(tinted.rect(), opaque);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, img);
        if (color.alpha() < 255)
            p.fillRect(tinted.rect(), QColor(0, 0, 0, color.alpha()));
    }
    img = tinted;
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, pm);
    return pm;
}

void paint(QPainter *p, const QRectF &rect, const QString &name, const QColor &color)
{
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    p->drawPixmap(rect.topLeft(), pixmap(name, qRound(rect.width()), color, dpr));
}

} // namespace AppIcon

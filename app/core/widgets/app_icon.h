#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// The UI icons of assets/icons, drawn in black and tinted when painted.
namespace AppIcon {
// `name` is the file name without ".svg" ("search", "home-filled").
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);
void paint(QPainter *p, const QRectF &rect, const QString &name, const QColor &color);
} // namespace AppIcon

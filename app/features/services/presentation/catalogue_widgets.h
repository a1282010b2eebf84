#pragma once

#include "core/widgets/empty_state.h"

// Pieces the rate card and the tax rates screen share: the painting of a list card (white, an accent
// bar on the left, an edit strip on the right) and of its small tags. The cards are painted, not assembled from labels, so that a list of a
// hundred builds in a few milliseconds.

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace cataloguecard {

inline constexpr qreal radius = 16;
inline constexpr qreal barWidth = 5;
inline constexpr qreal stripWidth = 44;

// Paints the card's frame into `r` and returns the rectangle left for its content.
QRectF paintFrame(QPainter &p, const QRectF &r, const QColor &accent, bool hovered);
// A small rounded tag whose right edge is at `right`, vertically centred on `centreY`, in `color`
// on a faint tint of it; returns its left edge.
qreal paintTagRightAligned(QPainter &p, qreal right, qreal centreY, const QString &text, const QColor &color);
// The same, starting at `left`; returns its right edge.
qreal paintTag(QPainter &p, qreal left, qreal centreY, const QString &text, const QColor &color);
// Width a tag of `text` takes.
qreal tagWidth(const QString &text);

} // namespace cataloguecard

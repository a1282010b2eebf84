/*
 * Paints the shared parts of a catalogue list card: the rounded frame with its left accent bar and
 * right edit strip, and small tinted tags. paintFrame returns the content rectangle that callers
 * lay their text into. The tag functions return the free edge, so callers can chain tags from
 * either side.
 */
#include "features/services/presentation/catalogue_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QFont tagFont()
{
    return AppFonts::font(AppFonts::inter, 11, 600);
}
} // namespace

namespace cataloguecard {

// The half-pixel inset keeps the 1px outline inside r, and clipping makes the bar and strip follow
// the rounded corners. The content rectangle sits 14px in from the bar, the top, the bottom and
// the strip: a 480 by 126 card at x 0 gives 403 by 98 starting at x 19.
QRectF paintFrame(QPainter &p, const QRectF &r, const QColor &accent, bool hovered)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(shape, AppColors::surface);
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(r.left(), r.top(), barWidth, r.height()), accent);
    const QRectF strip(r.right() - stripWidth, r.top(), stripWidth, r.height());
    // The strip's tint doubles, from 0.07 to 0.14, while hovered.
    p.fillRect(strip, AppColors::withOpacity(accent, hovered ? 0.14 : 0.07));
    p.restore();
    p.setPen(QPen(hovered ? AppColors::lineHover : AppColors::line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    AppIcon::paint(&p, QRectF(strip.center().x() - 9, strip.center().y() - 9, 18, 18), QStringLiteral("edit"), accent);
    return QRectF(r.left() + barWidth + 14, r.top() + 14, r.width() - barWidth - stripWidth - 28, r.height() - 28);
}

qreal tagWidth(const QString &text)
{
    // Adds 8px of padding on each side of the text.
    return QFontMetricsF(tagFont()).horizontalAdvance(text) + 16;
}

qreal paintTag(QPainter &p, qreal left, qreal centreY, const QString &text, const QColor &color)
{
    // The box is 22px tall and centred on centreY.
    const QRectF box(left, centreY - 11, tagWidth(text), 22);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(color, 0.1));
    p.drawRoundedRect(box, 8, 8);
    p.setFont(tagFont());
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
    return box.right();
}

qreal paintTagRightAligned(QPainter &p, qreal right, qreal centreY, const QString &text, const QColor &color)
{
    const qreal left = right - tagWidth(text);
    paintTag(p, left, centreY, text, color);
    return left;
}

} // namespace cataloguecard

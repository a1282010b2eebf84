/*
 * Draws one selectable service row and reports taps, Space and Enter through onToggle without
 * changing its own tick; the owner sets the tick with setSelected. The QVariantAnimation _blend
 * moves a value t between 0 (not ticked) and 1 (ticked) over 150 ms. paintEvent mixes the shadow,
 * border, tick box and rate colour by t. Hover and focus only set a flag or ask for a repaint. The
 * rate is formatted in the tile's currency, with the unit under it when there is one.
 */
#include "features/pdf/presentation/service_check_tile.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_icon.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// Shared by setFixedHeight and both size hints, so a tile never grows or shrinks vertically.
constexpr int kTileHeight = 72;

// Linear mix of each RGBA channel: t = 0 gives a, t = 1 gives b. For example, red 0.2 and 0.6 at t
// = 0.5 give 0.4. t is not clamped.
QColor blend(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

ServiceCheckTile::ServiceCheckTile(Service service, bool selected, std::function<void()> onToggle, const QString &currency,
                                   QWidget *parent)
    : QWidget(parent), _service(std::move(service)), _currency(currency), _selected(selected), _onToggle(std::move(onToggle)),
      _blend(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("serviceCheckTile"));
    setAccessibleName(_service.name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTileHeight);
    _blend->setDuration(150);
    _blend->setEasingCurve(QEasingCurve::OutCubic);
    // Start and end are equal, so the value already matches the initial tick without the animation
    // ever running.
    _blend->setStartValue(selected ? 1.0 : 0.0);
    _blend->setEndValue(selected ? 1.0 : 0.0);
    // Each animation step repaints, and paintEvent reads the current value.
    connect(_blend, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ServiceCheckTile::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    // A blend still running continues from where it stands, so a quick second toggle reverses
    // smoothly instead of jumping. Otherwise the blend starts from the opposite end.
    const qreal from = _blend->state() == QAbstractAnimation::Running ? _blend->currentValue().toReal() : (selected ? 0.0 : 1.0);
    _blend->stop();
    _blend->setStartValue(from);
    _blend->setEndValue(selected ? 1.0 : 0.0);
    // A hidden tile does not animate; paintEvent then falls back to _selected because the
    // animation is not running.
    if (isVisible())
        _blend->start();
    update();
}

QString ServiceCheckTile::rateText() const { return CurrencyFormatter::format(_service.rate.toDouble(), _currency); }
QString ServiceCheckTile::unitText() const
{
    return _service.unit.isEmpty() ? QString() : QStringLiteral("/ ") + _service.unit;
}

QSize ServiceCheckTile::sizeHint() const { return {320, kTileHeight}; }
QSize ServiceCheckTile::minimumSizeHint() const { return {200, kTileHeight}; }

void ServiceCheckTile::paintEvent(QPaintEvent *)
{
    // The same rule as setSelected: the live value while running, otherwise the settled 0 or 1.
    const qreal t = _blend->state() == QAbstractAnimation::Running ? _blend->currentValue().toReal() : (_selected ? 1.0 : 0.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset 2 px on each side plus 2 px more at the bottom, leaving room for the
    // shadow drawn below it.
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -4);
    // Shadow: faint, stronger when ticked.
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::brand, 0.04 + 0.06 * t));
    // The shadow sits 2 px lower when not ticked and 3 px when ticked. Its opacity rises from 0.04
    // to 0.10.
    p.drawRoundedRect(card.translated(0, 2 + t), 16, 16);
    p.setBrush(_hovered ? blend(AppColors::surface, AppColors::rowHover, 0.5) : AppColors::surface);
    const QColor border = blend(AppColors::line, AppColors::withOpacity(AppColors::brand, 0.45), t);
    p.setPen(QPen(border, 1 + 0.5 * t));
    p.drawRoundedRect(card, 16, 16);
    if (hasFocus()) {
        p.setPen(QPen(AppColors::brand, 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring sits 1 px inside the border, with radius 15 instead of 16 so the two
        // curves stay parallel.
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 15, 15);
    }

    // The tick box.
    const QRectF box(card.left() + 16, card.center().y() - 11, 22, 22);
    p.setPen(QPen(blend(AppColors::lineHover, AppColors::brand, t), 1.5));
    p.setBrush(blend(AppColors::track, AppColors::brand, t));
    p.drawRoundedRect(box, 6, 6);
    // The check mark is skipped while t is near zero, and its opacity follows t as the tick fades
    // in.
    if (t > 0.01)
        AppIcon::paint(&p, box.adjusted(3, 3, -3, -3), QStringLiteral("check"), AppColors::withOpacity(Qt::white, t));

    // The rate at the right, the unit under it.
    const QFont rateFont = AppFonts::font(AppFonts::inter, 15, 700);
    const QFont unitFont = AppFonts::font(AppFonts::inter, 12, 400);
    const QString rate = rateText();
    const QString unit = unitText();
    // The right column takes the wider of the two texts: a rate of 80 px and a unit of 50 px give
    // 80 px. Both then right-align on the same edge, 16 px inside the card.
    const qreal rateWidth = std::max(QFontMetricsF(rateFont).horizontalAdvance(rate), QFontMetricsF(unitFont).horizontalAdvance(unit));
    const QRectF rateBox(card.right() - 16 - rateWidth, card.top(), rateWidth, card.height());
    p.setFont(rateFont);
    p.setPen(blend(AppColors::ink, AppColors::brand, t));
    if (unit.isEmpty()) {
        p.drawText(rateBox, Qt::AlignRight | Qt::AlignVCenter, rate);
    } else {
        // The rate is bottom-aligned in the upper half, ending 2 px below the centre line. The
        // unit starts 2 px below the centre, so the pair sits around the middle.
        p.drawText(rateBox.adjusted(0, 0, 0, -rateBox.height() / 2 + 2), Qt::AlignRight | Qt::AlignBottom, rate);
        p.setFont(unitFont);
        p.setPen(AppColors::muted);
        p.drawText(rateBox.adjusted(0, rateBox.height() / 2 + 2, 0, 0), Qt::AlignRight | Qt::AlignTop, unit);
    }

    // Name over a one-line description.
    const qreal left = box.right() + 14;
    // The name column runs from 14 px right of the tick box to 12 px left of the rate column, so a
    // wider rate narrows the name.
    const QRectF textBox(left, card.top(), rateBox.left() - 12 - left, card.height());
    const QFont nameFont = AppFonts::font(AppFonts::inter, 15, 600);
    const QFont descFont = AppFonts::font(AppFonts::inter, 13, 400);
    // A description that is only whitespace counts as none, and the name is then centred
    // vertically on its own.
    const bool hasDescription = _service.description && !_service.description->trimmed().isEmpty();
    p.setFont(nameFont);
    p.setPen(AppColors::ink);
    const QString name = QFontMetricsF(nameFont).elidedText(_service.name, Qt::ElideRight, textBox.width());
    if (!hasDescription) {
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, name);
        return;
    }
    p.drawText(textBox.adjusted(0, 0, 0, -textBox.height() / 2 + 2), Qt::AlignLeft | Qt::AlignBottom, name);
    p.setFont(descFont);
    p.setPen(AppColors::muted);
    // simplified() turns line breaks and runs of whitespace into single spaces, so a multi-line
    // description shows as one elided line.
    const QString firstLine = _service.description->simplified();
    p.drawText(textBox.adjusted(0, textBox.height() / 2 + 3, 0, 0), Qt::AlignLeft | Qt::AlignTop,
               QFontMetricsF(descFont).elidedText(firstLine, Qt::ElideRight, textBox.width()));
}

void ServiceCheckTile::mouseReleaseEvent(QMouseEvent *e)
{
    // The toggle fires only when the release lands inside the tile, so dragging off the tile
    // before releasing cancels the tap.
    if (rect().contains(e->position().toPoint()) && _onToggle)
        _onToggle();
}

void ServiceCheckTile::keyPressEvent(QKeyEvent *e)
{
    // Without a callback, these keys also fall through to the base handler.
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && _onToggle) {
        _onToggle();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ServiceCheckTile::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}
void ServiceCheckTile::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}
// Focus changes only repaint, which shows or hides the focus ring drawn in paintEvent.
void ServiceCheckTile::focusInEvent(QFocusEvent *) { update(); }
void ServiceCheckTile::focusOutEvent(QFocusEvent *) { update(); }

/*
 * Paints one rate card service as a single widget and sizes it from its width. The frame comes
 * from cataloguecard::paintFrame. heightForWidth and paintEvent share the same constants and
 * descriptionLines, so the height a layout asks for matches what is painted. The accent is chosen
 * once from the unit. The hover flag, set by the enter and leave events, changes only the frame's
 * look.
 */
#include "features/services/presentation/service_card.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "features/services/presentation/catalogue_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace {
// kPad matches the 14px inset paintFrame leaves around the content.
constexpr int kPad = 14;
constexpr int kNameHeight = 22;
constexpr int kDescLine = 18;
constexpr int kPriceHeight = 30;

QFont nameFont() { return AppFonts::font(AppFonts::inter, 15, 700); }
QFont descFont() { return AppFonts::font(AppFonts::inter, 13, 400); }
QFont priceFont() { return AppFonts::font(AppFonts::spaceGrotesk, 20, 700); }
QFont unitFont() { return AppFonts::font(AppFonts::inter, 13, 500); }
} // namespace

// Checks are case-insensitive substring tests in order. So "Sq. Mtr" matches "sq" before "mt", and
// any unit containing "no" is teal.
QColor serviceAccent(const QString &unit)
{
    const QString u = unit.toLower();
    if (u.contains(QLatin1String("sqft")) || u.contains(QLatin1String("sq")))
        return AppColors::tileIndigo;
    if (u.contains(QLatin1String("rft")))
        return AppColors::success;
    if (u.contains(QLatin1String("nos")) || u.contains(QLatin1String("no")))
        return AppColors::tileTeal;
    if (u.contains(QLatin1String("kg")) || u.contains(QLatin1String("mt")))
        return AppColors::warning;
    return AppColors::brand;
}

QString serviceTaxTag(const Service &service, const QString &taxLabel)
{
    // When components exist, they replace the whole-rate text entirely.
    if (service.taxComponents.isEmpty())
        return service.taxRate.toString() + QStringLiteral("% ") + taxLabel;
    QStringList parts;
    for (const TaxComponent &c : service.taxComponents)
        parts.append(c.name + QLatin1Char(' ') + c.rate.toString() + QLatin1Char('%'));
    return parts.join(QStringLiteral(" + "));
}

ServiceCard::ServiceCard(Service service, QString currency, QString taxLabel, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _service(std::move(service)), _currency(std::move(currency)), _taxLabel(std::move(taxLabel)),
      _accent(serviceAccent(_service.unit)), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("serviceCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A fixed vertical policy with height-for-width makes layouts ask heightForWidth at each width
    // instead of using sizeHint's height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ServiceCard::priceText() const
{
    QString text = CurrencyFormatter::format(_service.rate.toDouble(), _currency);
    if (!_service.unit.isEmpty())
        text += QStringLiteral(" / ") + _service.unit;
    return text;
}

qreal ServiceCard::_contentWidth(int width) const
{
    // Must equal the width paintFrame leaves: 480 gives 480 - 5 - 44 - 28 = 403.
    return width - cataloguecard::barWidth - cataloguecard::stripWidth - 2 * kPad;
}

QStringList ServiceCard::descriptionLines(qreal width) const
{
    const QString text = _service.description.value_or(QString());
    // No description, or no room, gives no lines and so no description block.
    if (text.isEmpty() || width <= 0)
        return {};
    const QFont font = descFont();
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    // The first line keeps the layout's own break. The second is not broken but holds the rest of
    // the text, with newlines and runs of spaces collapsed and elided to the width. A three-line
    // description therefore shows line one whole and line two ending in an ellipsis.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line takes the rest of the text, cut to fit.
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ServiceCard::heightForWidth(int width) const
{
    const qsizetype lines = descriptionLines(_contentWidth(width)).size();
    // The height is padding, name row, an optional description block with a 2px gap, an 8px gap
    // and the price row. With no description: 28 + 22 + 8 + 30 = 88. With two lines: 88 + 36 + 2 =
    // 126.
    return 2 * kPad + kNameHeight + (lines ? int(lines) * kDescLine + 2 : 0) + 8 + kPriceHeight;
}

// Height at the nominal width of 480.
QSize ServiceCard::sizeHint() const { return {480, heightForWidth(480)}; }

void ServiceCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF inner = cataloguecard::paintFrame(p, QRectF(rect()), _accent, _hovered);
    qreal y = inner.top();

    // Name, with "Inactive" at the right of the row.
    qreal nameRight = inner.right();
    // The Inactive tag is painted first so the name stops 8px to its left.
    if (!_service.isActive)
        nameRight = cataloguecard::paintTagRightAligned(p, inner.right(), y + kNameHeight / 2.0,
                                                        QStringLiteral("Inactive"), AppColors::muted) - 8;
    p.setFont(nameFont());
    p.setPen(AppColors::ink);
    p.drawText(QRectF(inner.left(), y, nameRight - inner.left(), kNameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont()).elidedText(_service.name, Qt::ElideRight, nameRight - inner.left()));
    y += kNameHeight;

    // inner.width() equals _contentWidth(width()), so these lines match the ones heightForWidth
    // counted.
    const QStringList lines = descriptionLines(inner.width());
    if (!lines.isEmpty()) {
        y += 2;
        p.setFont(descFont());
        p.setPen(AppColors::muted);
        for (const QString &line : lines) {
            p.drawText(QRectF(inner.left(), y, inner.width(), kDescLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kDescLine;
        }
    }
    y += 8;

    // Tags first, from the right, so the price knows where it must stop.
    const qreal centre = y + kPriceHeight / 2.0;
    qreal tagsLeft = inner.right();
    if (_service.hsnSac && !_service.hsnSac->isEmpty())
        tagsLeft = cataloguecard::paintTagRightAligned(p, tagsLeft, centre, QStringLiteral("HSN ") + *_service.hsnSac,
                                                       AppColors::brand) - 6;
    // The tax tag is always drawn; the 10px gap keeps the price clear of it.
    tagsLeft = cataloguecard::paintTagRightAligned(p, tagsLeft, centre, taxTag(), AppColors::success) - 10;

    const QString amount = CurrencyFormatter::format(_service.rate.toDouble(), _currency);
    p.setFont(priceFont());
    p.setPen(_accent);
    const qreal amountWidth = QFontMetricsF(priceFont()).horizontalAdvance(amount);
    p.drawText(QRectF(inner.left(), y, tagsLeft - inner.left(), kPriceHeight), Qt::AlignLeft | Qt::AlignVCenter, amount);
    // The unit follows the amount in a smaller, lighter font, and only when the amount ends before
    // the tags. It is elided into the room left, and y + 3 sets it lower in the row.
    if (!_service.unit.isEmpty() && inner.left() + amountWidth < tagsLeft) {
        p.setFont(unitFont());
        p.setPen(AppColors::withOpacity(_accent, 0.7));
        const qreal left = inner.left() + amountWidth + 2;
        p.drawText(QRectF(left, y + 3, tagsLeft - left, kPriceHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(unitFont()).elidedText(QStringLiteral(" / ") + _service.unit, Qt::ElideRight, tagsLeft - left));
    }
}

void ServiceCard::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left release inside the card counts as a tap, so pressing and dragging out cancels
    // it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap)
        _onTap();
}

void ServiceCard::enterEvent(QEnterEvent *)
{
    // update repaints the frame with its hover tint and outline.
    _hovered = true;
    update();
}

void ServiceCard::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

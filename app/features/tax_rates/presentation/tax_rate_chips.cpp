/*
 * Shows tax chips as pill buttons that flow into rows under a "Tax" caption, with an optional "Add
 * tax rate" chip last and the total below. Each TaxRateChip fades between off and on through _t,
 * from 0 to 1, over 150 ms. TaxRateChips only displays: clicks report a chip's key to onToggle,
 * and the owner passes the new selection and total back through setSelection. _flow computes the
 * layout both for heightForWidth and to place the children.
 */
#include "features/tax_rates/presentation/tax_rate_chips.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kGap = 8;
constexpr int kChipHeight = 36;
constexpr int kCaptionHeight = 22;
constexpr int kTotalHeight = 22;

QFont chipFont()
{
    return AppFonts::font(AppFonts::inter, 13, 600);
}

QColor blend(const QColor &a, const QColor &b, qreal t)
{
    // Straight interpolation per channel, alpha included: t 0 gives a and t 1 gives b.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

TaxRateChip::TaxRateChip(const QString &text, const QString &rateId, QWidget *parent)
    : QAbstractButton(parent), _rateId(rateId), _fade(new QVariantAnimation(this))
{
    // An empty rate id marks the add chip, which draws its plus icon and brand colours whatever
    // its state.
    setObjectName(rateId.isEmpty() ? QStringLiteral("addTaxRateChip") : QStringLiteral("taxRateChip"));
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    _fade->setDuration(150);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _t = v.toReal();
        update();
    });
    resize(sizeHint());
}

void TaxRateChip::setOn(bool on, bool animate)
{
    // A repeated state is ignored, so a running fade is not restarted.
    if (on == _on)
        return;
    _on = on;
    _fade->stop();
    if (!animate) {
        _t = on ? 1 : 0;
        update();
        return;
    }
    // Starting from the current _t lets a fade that is reversed midway carry on from where it is.
    _fade->setStartValue(_t);
    _fade->setEndValue(on ? 1.0 : 0.0);
    _fade->start();
}

QSize TaxRateChip::sizeHint() const
{
    // The width is the text plus 14 px padding on each side, plus 22 px for the icon; 60 px of
    // text on a chip that is on gives 110 px.
    const int icon = (_rateId.isEmpty() || _on) ? 22 : 0;
    return {int(QFontMetricsF(chipFont()).horizontalAdvance(text())) + 28 + icon, kChipHeight};
}

void TaxRateChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 1.5 px pen, so the border stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const bool add = _rateId.isEmpty();
    const QColor fill = add ? AppColors::surface
                            : blend(AppColors::background, AppColors::withOpacity(AppColors::brand, 0.1), _t);
    const QColor border = add ? AppColors::brand : blend(AppColors::line, AppColors::brand, _t);
    const QColor ink = add ? AppColors::brand : blend(AppColors::ink, AppColors::brand, _t);
    p.setPen(QPen(border, 1.5));
    p.setBrush(underMouse() ? blend(fill, AppColors::rowHover, 0.5) : fill);
    p.drawRoundedRect(r, kChipHeight / 2.0, kChipHeight / 2.0);
    qreal x = 14;
    if (add || _on) {
        AppIcon::paint(&p, QRectF(x, (height() - 18) / 2.0, 18, 18),
                       add ? QStringLiteral("add") : QStringLiteral("check-circle-outline"),
                       AppColors::withOpacity(ink, add ? 1.0 : _t));
        x += 22;
    }
    p.setFont(chipFont());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x - 14, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

TaxRateChips::TaxRateChips(const QList<TaxChoices::Chip> &choices, std::function<void(const QString &)> onToggle,
                           std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent), _caption(new QLabel(QStringLiteral("Tax"), this)),
      _total(new QLabel(this))
{
    setObjectName(QStringLiteral("taxRateChips"));
    AppTextStyles::muted().withSize(13).withWeight(600).applyTo(_caption);
    AppTextStyles::body().withSize(13).withWeight(600).withColor(AppColors::ink).applyTo(_total);
    _total->setObjectName(QStringLiteral("taxTotal"));
    for (const TaxChoices::Chip &choice : choices) {
        auto *chip = new TaxRateChip(choice.label, choice.key, this);
        connect(chip, &QAbstractButton::clicked, this, [onToggle, key = choice.key] { onToggle(key); });
        _chips.append(chip);
    }
    if (onAdd) {
        _add = new TaxRateChip(QStringLiteral("Add tax rate"), QString(), this);
        connect(_add, &QAbstractButton::clicked, this, [onAdd] { onAdd(); });
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets a layout give the chips as many rows as they need at its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Starts with nothing on and "Total: 0%". The widget is not yet visible, so the chips snap
    // instead of fading.
    setSelection({}, Number(0));
}

void TaxRateChips::setSelection(const QSet<QString> &selected, const Number &total)
{
    for (TaxRateChip *chip : _chips) {
        chip->setOn(selected.contains(chip->rateId()), isVisible());
        // Resized because turning a chip on or off adds or drops the icon width.
        chip->resize(chip->sizeHint());
    }
    _total->setText(QStringLiteral("Total: ") + total.toString() + QStringLiteral("%"));
    _flow(width(), true);
    // The needed height may change with the chip widths, so the layout is told to ask again.
    updateGeometry();
}

QString TaxRateChips::totalText() const { return _total->text(); }

int TaxRateChips::_flow(int width, bool move) const
{
    if (move)
        _caption->setGeometry(0, 0, width, kCaptionHeight);
    int x = 0;
    int y = kCaptionHeight + 6;
    QList<TaxRateChip *> all = _chips;
    if (_add)
        all.append(_add);
    for (TaxRateChip *chip : all) {
        // A chip wider than the row is squeezed to the row width, never below 1 px.
        const int w = qMin(chip->sizeHint().width(), qMax(1, width));
        // Wraps only when the chip is not first in its row. For example, at width 200 with chips
        // of 110 and 100 px, the second chip starts a new row at y = 28 + 36 + 8 = 72.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipHeight + kGap;
        }
        if (move)
            chip->setGeometry(x, y, w, kChipHeight);
        x += w + kGap;
    }
    if (!all.isEmpty())
        y += kChipHeight;
    y += 10;
    if (move)
        _total->setGeometry(0, y, width, kTotalHeight);
    // For one row of chips this gives 28 + 36 + 10 + 22 = 96.
    return y + kTotalHeight;
}

int TaxRateChips::heightForWidth(int width) const { return _flow(width, false); }

QSize TaxRateChips::sizeHint() const { return {360, heightForWidth(360)}; }

// The least height is the caption plus the total, with no chips.
QSize TaxRateChips::minimumSizeHint() const { return {120, kCaptionHeight + kTotalHeight}; }

void TaxRateChips::resizeEvent(QResizeEvent *) { _flow(width(), true); }

/*
 * Draws the on/off switch and builds the shared pieces of the catalogue sheets: the title row,
 * small headings, the switch row and a busy callback. SwitchButton paints itself from its checked
 * and focus state. When it gains focus, it scrolls its row into view inside the nearest scroll
 * area.
 */
#include "features/tax_rates/presentation/sheet_parts.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Fixed at the hint size, 52 × 32 with ringGap 3, so layouts never stretch the drawing.
    setFixedSize(sizeHint());
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track sits ringGap inside each edge, leaving room for the focus ring drawn 1 px in.
    const QRectF track = QRectF(rect()).adjusted(ringGap, ringGap, -ringGap, -ringGap);
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.45), 2));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppColors::brand : AppColors::handle);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    p.setBrush(AppColors::surface);
    // The knob leaves 3 px on each side. A 26 px track gives a 20 px knob, placed at left + 3 when
    // off and at right − 23 when checked.
    const qreal d = track.height() - 6;
    p.drawEllipse(QRectF(isChecked() ? track.right() - d - 3 : track.left() + 3, track.top() + 3, d, d));
}

void SwitchButton::focusInEvent(QFocusEvent *e)
{
    QAbstractButton::focusInEvent(e);
    // The row, the switch's parent, is what gets scrolled to, so its label shows too. A switch
    // with no parent uses itself.
    QWidget *row = parentWidget() ? parentWidget() : this;
    for (QWidget *w = row->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            // Only the nearest scroll area acts, keeping 16 px of room above and below the row.
            scroll->ensureWidgetVisible(row, 0, 16);
            break;
        }
}

namespace sheetparts {

QWidget *titleRow(const QString &icon, const QString &title)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 4);
    h->setSpacing(12);
    auto *tile = new IconTile(icon, AppColors::brand);
    tile->setFixedSize(40, 40);
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(label);
    h->addWidget(tile);
    h->addWidget(label, 1);
    return row;
}

QWidget *subHeading(const QString &text)
{
    auto *label = new QLabel(text);
    AppTextStyles::muted().withSize(12).withWeight(700).applyTo(label);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

QWidget *switchRow(const QString &label, const QString &explanation, QAbstractButton **button)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(label);
    AppTextStyles::body().withWeight(600).withColor(AppColors::ink).applyTo(title);
    auto *line = new QLabel(explanation);
    AppTextStyles::muted().withSize(12).applyTo(line);
    // Both wrap on a narrow window rather than widening the card past it.
    title->setWordWrap(true);
    line->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    auto *toggle = new SwitchButton;
    // Repaints the switch each time its checked state changes.
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [toggle] { toggle->update(); });
    h->addWidget(toggle);
    *button = toggle;
    return row;
}

std::function<void(bool)> disableWhileBusy(QWidget *button)
{
    // QPointer turns null once the button is deleted, so a late busy call changes nothing; a null
    // button does the same.
    QPointer<QWidget> target = button;
    return [target](bool busy) {
        if (target)
            target->setEnabled(!busy);
    };
}

} // namespace sheetparts

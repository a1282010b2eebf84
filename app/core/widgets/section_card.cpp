/*
 * Paints the cards used on forms and settings pages. IconTile is a 34px square tinted at 12% of
 * its colour with the icon in full colour. SectionCard stacks a header row, tile plus bold title,
 * above the given field widgets in order, then paints its own white rounded background.
 */
#include "core/widgets/section_card.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

IconTile::IconTile(const QString &icon, const QColor &color, QWidget *parent) : QWidget(parent), _icon(icon), _color(color)
{
    setFixedSize(34, 34);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_color, 0.12));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The 18px icon sits at 8..26, centred in the 34px tile.
    AppIcon::paint(&p, QRectF(8, 8, 18, 18), _icon, _color);
}

SectionCard::SectionCard(const QString &title, const QString &icon, const QColor &color, QList<QWidget *> fields, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconTile(icon, color));
    auto *caption = new QLabel(title);
    AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(caption);
    head->addWidget(caption, 1);
    col->addLayout(head);
    // The layout reparents each field into the card.
    for (QWidget *f : fields)
        col->addWidget(f);
}

void SectionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A faint brand-tinted edge under the card reads as a soft shadow without a blur effect.
    p.setBrush(AppColors::withOpacity(AppColors::brand, 0.05));
    // This tinted shape reaches 3px lower than the card body painted next, so it shows as a thin
    // strip along the bottom.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, 0), 20, 20);
    p.setBrush(AppColors::surface);
    p.setPen(QPen(AppColors::line, 1));
    // The body stops 2.5px short of the bottom edge, leaving that strip visible.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), 20, 20);
}

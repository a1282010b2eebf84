/*
 * Builds a rounded search field: a muted search icon beside a frameless, transparent line edit,
 * over a surface-coloured shape the widget paints itself in one of two looks.
 */
#include "core/widgets/search_box.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

SearchBox::SearchBox(const QString &placeholder, Look look, QWidget *parent)
    : QWidget(parent), _look(look), _field(new QLineEdit)
{
    auto *row = new QHBoxLayout(this);
    // On a band the right margin matches the left at 14 px; otherwise it is 12.
    row->setContentsMargins(14, 0, look == Look::OnBand ? 14 : 12, 0);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcon::pixmap(QStringLiteral("search"), 20, AppColors::muted, devicePixelRatioF()));
    _field->setObjectName(QStringLiteral("searchField"));
    _field->setFrame(false);
    _field->setPlaceholderText(placeholder);
    _field->setFont(AppTextStyles::body().font);
    // The edit has no background of its own, so the shape painted by the box shows behind the
    // text.
    _field->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(icon);
    row->addWidget(_field, 1);
}

void SearchBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(AppColors::surface);
    // On a band the shape is filled with no outline; elsewhere it gets a 1.5 px brand outline at
    // 40 % opacity.
    if (_look == Look::OnBand) {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    } else {
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.4), 1.5));
        // The inset of 0.75 is half the 1.5 px pen, so the whole stroke stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }
}

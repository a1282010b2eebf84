/*
 * Draws the round refresh control: a fixed 40 px circle whose outline reacts to hover, fill to
 * press and icon to focus. A static helper lets F5 and Ctrl+R on a page click any given button.
 */
#include "core/widgets/refresh_button.h"

#include "core/constants/app_colors.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"

#include <QPainter>
#include <QShortcut>

RefreshButton::RefreshButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("refreshButton"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    EnterKey::presses(this);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Refresh"));
    setToolTip(QStringLiteral("Refresh (F5)"));
}

void RefreshButton::refreshKeys(QWidget *page, QAbstractButton *button)
{
    // Each shortcut is a child of page and is deleted with it; activating it clicks button, so the
    // keys run whatever the button's click runs.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::ControlModifier | Qt::Key_R)})
        QObject::connect(new QShortcut(keys, page), &QShortcut::activated, button, &QAbstractButton::click);
}

void RefreshButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(underMouse() ? AppColors::lineHover : AppColors::line, 1));
    p.setBrush(isDown() ? AppColors::controlHover : AppColors::surface);
    // Inset by half a pixel so the 1 px outline falls on whole pixels inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // A 20 px icon is centred by (40 − 20) / 2 = 10 on each side.
    AppIcon::paint(&p, QRectF(10, 10, 20, 20), QStringLiteral("refresh"), hasFocus() ? AppColors::brand : AppColors::ink);
}

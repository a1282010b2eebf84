/*
 * Draws the floating action button and keeps it pinned to its parent's bottom right corner. The
 * constructor installs an event filter on the parent, so each resize or show of the parent
 * repositions the button through _place and raises it again. The parent must be non-null: it is
 * both watched and measured.
 */
#include "core/widgets/floating_action_button.h"

#include "core/constants/app_colors.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

FloatingActionButton::FloatingActionButton(const QString &icon, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent), _icon(icon)
{
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    EnterKey::presses(this);
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(AppColors::withOpacity(AppColors::brand, 0.35));
    setGraphicsEffect(shadow);
    parent->installEventFilter(this);
    _place();
    raise();
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(underMouse() || hasFocus() ? AppColors::brandLight : AppColors::brand);
    p.drawRoundedRect(QRectF(rect()), 18, 18);
    AppIcon::paint(&p, QRectF((size - 26) / 2.0, (size - 26) / 2.0, 26, 26), _icon, Qt::white);
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        _place();
        // Raising again keeps the button above page children created after it.
        raise();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void FloatingActionButton::_place()
{
    const QWidget *page = parentWidget();
    // With size 56 and margin 24 on an 800 × 600 page, the button lands at (720, 520).
    move(page->width() - size - margin, page->height() - size - margin);
}

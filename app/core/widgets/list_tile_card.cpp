/*
 * Implements a card-style list row that paints its own rounded surface, shadow, hover tint, focus
 * ring and press ripple. The full texts live in _fullTitle and _fullSubtitle and are elided into
 * the labels again by _elide after every text change and resize. A left press starts the ripple
 * and marks the card pressed; the release calls _activate only if it lands inside the card proper,
 * while Enter, Return and Space call _activate directly. _activate emits tapped before it runs the
 * optional callback.
 */
#include "core/widgets/list_tile_card.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr qreal kRadius = 16;
// A strip at the bottom of every card, left for the shadow and spacing; it lies outside the
// clickable area and is excluded when the keyboard ripple's centre is computed.
constexpr int kGapBelow = 10;
} // namespace

ListTileCard::ListTileCard(const QString &title, const QString &subtitle, QWidget *trailing,
                           std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _fullTitle(title), _fullSubtitle(subtitle), _title(new QLabel(this)),
      _subtitle(new QLabel(this)), _trailing(trailing), _onTap(std::move(onTap)), _ripple(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("listTileCard"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _title->setObjectName(QStringLiteral("title"));
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    AppTextStyles::body().withWeight(600).applyTo(_title);
    AppTextStyles::muted().applyTo(_subtitle);
    // The Ignored horizontal policy lets the layout shrink the labels below their text width,
    // which is what makes eliding possible; being transparent to the mouse sends presses to the
    // card.
    for (QLabel *l : {_title, _subtitle}) {
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    auto *row = new QHBoxLayout(this);
    // The extra kGapBelow at the bottom keeps the content clear of the gap strip.
    row->setContentsMargins(16, 14, 16, 14 + kGapBelow);
    row->setSpacing(8);
    row->addLayout(texts, 1);
    if (_trailing) {
        // The card becomes the trailing widget's parent, so the widget is deleted with the card.
        _trailing->setParent(this);
        row->addWidget(_trailing, 0, Qt::AlignVCenter);
    }

    _ripple->setDuration(450);
    _ripple->setEasingCurve(QEasingCurve::OutCubic);
    _ripple->setStartValue(0.0);
    _ripple->setEndValue(1.0);
    // Each animation step repaints the card; qOverload picks the no-argument form of update.
    connect(_ripple, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    _elide();
}

void ListTileCard::setTitle(const QString &title)
{
    _fullTitle = title;
    _elide();
}

void ListTileCard::setSubtitle(const QString &subtitle)
{
    _fullSubtitle = subtitle;
    _elide();
}

void ListTileCard::setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }

void ListTileCard::_elide()
{
    // One line each, cut with an ellipsis; the full text stays available as a tooltip.
    const int w = qMax(20, _title->width());
    // Both lines are cut to the title label's width, and at least 20 px is used because the width
    // can be tiny before the first layout; resizeEvent elides again once the label has its real
    // size.
    _title->setText(_title->fontMetrics().elidedText(_fullTitle, Qt::ElideRight, w));
    _subtitle->setText(_subtitle->fontMetrics().elidedText(_fullSubtitle, Qt::ElideRight, w));
    // Only the title is compared, so a subtitle that is cut while the title fits sets no tooltip.
    setToolTip(_title->text() != _fullTitle ? _fullTitle : QString());
}

void ListTileCard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    _elide();
}

void ListTileCard::_activate()
{
    emit tapped();
    if (_onTap)
        _onTap();
}

void ListTileCard::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _rippleCentre = e->position();
    // Stopping first restarts the ripple from zero even if an earlier one is still running.
    _ripple->stop();
    _ripple->start();
}

void ListTileCard::mouseReleaseEvent(QMouseEvent *e)
{
    // std::exchange reads and clears the flag in one step, so once released the ripple no longer
    // stays at full strength.
    const bool wasPressed = std::exchange(_pressed, false);
    update();
    // A release in the gap strip or outside the card, or one with no press on this card before it,
    // does not activate.
    if (wasPressed && e->button() == Qt::LeftButton && rect().adjusted(0, 0, 0, -kGapBelow).contains(e->position().toPoint()))
        _activate();
}

void ListTileCard::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        // Keyboard activation ripples from the centre of the card proper: on a 300 × 70 card that
        // is (150, 30).
        _rippleCentre = QPointF(width() / 2.0, (height() - kGapBelow) / 2.0);
        _ripple->start();
        _activate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ListTileCard::enterEvent(QEnterEvent *e)
{
    _hovered = true;
    update();
    QWidget::enterEvent(e);
}

void ListTileCard::leaveEvent(QEvent *e)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(e);
}

void ListTileCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -kGapBelow);

    // A faint brand-tinted shadow that spills into the gap below the card.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath s;
        // Four layers, each inset by i × 0.5 px at the sides and with its bottom i × 1.2 px below
        // the card (4.8 px at i = 4), build up the soft lower edge.
        s.addRoundedRect(card.adjusted(i * 0.5, 1 + i, -i * 0.5, i * 1.2), kRadius, kRadius);
        p.fillPath(s, AppColors::withOpacity(AppColors::brand, 0.022));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(shape, AppColors::surface);
    if (hasFocus())
        p.strokePath(shape, QPen(AppColors::withOpacity(AppColors::brand, 0.35), 1.5));

    // Clipping to the card's shape keeps the hover tint and the ripple inside the rounded corners.
    p.setClipPath(shape);
    if (_hovered)
        p.fillPath(shape, AppColors::withOpacity(AppColors::brand, 0.03));
    if (_ripple->state() == QAbstractAnimation::Running || _pressed) {
        // While the button is still held after the animation ends, t stays at 1, so the ripple
        // keeps its full size.
        const qreal t = _ripple->state() == QAbstractAnimation::Running ? _ripple->currentValue().toReal() : 1.0;
        // The radius grows to the card's diagonal, so from any starting point the ripple covers
        // the whole card by t = 1.
        const qreal reach = std::hypot(card.width(), card.height());
        // While held, the ripple keeps the full 10 % tint; after release it fades as it grows.
        const qreal fade = _pressed ? 1.0 : 1.0 - t;
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.10 * fade));
        p.drawEllipse(_rippleCentre, reach * t, reach * t);
    }
}

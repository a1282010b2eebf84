/*
 * Paints a rounded button in one of three looks and passes presses on only when it has an action
 * and is not loading. Two animations work together. _fade runs between 0 (label) and 1 (spinner),
 * and _turn spins the spinner; _turn starts with loading and stops once a fade back to the label
 * has finished. After any change of state, _restyle sets the shadow and cursor again. paintEvent
 * draws the background, then the label and/or spinner weighted by the fade value, then the
 * keyboard focus ring.
 */
#include "core/widgets/app_button.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/spinner.h"

#include <QGraphicsDropShadowEffect>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kHeight = 52;
constexpr qreal kRadius = 14;
constexpr int kIconSize = 18;
constexpr int kIconGap = 8;
constexpr int kSpinner = 20;
} // namespace

AppButton::AppButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent), _fade(new QVariantAnimation(this)), _turn(new QVariantAnimation(this)),
      _shadow(new QGraphicsDropShadowEffect(this))
{
    setText(label);
    setFont(AppTextStyles::button().font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);

    _fade->setDuration(150);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    // Both animations repaint on every frame.
    connect(_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The spinner keeps turning while it fades out and stops only once it is invisible. If loading
    // started again in the meantime, _loading keeps it running.
    connect(_fade, &QVariantAnimation::finished, this, [this] {
        if (!_loading)
            _turn->stop();
    });

    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(1400);
    // -1 loops until stopped.
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    _shadow->setOffset(0, 6);
    _shadow->setBlurRadius(20);
    setGraphicsEffect(_shadow);

    connect(this, &QAbstractButton::clicked, this, [this] {
        // Checked again here: a programmatic click() must not slip past a busy button either.
        if (acceptsPresses())
            _onPressed();
    });
    // Run once so the shadow and cursor already match the state with no action.
    _restyle();
}

AppButton::AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent) : AppButton(label, parent)
{
    setOnPressed(std::move(onPressed));
}

void AppButton::setOnPressed(std::function<void()> action)
{
    _onPressed = std::move(action);
    // The cursor depends on hasAction, so it is restyled here.
    _restyle();
}

void AppButton::setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    // A reversal mid-fade starts from the current value: at 0.4 on the way to the spinner,
    // setLoading(false) fades 0.4 → 0 instead of jumping.
    const qreal from = _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : (loading ? 0.0 : 1.0);
    _fade->stop();
    _fade->setStartValue(from);
    _fade->setEndValue(loading ? 1.0 : 0.0);
    // Only started here. It is stopped in the _fade finished handler.
    if (loading)
        _turn->start();
    _fade->start();
    _restyle();
}

void AppButton::setOutlined(bool on)
{
    _outlined = on;
    _restyle();
}

void AppButton::setInverted(bool on)
{
    _inverted = on;
    _restyle();
}

void AppButton::setDanger(bool on)
{
    _danger = on;
    _restyle();
}

void AppButton::setIconName(const QString &name)
{
    _iconName = name;
    update();
}

AppButton::Look AppButton::look() const
{
    if (_outlined)
        return Look::Outlined;
    return _inverted ? Look::Inverted : Look::Filled;
}

QColor AppButton::accent() const { return _danger ? AppColors::danger : AppColors::brand; }

QColor AppButton::foreground() const { return look() == Look::Filled ? QColor(Qt::white) : accent(); }

QSize AppButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // 48 is the total side padding. Text 100 wide with an icon gives 100 + 48 + 18 + 8 = 174.
    return {textWidth + 48 + (_iconName.isEmpty() ? 0 : kIconSize + kIconGap), kHeight};
}

// Width may shrink down to a square, and _paintContent elides the label to fit.
QSize AppButton::minimumSizeHint() const { return {kHeight, kHeight}; }

void AppButton::_restyle()
{
    switch (look()) {
    case Look::Filled:
        _shadow->setEnabled(true);
        // The filled look casts a shadow in its accent at 28% opacity, and the inverted look a
        // neutral dark one. The outlined look has none.
        _shadow->setColor(AppColors::withOpacity(accent(), 0.28));
        break;
    case Look::Inverted:
        _shadow->setEnabled(true);
        _shadow->setColor(QColor(0, 0, 0, 46));
        break;
    case Look::Outlined:
        _shadow->setEnabled(false);
        break;
    }
    setCursor(acceptsPresses() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void AppButton::mousePressEvent(QMouseEvent *e)
{
    // The press is ignored, so it goes to the parent and the button never shows as down.
    if (!acceptsPresses()) {
        e->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(e);
}

void AppButton::keyPressEvent(QKeyEvent *e)
{
    // While presses are not accepted, only the activating keys are swallowed. Tab and other keys
    // still reach the base class.
    if (!acceptsPresses() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        e->ignore();
        return;
    }
    // Return and Enter click at once. click() emits clicked, and the handler checks acceptsPresses
    // again.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void AppButton::enterEvent(QEnterEvent *e)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void AppButton::leaveEvent(QEvent *e)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void AppButton::focusInEvent(QFocusEvent *e)
{
    // The ring is for keyboard users only; a mouse press should not leave it behind.
    _keyboardFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent *e)
{
    // Clearing here means focus that comes back by mouse shows no ring.
    _keyboardFocus = false;
    QAbstractButton::focusOutEvent(e);
}

void AppButton::_paintBackground(QPainter &p, const QRectF &r)
{
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    switch (look()) {
    case Look::Filled:
        // Danger fills flat. Otherwise a brand gradient runs from the top-left to the bottom-right
        // corner.
        if (_danger) {
            p.fillPath(shape, AppColors::danger);
        } else {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, AppColors::brandLight);
            g.setColorAt(1, AppColors::brand);
            p.fillPath(shape, g);
        }
        break;
    case Look::Inverted:
        p.fillPath(shape, Qt::white);
        break;
    case Look::Outlined: {
        QPainterPath inner;
        // The outline is inset by half of the 1.5 pen so the stroke stays inside the rect. The
        // radius shrinks by the same amount so the corners stay concentric.
        inner.addRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), kRadius - 0.75, kRadius - 0.75);
        p.setPen(QPen(AppColors::withOpacity(accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
        break;
    }
    }
    // Hover and press feedback as a thin wash over the fill.
    if (acceptsPresses() && (_hovered || isDown())) {
        // Filled looks get a white wash and the others get their accent: 16% while down, 8% on
        // hover.
        const QColor wash = look() == Look::Filled ? QColor(255, 255, 255) : accent();
        p.fillPath(shape, AppColors::withOpacity(wash, isDown() ? 0.16 : 0.08));
    }
}

void AppButton::_paintContent(QPainter &p, const QRectF &r)
{
    const QColor fg = foreground();
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const bool hasIcon = !_iconName.isEmpty();
    const qreal total = textWidth + (hasIcon ? kIconSize + kIconGap : 0);
    // The icon and label are centred as one block whose width is capped at r.width() − 24. A
    // 300-pixel label on a 200-pixel button starts at x = 100 − 88 = 12.
    qreal x = r.center().x() - qMin(total, r.width() - 24) / 2;
    if (hasIcon) {
        AppIcon::paint(&p, QRectF(x, r.center().y() - kIconSize / 2.0, kIconSize, kIconSize), _iconName, fg);
        x += kIconSize + kIconGap;
    }
    p.setPen(fg);
    p.setFont(font());
    // The label is elided to keep 12 pixels clear at the right.
    const QString shown = fm.elidedText(text(), Qt::ElideRight, int(r.right() - 12 - x));
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Without an action the button is shown faded so it reads as unavailable; busy keeps full colour.
    p.setOpacity(!hasAction() && !_loading ? 0.5 : 1.0);
    _paintBackground(p, r);

    // Outside a fade, t is 0 or 1 according to _loading.
    const qreal t = _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : (_loading ? 1.0 : 0.0);
    const qreal base = p.opacity();
    // During a fade both layers are painted at complementary opacities, each times base, so the
    // dimming of a button with no action still applies.
    if (t < 1) {
        p.setOpacity(base * (1 - t));
        _paintContent(p, r);
    }
    if (t > 0) {
        p.setOpacity(base * t);
        const QRectF s(r.center().x() - kSpinner / 2.0, r.center().y() - kSpinner / 2.0, kSpinner, kSpinner);
        // The spinner is a 20-pixel square at the centre, turned by _turn's phase, in the
        // foreground colour.
        paintSpinner(&p, s, _turn->currentValue().toReal(), foreground(), 2.5);
    }
    // Opacity goes back to 1 because the layers above may have left it partial.
    if (_keyboardFocus && acceptsPresses()) {
        p.setOpacity(1);
        p.setPen(QPen(AppColors::withOpacity(look() == Look::Filled ? QColor(Qt::white) : accent(), 0.7), 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The ring is inset by 3 with its radius reduced by 3 so it follows the corner curve.
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
}

#include "features/auth/presentation/digit_box.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
// Room around the 46 × 58 box for its growth and the focus glow.
constexpr int kMargin = 6;
} // namespace

DigitBox::DigitBox(int index, QWidget *parent) : QLineEdit(parent), _index(index), _grow(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("digitBox%1").arg(index));
    setFixedSize(boxWidth + 2 * kMargin, boxHeight + 2 * kMargin);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(AppFonts::font(AppFonts::spaceGrotesk, 24, 700));
    setAccessibleName(QStringLiteral("Digit %1").arg(index + 1));

    _grow->setDuration(140);
    _grow->setEasingCurve(QEasingCurve::OutCubic);
    _grow->setStartValue(1.0);
    _grow->setEndValue(1.0);
    connect(_grow, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // The filter runs on user edits only; the screen's own setText calls are already clean.
    connect(this, &QLineEdit::textEdited, this, &DigitBox::_onEdited);
    connect(this, &QLineEdit::textChanged, this, [this] {
        // Remember every clean text, the screen's own setText calls included, so that an edit the
        // filter reduces to nothing new can be undone without a word.
        if (filtered(text()) == text())
            _accepted = text();
        _updateGrowth();
    });
}

QString DigitBox::filtered(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits.left(6);
}

void DigitBox::_onEdited(const QString &text)
{
    const QString clean = filtered(text);
    if (clean == _accepted) {
        // Only letters or signs were typed or pasted: put the box back as it was and say nothing,
        // so the focus stays and an error outline is not cleared.
        if (clean != text) {
            setText(clean);
            setCursorPosition(int(clean.size()));
        }
        return;
    }
    if (clean != text) {
        const int cursor = qMin(cursorPosition(), int(clean.size()));
        setText(clean);
        setCursorPosition(cursor);
    }
    emit digitEdited(_index, clean);
}

void DigitBox::setError(bool error)
{
    if (_error == error)
        return;
    _error = error;
    update();
}

qreal DigitBox::scale() const
{
    return _grow->state() == QAbstractAnimation::Running ? _grow->currentValue().toReal() : (_filled ? 1.08 : 1.0);
}

void DigitBox::_updateGrowth()
{
    const bool filled = !text().isEmpty();
    if (filled == _filled)
        return;
    const qreal from = scale();
    _filled = filled;
    _grow->stop();
    _grow->setStartValue(from);
    _grow->setEndValue(filled ? 1.08 : 1.0);
    _grow->start();
}

void DigitBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace)
        emit backspacePressed(_index);
    QLineEdit::keyPressEvent(e);
}

void DigitBox::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Typing replaces nothing by accident: the caret sits after the digit.
    setCursorPosition(int(text().size()));
    update();
}

void DigitBox::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    update();
}

void DigitBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = scale();
    const QPointF c = QRectF(rect()).center();
    const QRectF box(c.x() - boxWidth * s / 2, c.y() - boxHeight * s / 2, boxWidth * s, boxHeight * s);
    const bool focused = hasFocus();

    if (focused && !_error) {
        // Soft brand glow under the focused box.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(AppColors::brand, 0.06));
            p.drawRoundedRect(box.adjusted(-i * 1.5, -i * 1.5 + 2, i * 1.5, i * 1.5 + 2), 14 + i, 14 + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 14, 14);
    if (_error || focused) {
        p.setPen(QPen(_error ? AppColors::danger : AppColors::brand, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    }
    if (focused) {
        // The brand outline alone hardly shows against the brand gradient around the box: a white
        // ring outside it says which box takes the next digit.
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 16, 16);
    }

    p.setPen(AppColors::text);
    QFont f = font();
    f.setPixelSize(qRound(24 * s));
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, text());

    if (focused && text().isEmpty()) {
        // A caret, since the field's own drawing is replaced.
        p.setPen(QPen(AppColors::brand, 2));
        p.drawLine(QPointF(c.x(), c.y() - 11), QPointF(c.x(), c.y() + 11));
    }
}

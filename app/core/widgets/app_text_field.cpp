/*
 * Wraps a QLineEdit or a QPlainTextEdit, chosen once in the constructor, inside a self-painted
 * rounded box whose label slides between the text line and the top edge. Text changes and focus
 * changes (seen through an event filter on the editor) both run _updateFloat, which decides
 * whether the label floats and animates _t towards that target. paintEvent reads _t to blend the
 * label's position, size and colour. Any edit clears the error mark, and the widget's height is
 * fixed from the line count.
 */
#include "core/widgets/app_text_field.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVariantAnimation>

namespace {
constexpr int kPadX = 16;
constexpr int kTextTop = 26;     // editor top once the label floats above it
constexpr int kSingleHeight = 60;
constexpr qreal kRadius = 12;

QFont restingFont() { return AppFonts::font(AppFonts::inter, 14, 400); }
QFont floatingFont() { return AppFonts::font(AppFonts::inter, 12, 600); }
QFont inputFont() { return AppFonts::font(AppFonts::inter, 15, 400); }

// Only hints for an input method; Text, Unspecified and Multiline leave input unrestricted.
Qt::InputMethodHints hintsFor(AppTextField::KeyboardType type)
{
    using K = AppTextField::KeyboardType;
    switch (type) {
    case K::Number: return Qt::ImhDigitsOnly;
    case K::Decimal: return Qt::ImhFormattedNumbersOnly;
    case K::Email: return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case K::Phone: return Qt::ImhDialableCharactersOnly;
    default: return Qt::ImhNone;
    }
}
} // namespace

AppTextField::AppTextField(const QString &label, QWidget *parent) : AppTextField(label, Options{}, parent) {}

// A maxLines below 1 is raised to 1.
AppTextField::AppTextField(const QString &label, const Options &options, QWidget *parent)
    : QWidget(parent), _label(label), _hint(options.hint), _maxLines(qMax(1, options.maxLines)),
      _float(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    // An explicit type other than Multiline keeps a single line even when maxLines is above one;
    // only Unspecified lets maxLines decide.
    const bool multi = options.keyboardType == KeyboardType::Multiline
        || (options.keyboardType == KeyboardType::Unspecified && _maxLines > 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, AppColors::text);
    pal.setColor(QPalette::PlaceholderText, AppColors::muted);
    if (multi) {
        _multi = new QPlainTextEdit(this);
        _multi->setFrameShape(QFrame::NoFrame);
        // Tab moves focus instead of inserting a tab character, matching the single-line field.
        _multi->setTabChangesFocus(true);
        _multi->document()->setDocumentMargin(0);
        _multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        _multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            // Any edit, including one made through setText, clears the error mark before listeners
            // hear of the new text.
            setError(false);
            _updateFloat();
            emit textChanged(_multi->toPlainText());
        });
    } else {
        _line = new QLineEdit(this);
        _line->setFrame(false);
        _line->setTextMargins(0, 0, 0, 0);
        connect(_line, &QLineEdit::textChanged, this, [this](const QString &t) {
            setError(false);
            _updateFloat();
            emit textChanged(t);
        });
        // Only the single-line editor forwards Enter as submitted; a multi-line field keeps Enter
        // for new lines.
        connect(_line, &QLineEdit::returnPressed, this, &AppTextField::submitted);
    }
    QWidget *ed = editor();
    ed->setObjectName(QStringLiteral("editor"));
    ed->setFont(inputFont());
    ed->setPalette(pal);
    ed->setAutoFillBackground(false);
    // The field paints its own box; the editor must not paint a panel over the resting label.
    ed->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    ed->setInputMethodHints(hintsFor(options.keyboardType));
    ed->installEventFilter(this);
    // Focus given to the field passes to the editor, whose focus changes the event filter watches.
    setFocusProxy(ed);

    _float->setDuration(150);
    _float->setEasingCurve(QEasingCurve::OutCubic);
    _float->setStartValue(0.0);
    _float->setEndValue(1.0);
    connect(_float, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _t = v.toReal();
        update();
    });
    // The height is fixed, so a layout never stretches the box vertically.
    setFixedHeight(_heightFor());
}

QString AppTextField::text() const { return _line ? _line->text() : _multi->toPlainText(); }

void AppTextField::setText(const QString &text)
{
    if (_line)
        _line->setText(text);
    else
        _multi->setPlainText(text);
    _updateFloat();
}

void AppTextField::setError(bool error)
{
    // A repeated call with the same state skips the repaint.
    if (error == _error)
        return;
    _error = error;
    update();
}

QWidget *AppTextField::editor() const { return _line ? static_cast<QWidget *>(_line) : _multi; }

bool AppTextField::isLabelFloating() const { return _focused || !text().isEmpty(); }

int AppTextField::_heightFor() const
{
    if (!_multi)
        return kSingleHeight;
    const int lineHeight = QFontMetrics(inputFont()).lineSpacing();
    // E.g. with a 20-pixel line spacing and maxLines 4: 26 + 4 × 20 + 14 = 120 pixels.
    return kTextTop + _maxLines * lineHeight + 14;
}

QSize AppTextField::sizeHint() const { return {280, _heightFor()}; }
QSize AppTextField::minimumSizeHint() const { return {120, _heightFor()}; }

void AppTextField::resizeEvent(QResizeEvent *)
{
    if (_line) {
        const int h = QFontMetrics(inputFont()).height() + 4;
        // QLineEdit keeps 2 pixels before its text; shifted so text and label line up.
        _line->setGeometry(kPadX - 2, kTextTop, width() - 2 * kPadX + 2, h);
    } else {
        // Only 6 pixels are left on the right so the scroll bar sits near the border, and 10 below
        // the text.
        _multi->setGeometry(kPadX, kTextTop, width() - kPadX - 6, height() - kTextTop - 10);
    }
}

void AppTextField::_updateFloat()
{
    // Placeholder text only once the label has moved out of its way.
    const QString hint = _focused ? _hint : QString();
    if (_line)
        _line->setPlaceholderText(hint);
    else
        _multi->setPlaceholderText(hint);

    const qreal target = isLabelFloating() ? 1.0 : 0.0;
    // Same target as before: a running animation is left to finish.
    if (target == _target)
        return;
    _target = target;
    _float->stop();
    // A hidden field jumps straight to the end state, so a form shown with text already set does
    // not animate its labels on first paint.
    if (!isVisible()) {
        _t = target;
        update();
        return;
    }
    // Starting from the current _t lets a reversal, such as focus lost halfway up, turn back
    // smoothly instead of jumping.
    _float->setStartValue(_t);
    _float->setEndValue(target);
    _float->start();
}

bool AppTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            _focused = event->type() == QEvent::FocusIn;
            _updateFloat();
            update();
        }
    }
    // Events are never swallowed; the editor still handles its own focus changes.
    return QWidget::eventFilter(watched, event);
}

// True when any slot is connected to submitted, whether or not that slot acts on it.
bool AppTextField::handlesEnter() const { return isSignalConnected(QMetaMethod::fromSignal(&AppTextField::submitted)); }

// Clicks on the padding or the label also put the keyboard in the editor.
void AppTextField::mousePressEvent(QMouseEvent *) { editor()->setFocus(Qt::MouseFocusReason); }

void AppTextField::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

void AppTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // Border by state: 2 when focused or in error, 1.5 normally, 1 when disabled; the half-width
    // inset keeps the whole stroke inside the widget.
    const qreal borderWidth = _focused || _error ? 2.0 : (enabled ? 1.5 : 1.0);
    const QColor borderColor = _error ? AppColors::danger : _focused ? AppColors::brand : AppColors::line;
    const qreal inset = borderWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(borderColor, borderWidth));
    p.setBrush(enabled ? AppColors::surface : AppColors::background);
    p.drawRoundedRect(box, kRadius, kRadius);

    // The label slides from the text line up to the top edge and shrinks as it goes.
    const qreal t = _t;
    const QFont rest = restingFont();
    const QFont top = floatingFont();
    // Resting spot: centred in the single-line box, or centred on the first text line of a
    // multi-line one.
    const qreal restY = _multi ? kTextTop + (QFontMetrics(inputFont()).lineSpacing() - QFontMetrics(rest).height()) / 2.0
                               : (height() - QFontMetrics(rest).height()) / 2.0;
    const qreal topY = 9;
    // The weight switches to the floating font halfway, while the pixel size moves from 14 to 12;
    // at t = 0.5 the size is 13.
    QFont f = t < 0.5 ? rest : top;
    f.setPixelSize(qRound(14 + (12 - 14) * t));
    const QColor restColor = _error ? AppColors::danger : AppColors::muted;
    const QColor topColor = _error ? AppColors::danger : enabled ? AppColors::brand : AppColors::muted;
    QColor c;
    // Each colour channel is blended linearly from the resting colour to the floating one; in
    // error both are danger, so it stays danger.
    c.setRgbF(restColor.redF() + (topColor.redF() - restColor.redF()) * t,
              restColor.greenF() + (topColor.greenF() - restColor.greenF()) * t,
              restColor.blueF() + (topColor.blueF() - restColor.blueF()) * t);
    p.setFont(f);
    p.setPen(c);
    const qreal y = restY + (topY - restY) * t;
    const QFontMetrics fm(f);
    // A long label is cut with an ellipsis at the box's inner width.
    p.drawText(QRectF(kPadX, y, width() - 2 * kPadX, fm.height()), Qt::AlignLeft | Qt::AlignTop,
               fm.elidedText(_label, Qt::ElideRight, width() - 2 * kPadX));
}

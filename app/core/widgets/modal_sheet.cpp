/*
 * Implements a modal sheet that covers its window, dims it and slides up from the bottom a panel
 * that holds the caller's form. The sheet is a child of the window and filters the window's
 * resizes so it stays full-size, and the content's layout requests so it places the panel again.
 * _appear drives both the slide and the dimming through _shown, while _place works out the panel's
 * geometry from the height the content wants. dismiss answers the result, gives focus back to the
 * widget that had it before the sheet opened and deletes the sheet later; the destructor also
 * answers the result.
 */
#include "core/widgets/modal_sheet.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/sheet_keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr qreal kPanelRadius = 24;
constexpr int kHandleArea = 24;

bool isEnter(const QKeyEvent *e)
{
    // Only the keypad flag may be set, so Shift+Enter and Ctrl+Enter do not count as submit.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier);
}

// The button Enter stands for: the form's filled primary action, not an outlined secondary one.
AppButton *primaryButton(QWidget *content)
{
    // The first button in findChildren order that is visible, has an action and is not outlined
    // wins; when none matches, the function returns nullptr and the key does nothing.
    for (AppButton *button : content->findChildren<AppButton *>())
        if (button->isVisible() && button->hasAction() && button->look() != AppButton::Look::Outlined)
            return button;
    return nullptr;
}

QCoro::Task<> waitClosed(PendingResult<bool> result)
{
    auto waiting = result.wait();
    co_await std::move(waiting);
}
} // namespace

ModalSheet::ModalSheet(QWidget *window, QWidget *content, Options options)
    : QWidget(window), _content(content), _panel(new QWidget(this)), _scroll(new QScrollArea), _options(options),
      _appear(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("modalSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    _result.closeWhenDestroyed(this);
    // Recorded before the sheet takes focus below, so dismiss can give focus back.
    _returnFocus = QApplication::focusWidget();

    _panel->setObjectName(QStringLiteral("sheetPanel"));
    _scroll->setObjectName(QStringLiteral("sheetScroll"));
    _scroll->setFocusPolicy(Qt::NoFocus); // the fields take the focus, not the frame around them
    _scroll->setWidget(content);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content stay unfilled so the panel colour painted by the sheet shows
    // through.
    _scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // Content that grows or shrinks (a tax list arriving, a calendar opening) places the panel again.
    content->installEventFilter(this);
    auto *col = new QVBoxLayout(_panel);
    // The top margin reserves kHandleArea for the drawn handle and the drag zone.
    col->setContentsMargins(0, kHandleArea, 0, 0);
    col->addWidget(_scroll);

    _appear->setDuration(220);
    _appear->setEasingCurve(QEasingCurve::OutCubic);
    _appear->setStartValue(0.0);
    _appear->setEndValue(1.0);
    connect(_appear, &QVariantAnimation::valueChanged, this, [this] {
        _place();
        update();
    });

    // The sheet covers the whole window, so clicks outside the panel reach mousePressEvent and
    // dismiss it.
    setGeometry(window->rect());
    _place();
    // The guard's callback goes through dismiss, so the result and focus are handled as for any
    // other close.
    new SheetKeyboardGuard(this, this, [this] { dismiss(); });
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // Some sheets add their controls, or focus one of their own choosing, only once the sheet exists.
    // Controls added to a shown sheet are shown a turn later, so the first field is picked the turn
    // after that.
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
            QWidget *focused = QApplication::focusWidget();
            // Skipped when the sheet was dismissed in the meantime or when the content has already
            // focused one of its own widgets.
            if (!_done && (!focused || !_content->isAncestorOf(focused)))
                _focusFirstField();
        });
    });
    _appear->start();
}

ModalSheet::~ModalSheet()
{
    // Answers the result even when the sheet is destroyed without going through dismiss.
    _result.answer(true);
}

void ModalSheet::dismiss()
{
    // A second call, such as a tap and a drag release close together, does nothing.
    if (_done)
        return;
    _done = true;
    _result.answer(true);
    hide();
    if (_returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::OtherFocusReason);
    // The sheet is deleted later rather than at once, because dismiss can run inside this sheet's
    // own event handlers.
    deleteLater();
}

QCoro::Task<> ModalSheet::untilClosed() const { return waitClosed(_result); }

ModalSheet *ModalSheet::of(QWidget *widget)
{
    // The walk starts at widget itself, so passing the sheet returns the sheet.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *sheet = qobject_cast<ModalSheet *>(w))
            return sheet;
    return nullptr;
}

qreal ModalSheet::_shown() const
{
    // Once the animation is not running, the sheet counts as fully shown.
    return _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
}

void ModalSheet::_place()
{
    const int w = qMin(width(), _options.maxWidth);
    // With maxWidth 640 in a 1000 × 800 window and content that wants 500 px: w = 640, wanted =
    // 524, h = min(720, 524) = 524, x = 180 and, fully shown, y = 276.
    const int wanted = kHandleArea + (_content->hasHeightForWidth() ? _content->heightForWidth(w)
                                                                   : _content->sizeHint().height());
    const int h = qMin(int(height() * 0.9), wanted);
    // Halfway through the animation only the top half of the panel is above the bottom edge: in
    // the example, y = 800 − 262 = 538.
    const int y = height() - int(h * _shown());
    _panel->setGeometry((width() - w) / 2, y, w, h);
}

void ModalSheet::resizeEvent(QResizeEvent *) { _place(); }

void ModalSheet::_focusFirstField()
{
    QWidget *firstControl = nullptr;
    QWidget *firstField = nullptr;
    int guard = 0;
    // Walks the focus chain from the content and stops when the chain comes back to the content or
    // after 10000 steps.
    for (QWidget *w = _content->nextInFocusChain(); w && w != _content && guard < 10000; w = w->nextInFocusChain(), ++guard) {
        // Skips widgets outside the content, hidden ones, disabled ones and any that Tab cannot
        // reach.
        if (!_content->isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        firstControl = firstControl ? firstControl : w;
        // A widget that accepts input-method text counts as a field and wins over the first plain
        // control.
        if (w->testAttribute(Qt::WA_InputMethodEnabled)) {
            firstField = w;
            break;
        }
    }
    QWidget *target = firstField ? firstField : firstControl;
    // With nothing focusable, focus goes to the sheet itself so its key handling still works.
    if (target)
        target->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// Enter that no control inside took (a line edit lets it through) submits the form; so does Ctrl+S,
// which is the desktop's word for it.
void ModalSheet::keyPressEvent(QKeyEvent *e)
{
    // Save is checked before anything else, so a text field that handles Enter itself does not
    // block it; the press is accepted either way and does not reach the page below.
    if (!_done && QKeySequence(e->keyCombination()) == AppKeys::save()) {
        if (AppButton *button = primaryButton(_content); button && button->acceptsPresses())
            button->click();
        e->accept();
        return;
    }
    if (!isEnter(e) || _done) {
        QWidget::keyPressEvent(e);
        return;
    }
    // A text field on the path from the focused widget up to the sheet that handles Enter itself
    // stops the submit.
    for (QWidget *w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (auto *field = qobject_cast<AppTextField *>(w); field && field->handlesEnter()) {
            e->accept();
            return;
        }
    if (AppButton *button = primaryButton(_content); button && button->acceptsPresses())
        button->click();
    e->accept();
}

void ModalSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dimming grows with the slide, up to alpha 110 of 255.
    p.fillRect(rect(), QColor(14, 18, 36, int(110 * _shown())));
    const QRectF panel = QRectF(_panel->geometry());
    QPainterPath shape;
    // The shape extends one radius below the panel, so only the top corners look rounded; when the
    // sheet is fully shown, the lower corners fall below the window's bottom edge.
    shape.addRoundedRect(panel.adjusted(0, 0, 0, kPanelRadius), kPanelRadius, kPanelRadius);
    p.fillPath(shape, _options.color);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::sheetHandle);
    // A 40 × 4 handle, centred, 10 px below the panel's top.
    p.drawRoundedRect(QRectF(panel.center().x() - 20, panel.top() + 10, 40, 4), 2, 2);
}

void ModalSheet::mousePressEvent(QMouseEvent *e)
{
    const QPoint at = e->position().toPoint();
    // A press outside the panel dismisses the sheet; a press in the handle strip records where a
    // drag began, in global coordinates.
    if (!_panel->geometry().contains(at))
        dismiss();
    else if (at.y() < _panel->geometry().top() + kHandleArea)
        _dragStart = e->globalPosition().y();
}

void ModalSheet::mouseReleaseEvent(QMouseEvent *e)
{
    // A release more than 60 px below the press point closes the sheet; every release clears the
    // drag.
    if (_dragStart >= 0 && e->globalPosition().y() - _dragStart > 60)
        dismiss();
    _dragStart = -1;
}

bool ModalSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (watched == _content && event->type() == QEvent::LayoutRequest)
        _place();
    // The event is passed on, so the window and the content still handle their own resizes and
    // layouts.
    return QWidget::eventFilter(watched, event);
}

/*
 * Lays a transparent overlay over the whole window and holds a panel that is centered, capped at
 * the maximum width and pinned to the bottom. One animation raises the panel and fades in the
 * backdrop from 0 to 1 over 220 ms, re-placing and repainting at each step. Event filters on the
 * window and the panel keep the overlay sized to the window and the panel sized to its content.
 * `_done` makes `closed` fire once, however the sheet ends.
 */
#include "features/documents/presentation/modal_sheet.h"

#include "core/constants/app_colors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr qreal kRadius = 24;
}

ModalSheet::ModalSheet(QWidget *window, QWidget *content, int maxWidth)
    : QWidget(window), _panel(new QWidget(this)), _content(content), _maxWidth(maxWidth), _appear(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("modalSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    _panel->setObjectName(QStringLiteral("sheetPanel"));
    _panel->installEventFilter(this); // a panel that grows (a calendar opening) is placed again
    auto *col = new QVBoxLayout(_panel);
    // The top margin leaves room for the handle bar painted near the panel's top.
    col->setContentsMargins(0, 22, 0, 0);
    col->addWidget(content);

    _appear->setDuration(220);
    _appear->setEasingCurve(QEasingCurve::OutCubic);
    _appear->setStartValue(0.0);
    _appear->setEndValue(1.0);
    connect(_appear, &QVariantAnimation::valueChanged, this, [this] {
        _place();
        update();
    });
    setGeometry(window->rect());
    _place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    _appear->start();
}

ModalSheet::~ModalSheet()
{
    if (!_done) {
        // Destruction without dismiss still reports closing; after dismiss, the flag stops the
        // deferred delete from emitting again.
        _done = true;
        emit closed();
    }
}

void ModalSheet::dismiss()
{
    if (_done)
        return;
    _done = true;
    hide();
    deleteLater();
    emit closed();
}

void ModalSheet::_place()
{
    const int w = qMin(width(), _maxWidth);
    // At least 40 pixels of backdrop stay above the panel. In a 600-high window with a 300 hint, h
    // is 312, so the top moves from 600 to 288 and sits at 444 halfway.
    const int h = qMin(height() - 40, _panel->layout()->sizeHint().height() + 12);
    const qreal t = _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
    _panel->setGeometry((width() - w) / 2, height() - int(h * t), w, h);
}

void ModalSheet::resizeEvent(QResizeEvent *) { _place(); }

void ModalSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
    p.fillRect(rect(), QColor(14, 18, 36, int(110 * t)));
    const QRectF panel = QRectF(_panel->geometry());
    QPainterPath shape;
    // Stretched kRadius past the bottom edge, the shape shows only its top corners rounded.
    shape.addRoundedRect(panel.adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    p.fillPath(shape, AppColors::surface);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::sheetHandle);
    p.drawRoundedRect(QRectF(panel.center().x() - 20, panel.top() + 10, 40, 4), 2, 2);
}

void ModalSheet::mousePressEvent(QMouseEvent *e)
{
    // Presses on the panel that its children leave unhandled reach here too, hence the hit test.
    if (!_panel->geometry().contains(e->position().toPoint()))
        dismiss();
}

void ModalSheet::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool ModalSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    else if (event->type() == QEvent::LayoutRequest)
        _place();
    return QWidget::eventFilter(watched, event);
}

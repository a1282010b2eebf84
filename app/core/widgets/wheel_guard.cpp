#include "core/widgets/wheel_guard.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class Guard : public QObject {
public:
    using QObject::QObject;

    // Combo and spin boxes take the focus from the wheel by default (Qt::WheelFocus), and a real
    // wheel event gives it before any filter sees the event: the box would be focused by the
    // scroll itself and change its value. They take the focus by click and Tab only.
    static void keepWheelFocusOff(QWidget *w)
    {
        if ((qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            keepWheelFocusOff(static_cast<QWidget *>(watched));
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || control->hasFocus() || !(qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractSpinBox *>(control)))
            return false;
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->view() && combo->view()->isVisible())
            return false; // an open list scrolls itself
        // The nearest scrolling page takes the wheel; without one the wheel does nothing here.
        for (QWidget *w = control->parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                break;
            }
        return true;
    }
};

} // namespace

void WheelGuard::install(QApplication *app)
{
    static QObject *guard = nullptr;
    if (guard)
        return;
    guard = new Guard(app);
    app->installEventFilter(guard);
    for (QWidget *w : QApplication::allWidgets())
        Guard::keepWheelFocusOff(w);
}

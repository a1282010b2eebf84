#pragma once

// Whether a keyboard user can see where the focus is: the Tab stops of a window in Tab order, and
// for each whether the window looks different with the focus on it than with the focus nowhere.

#include <QApplication>
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testsupport {

// The widgets Tab reaches in `window`, in order, each once.
inline QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *w = window;
    for (int guard = 0; guard < 5000; ++guard) {
        w = w->nextInFocusChain();
        if (w == window)
            break;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window)
            stops.append(w);
    }
    return stops;
}

// The stops of `window` that show nothing when they get the focus, by object name (or class name).
inline QStringList stopsWithoutVisibleFocus(QWidget *window, int settleMs = 260)
{
    QStringList unseen;
    for (QWidget *stop : tabStops(window)) {
        // Brought into view first, as Tab does in a scrolling page.
        for (QWidget *p = stop->parentWidget(); p; p = p->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(p))
                scroll->ensureWidgetVisible(stop);
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        QTest::qWait(settleMs);
        const QRect area = QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).adjusted(-6, -6, 6, 6) & window->rect();
        const QImage without = window->grab(area).toImage();
        stop->setFocus(Qt::TabFocusReason);
        QTest::qWait(settleMs);
        const QImage with = window->grab(area).toImage();
        if (area.isEmpty() || with == without)
            unseen << (stop->objectName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className()) : stop->objectName());
    }
    if (QWidget *f = QApplication::focusWidget())
        f->clearFocus();
    return unseen;
}

} // namespace testsupport

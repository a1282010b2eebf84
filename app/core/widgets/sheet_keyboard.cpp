/*
 * Keeps the keyboard inside an open sheet. An application-wide filter sees every key press and
 * shortcut override: back keys close the sheet, page shortcuts are swallowed, and Tab is replaced
 * by a cycle over the sheet's focusable widgets. A focus-change hook sends focus back to the home
 * widget when it lands elsewhere in the same window, unless on an overlay stacked above the sheet.
 * The guard is the sheet's child and goes with it.
 */
#include "core/widgets/sheet_keyboard.h"

#include "core/widgets/app_keys.h"
#include "core/widgets/back_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

SheetKeyboardGuard::SheetKeyboardGuard(QWidget *sheet, QWidget *home, std::function<void()> close)
    : QObject(sheet), _sheet(sheet), _home(home), _close(std::move(close))
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _keepFocus(now); });
}

bool SheetKeyboardGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // Keys are ignored while the sheet is hidden or when they target a widget outside it.
    if (!_sheet->isVisible() || !_inside(qobject_cast<QWidget *>(watched)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (BackKeys::closesOverlay(key, watched)) {
        // Claimed as a key press, so no shortcut fires; the press itself closes the sheet.
        key->accept();
        // The override is claimed but does not close; the close runs only on the KeyPress that
        // follows, so it happens once.
        if (type == QEvent::KeyPress)
            _close();
        return true;
    }
    if (type == QEvent::ShortcutOverride && AppKeys::isPageKey(key)) {
        // The page beneath keeps still: its Ctrl+S, Ctrl+N... come to the sheet as key presses.
        key->accept();
        return true;
    }
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Ctrl+Tab and Alt+Tab pass through; Shift+Tab and Backtab cycle backward.
    if (type == QEvent::KeyPress && tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        _cycle(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

bool SheetKeyboardGuard::_inside(const QWidget *w) const { return w && (w == _sheet || _sheet->isAncestorOf(w)); }

bool SheetKeyboardGuard::_aboveSheet(const QWidget *w) const
{
    // The overlay that holds `w` among the window's children, and whether it is stacked over ours.
    const QWidget *host = _sheet->parentWidget();
    // This climbs to the ancestor that is a direct child of the sheet's parent.
    while (w && w->parentWidget() != host)
        w = w->parentWidget();
    if (!w || !host)
        return false;
    const QObjectList &stack = host->children();
    // Later children of a widget are stacked above earlier ones, and raise moves a widget to the
    // end of that list.
    return stack.indexOf(const_cast<QWidget *>(w)) > stack.indexOf(_sheet);
}

void SheetKeyboardGuard::_keepFocus(QWidget *now)
{
    if (now && _sheet->isVisible() && now->window() == _sheet->window() && !_inside(now) && !_aboveSheet(now) && _home)
        _home->setFocus(Qt::OtherFocusReason);
}

void SheetKeyboardGuard::_cycle(bool forward)
{
    QList<QWidget *> stops;
    QWidget *w = _sheet->nextInFocusChain();
    // The 10000-step cap ends the walk even if the focus chain never comes back to the sheet.
    for (int guard = 0; w && w != _sheet && guard < 10000; ++guard, w = w->nextInFocusChain())
        if (_inside(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    if (stops.isEmpty())
        return;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype n = stops.size();
    // With 4 stops, forward from stop 3 wraps to 0 and backward from 0 goes to 3. With no focused
    // stop, forward picks the first and backward the last.
    const qsizetype next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    QWidget *target = stops.at(next);
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Every scroll area between the target and the sheet scrolls to show it.
    for (QWidget *p = target->parentWidget(); p && p != _sheet; p = p->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(p))
            scroll->ensureWidgetVisible(target);
}

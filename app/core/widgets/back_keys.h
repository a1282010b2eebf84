#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>

class QKeyEvent;
class QWidget;

// The desktop's back action: the platform's Back keys, and Alt+Left everywhere, each once. The root
// view pops the top page with them; a sheet or dialog on top closes itself first.
namespace BackKeys {

QList<QKeySequence> keys();
// A plain Backspace never counts while the receiver or the focused widget takes typed text.
bool isBack(const QKeyEvent *event, const QObject *receiver = nullptr);
// What closes a sheet or a dialog: Escape or the back action.
bool closesOverlay(const QKeyEvent *event, const QObject *receiver = nullptr);

// Lets `page` answer the back action itself while it is shown and the keyboard is on it (or on
// nothing): `onBack` runs instead of the root view's pop. A page with unsaved work asks first this
// way. Sheets and dialogs over the page still close themselves first. With `when`, only while it
// says so (Settings only while its form is open); otherwise the root view pops as usual.
void interceptFor(QWidget *page, std::function<void()> onBack, std::function<bool()> when = {});

// Escape on `page` or anything in it, or on the bare window, runs `onBack` too (a page with nothing
// to lose). A sheet or dialog over the page still takes its Escape first.
void escapeGoesBack(QWidget *page, std::function<void()> onBack);

} // namespace BackKeys

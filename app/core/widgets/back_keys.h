#pragma once

#include <QKeySequence>
#include <QList>

class QKeyEvent;

// The desktop's back action: the platform's Back keys, and Alt+Left everywhere, each once. The root
// view pops the top page with them; a sheet or dialog on top closes itself first.
namespace BackKeys {

QList<QKeySequence> keys();
bool isBack(const QKeyEvent *event);
// What closes a sheet or a dialog: Escape or the back action.
bool closesOverlay(const QKeyEvent *event);

} // namespace BackKeys

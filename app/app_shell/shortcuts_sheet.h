#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// "Keyboard shortcuts": every key the app answers to and what it does, in a sheet over the window
// (F1 or Ctrl+/ from anywhere). Completes when the sheet closes.
QCoro::Task<> showShortcutsSheet(QWidget *context);

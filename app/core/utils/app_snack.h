#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// Short notices at the bottom of the window. One at a time: a new notice replaces the one on screen
// at once, and each disappears after 3 seconds.
namespace AppSnack {

// `keepClear` names what the user needs next (the field to correct, the button that retries): the
// notice moves to the top of the window rather than cover one of them.
void error(QWidget *context, const QString &message, const QList<QWidget *> &keepClear = {});
void success(QWidget *context, const QString &message, const QList<QWidget *> &keepClear = {});

// The notice on screen in `context`'s window, or nullptr (object name "appSnack").
QWidget *current(QWidget *context);
// The message of the notice on screen, or an empty text.
QString currentMessage(QWidget *context);

inline constexpr int lifetimeMs = 3000;

} // namespace AppSnack

#pragma once

// The keys a desktop user reaches the app with, in one place: the page shortcuts themselves, the
// tooltips that name them, and the "Keyboard shortcuts" list that shows them all.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QKeyEvent;
class QShortcut;
class QWidget;

namespace AppKeys {

QKeySequence newInvoice();   // Ctrl+N
QKeySequence newQuotation(); // Ctrl+Shift+N
QKeySequence save();         // Ctrl+S
QKeySequence print();        // Ctrl+P
QKeySequence find();         // Ctrl+F
QList<QKeySequence> shortcutsList(); // F1, Ctrl+/

// "Save (Ctrl+S)": a tooltip that names the key, as the desktop shows it.
QString withKey(const QString &what, const QKeySequence &keys);

// A shortcut of `page` that runs `action` while the page is on screen in the active window. A sheet
// or dialog over the page keeps the page's keys to itself (see `isPageKey`).
QShortcut *attach(QWidget *page, const QKeySequence &keys, std::function<void()> action);

// Keys that act on the page under the keyboard: Ctrl+N, Ctrl+S, Ctrl+1... A sheet claims them
// while it has the keyboard, so a form over a page never saves, prints or leaves the page beneath.
bool isPageKey(const QKeyEvent *event);

// One row of the "Keyboard shortcuts" list: the keys as shown and what they do.
struct Entry {
    QString keys;
    QString action;
};
QList<Entry> listed();

} // namespace AppKeys

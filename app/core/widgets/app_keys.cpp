/*
 * Holds the app's fixed key sequences and the ways screens use them: tooltips that name a key,
 * page shortcuts that fire only while their page is visible, a test for the page keys a sheet must
 * claim, and the rows of the shortcuts list. Tooltips and the list format keys through the same
 * native text, so both read as the desktop shows them.
 */
#include "core/widgets/app_keys.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace AppKeys {

namespace {
// Native text can differ from the portable form, for instance in how macOS shows the Control
// modifier.
QString shown(const QKeySequence &keys) { return keys.toString(QKeySequence::NativeText); }
} // namespace

QKeySequence newInvoice() { return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_N)); }
QKeySequence newQuotation() { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_N)); }
QKeySequence save() { return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_S)); }
QKeySequence print() { return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_P)); }
QKeySequence find() { return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_F)); }

QList<QKeySequence> shortcutsList()
{
    return {QKeySequence(Qt::Key_F1), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash))};
}

// For example withKey("Save", save()) gives "Save (Ctrl+S)" on Windows or Linux.
QString withKey(const QString &what, const QKeySequence &keys) { return QStringLiteral("%1 (%2)").arg(what, shown(keys)); }

QShortcut *attach(QWidget *page, const QKeySequence &keys, std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, page);
    QObject::connect(shortcut, &QShortcut::activated, page, [page, action = std::move(action)] {
        // Checked when the shortcut fires, so a hidden page's action never runs.
        if (page->isVisible())
            action();
    });
    return shortcut;
}

bool isPageKey(const QKeyEvent *event)
{
    // KeypadModifier is dropped so Ctrl with a keypad digit counts the same as Ctrl with a top-row
    // digit.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
        const int key = event->key();
        // Ctrl+1 to Ctrl+5 are the page switches named in the list; any modifier set other than
        // Ctrl or Ctrl+Shift returns false.
        return key == Qt::Key_N || key == Qt::Key_S || key == Qt::Key_P || key == Qt::Key_F
            || (key >= Qt::Key_1 && key <= Qt::Key_5);
    }
    return mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_N;
}

QList<Entry> listed()
{
    const QList<QKeySequence> help = shortcutsList();
    return {
        {shown(newInvoice()), QStringLiteral("New invoice")},
        {shown(newQuotation()), QStringLiteral("New quotation")},
        {shown(save()), QStringLiteral("Save the form or the document being built")},
        {shown(print()), QStringLiteral("Print the document on preview")},
        {shown(find()), QStringLiteral("Search the list on screen")},
        {QStringLiteral("Delete"), QStringLiteral("Remove the selected row")},
        {QStringLiteral("Ctrl+1 … Ctrl+5"), QStringLiteral("Home, Documents, Clients, Services, Settings")},
        {QStringLiteral("Tab / Shift+Tab"), QStringLiteral("Next or previous cell of the line table")},
        {QStringLiteral("Enter"), QStringLiteral("Next row of the line table; a new row from the last")},
        {QStringLiteral("Esc / Alt+Left"), QStringLiteral("Close a sheet, or go back")},
        {QStringLiteral("%1 or %2").arg(shown(help.at(0)), shown(help.at(1))), QStringLiteral("This list")},
    };
}

} // namespace AppKeys

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps the keyboard inside a sheet that is a child of the window rather than a window of its own:
// Tab and Shift+Tab cycle through the sheet's controls, focus that lands beneath goes back to
// `home`, and Escape or the back action close the sheet before anything under it sees them (the
// root view's back shortcut would pop the page beneath), and the page's own keys (Ctrl+S, Ctrl+N...)
// never reach the page beneath. A sheet opened over this one (a picker
// over a form) keeps its own focus: only what lands under this sheet is pulled back.
class SheetKeyboardGuard : public QObject {
public:
    SheetKeyboardGuard(QWidget *sheet, QWidget *home, std::function<void()> close);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _inside(const QWidget *w) const;
    bool _aboveSheet(const QWidget *w) const;
    void _keepFocus(QWidget *now);
    void _cycle(bool forward);

    QWidget *_sheet;
    QPointer<QWidget> _home;
    std::function<void()> _close;
};

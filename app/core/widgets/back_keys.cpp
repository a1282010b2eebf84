#include "core/widgets/back_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace BackKeys {

QList<QKeySequence> keys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    const QKeySequence altLeft(Qt::ALT | Qt::Key_Left);
    if (!keys.contains(altLeft))
        keys.append(altLeft);
    return keys;
}

bool isBack(const QKeyEvent *event, const QObject *receiver)
{
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    // Some key schemes (Windows, and the headless platform) bind a plain Backspace to Back. In a text
    // field it must only delete a character: as a back key it closed a sheet mid-word.
    if (pressed == QKeySequence(Qt::Key_Backspace)) {
        const auto *target = qobject_cast<const QWidget *>(receiver);
        for (const QWidget *w : {target, static_cast<const QWidget *>(QApplication::focusWidget())})
            if (w && w->testAttribute(Qt::WA_InputMethodEnabled))
                return false;
    }
    return keys().contains(pressed);
}

bool closesOverlay(const QKeyEvent *event, const QObject *receiver)
{
    return (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) || isBack(event, receiver);
}

namespace {

using KeyTest = bool (*)(const QKeyEvent *, const QObject *);

bool isEscape(const QKeyEvent *event, const QObject *) { return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier; }

class PageBackFilter : public QObject {
public:
    PageBackFilter(QWidget *page, KeyTest matches, std::function<void()> onBack, std::function<bool()> when)
        : QObject(page), _page(page), _matches(matches), _onBack(std::move(onBack)), _when(std::move(when))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || !_page->isVisible() || !_matches(static_cast<QKeyEvent *>(event), watched))
            return false;
        // The page itself or something on it, or the bare window when nothing has the focus.
        const bool onPage = target == _page || _page->isAncestorOf(target) || target == _page->window();
        if (!onPage || (_when && !_when()))
            return false;
        // Claimed as a key press, so the root view's shortcut does not fire; the press runs the action.
        event->accept();
        if (type == QEvent::KeyPress && _onBack)
            _onBack();
        return true;
    }

private:
    QWidget *_page;
    KeyTest _matches;
    std::function<void()> _onBack;
    std::function<bool()> _when;
};

} // namespace

void interceptFor(QWidget *page, std::function<void()> onBack, std::function<bool()> when)
{
    new PageBackFilter(page, isBack, std::move(onBack), std::move(when));
}

// Like the back action, Escape also counts while nothing has the focus: a page opened with the
// mouse leaves the keyboard on the bare window.
void escapeGoesBack(QWidget *page, std::function<void()> onBack)
{
    new PageBackFilter(page, isEscape, std::move(onBack), {});
}

} // namespace BackKeys

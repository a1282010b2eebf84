#include "core/widgets/back_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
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

class PageBackFilter : public QObject {
public:
    PageBackFilter(QWidget *page, std::function<void()> onBack, std::function<bool()> when)
        : QObject(page), _page(page), _onBack(std::move(onBack)), _when(std::move(when))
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
        if (!target || !_page->isVisible() || !isBack(static_cast<QKeyEvent *>(event), watched))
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
    std::function<void()> _onBack;
    std::function<bool()> _when;
};

} // namespace

void interceptFor(QWidget *page, std::function<void()> onBack, std::function<bool()> when)
{
    new PageBackFilter(page, std::move(onBack), std::move(when));
}

void escapeGoesBack(QWidget *page, std::function<void()> onBack)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, std::move(onBack));
}

} // namespace BackKeys

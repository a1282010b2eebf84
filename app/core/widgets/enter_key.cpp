/*
 * Makes Enter and Return click a button through an event filter whose QObject parent is the
 * button, so the filter is destroyed along with it.
 */
#include "core/widgets/enter_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace EnterKey {

namespace {

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton *button) : QObject(button), _button(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _button || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Any modifier other than the keypad flag, a checkable button or an auto-repeat passes
        // through, so Ctrl+Enter or a held key never clicks.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) || _button->isCheckable() || key->isAutoRepeat())
            return false;
        if (_button->isEnabled())
            _button->click();
        // The key is consumed even on a disabled button, so it does not travel on to a parent.
        return true;
    }

private:
    QAbstractButton *_button;
};

} // namespace

void presses(QAbstractButton *button) { new EnterPresses(button); }

} // namespace EnterKey

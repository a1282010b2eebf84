#include "core/widgets/back_keys.h"

#include <QKeyEvent>

namespace BackKeys {

QList<QKeySequence> keys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    const QKeySequence altLeft(Qt::ALT | Qt::Key_Left);
    if (!keys.contains(altLeft))
        keys.append(altLeft);
    return keys;
}

bool isBack(const QKeyEvent *event)
{
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    return keys().contains(pressed);
}

bool closesOverlay(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) || isBack(event);
}

} // namespace BackKeys

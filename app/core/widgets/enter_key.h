#pragma once

class QAbstractButton;

// Enter and Return press a focused button as Space does: a card, a list row, a tab or an icon button
// opens from the keyboard the way a desktop user expects. Checkable controls (switches, chips) keep
// Enter free, so inside a sheet it still submits the form.
namespace EnterKey {

void presses(QAbstractButton *button);

} // namespace EnterKey

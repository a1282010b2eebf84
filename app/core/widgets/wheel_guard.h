#pragma once

class QApplication;

// The usual desktop guard against changing a value by accident: the mouse wheel over a closed
// combo box or a spin field that does not have the keyboard focus scrolls the page around it
// instead of changing the value. With the focus, the wheel changes the value as before.
namespace WheelGuard {
void install(QApplication *app);
}

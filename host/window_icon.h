#pragma once

#include <QIcon>

// The product logo as a window icon, drawn at the sizes desktops ask for (title bars, task
// switchers, docks), so no size is a blurry scale of another.
QIcon windowIcon();

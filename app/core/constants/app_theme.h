#pragma once

class QApplication;

// The application's one light theme: palette, default font and the few style rules that plain Qt
// widgets (scroll areas, tooltips, menus) need to match the custom-painted controls.
namespace AppTheme {
void applyLight(QApplication *app);
}

#include <QLinearGradient>
#include <QRectF>

namespace AppTheme {
// The header gradient (#1A1A9E → #3A3AE8 → #5E5FD6, top-left to bottom-right) over `r`.
inline QLinearGradient headerGradient(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x1A, 0x1A, 0x9E));
    g.setColorAt(0.5, QColor(0x3A, 0x3A, 0xE8));
    g.setColorAt(1, QColor(0x5E, 0x5F, 0xD6));
    return g;
}
} // namespace AppTheme

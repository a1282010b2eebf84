/*
 * Puts the one light theme on the whole application. It installs the wheel guard, makes the body
 * style's font the default and sets a palette built from the AppColors roles. A style sheet then
 * restyles the plain Qt scroll areas, scroll bars and tooltips.
 */
#include "core/constants/app_theme.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/wheel_guard.h"

#include <QApplication>
#include <QPalette>

namespace AppTheme {

void applyLight(QApplication *app)
{
    WheelGuard::install(app);
    // Registers the bundled families before the body font is read, so the default font resolves to
    // Inter.
    AppFonts::ensureLoaded();
    QApplication::setFont(AppTextStyles::body().font);

    QPalette p;
    p.setColor(QPalette::Window, AppColors::background);
    p.setColor(QPalette::WindowText, AppColors::text);
    p.setColor(QPalette::Base, AppColors::surface);
    // AlternateBase gets the page background, so alternating rows step between white and the
    // background colour.
    p.setColor(QPalette::AlternateBase, AppColors::background);
    p.setColor(QPalette::Text, AppColors::text);
    p.setColor(QPalette::PlaceholderText, AppColors::muted);
    p.setColor(QPalette::Button, AppColors::surface);
    p.setColor(QPalette::ButtonText, AppColors::text);
    p.setColor(QPalette::Highlight, AppColors::brand);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, AppColors::brand);
    p.setColor(QPalette::ToolTipBase, AppColors::text);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Mid, AppColors::line);
    // The disabled text roles take the muted colour, so disabled labels, fields and buttons look
    // greyed out.
    p.setColor(QPalette::Disabled, QPalette::Text, AppColors::muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, AppColors::muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, AppColors::muted);
    QApplication::setPalette(p);

    // The hex colours match AppColors::sheetHandle and AppColors::text. The scroll bars' add-line
    // and sub-line parts have zero size, so no arrow buttons are drawn.
    app->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: #D5D8E6; border-radius: 2px; min-height: 32px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
        "QToolTip { color: white; background: #0E1224; border: none; padding: 6px 8px; border-radius: 8px; }"));
}

} // namespace AppTheme

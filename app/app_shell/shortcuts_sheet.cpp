/*
 * Lists every shortcut from AppKeys::listed() in a two-column grid, with the keys on the left in a
 * bordered chip and the wrapped action on the right. showShortcutsSheet puts that list in a
 * ModalSheet over the context's top-level window and returns the sheet's untilClosed task, so a
 * caller can await the sheet's closing.
 */
#include "app_shell/shortcuts_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/modal_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QWidget *shortcutsList()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shortcutsSheet"));
    // The sheet puts the keyboard on its first control; a plain list has none but itself.
    content->setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(28, 4, 28, 28);
    col->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("Keyboard shortcuts"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().applyTo(title);
    col->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    // Only the action column stretches, so the key chips keep their natural width and long actions
    // wrap.
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const AppKeys::Entry &entry : AppKeys::listed()) {
        auto *keys = new QLabel(entry.keys);
        keys->setObjectName(QStringLiteral("shortcutKeys"));
        // The chip's colours come from AppColors at build time. darker(110) divides the line
        // colour's brightness by 1.1 so the border shows against the sheet.
        keys->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; padding: 3px 8px; }")
                                .arg(AppColors::background.name(), AppColors::line.darker(110).name()));
        AppTextStyles::body().withSize(13).withWeight(600).withColor(AppColors::ink).applyTo(keys);
        auto *action = new QLabel(entry.action);
        action->setObjectName(QStringLiteral("shortcutAction"));
        action->setWordWrap(true);
        AppTextStyles::body().withSize(14).applyTo(action);
        grid->addWidget(keys, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(action, row, 1);
        ++row;
    }
    col->addLayout(grid);
    return content;
}

} // namespace

QCoro::Task<> showShortcutsSheet(QWidget *context)
{
    // `context` must be non-null, since its window() becomes the sheet's parent. The sheet is
    // capped at 640 pixels wide.
    auto *sheet = new ModalSheet(context->window(), shortcutsList(), {.maxWidth = 640, .color = AppColors::sheet});
    return sheet->untilClosed();
}

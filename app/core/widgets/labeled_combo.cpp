/*
 * Wraps a combo box supplied by the caller in a caption and the app's field styling, and fills one
 * with GST states. The box goes into the returned widget's layout, so the caller reads the choice
 * through its own pointer. addGstStates stores each state's code as item data, so the choice is
 * read from the item data rather than from the shown text.
 */
#include "core/widgets/labeled_combo.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include "gst/gst_states.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

QWidget *labeledCombo(const QString &label, QComboBox *box, const QString &objectName)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *caption = new QLabel(label);
    AppTextStyles::muted().withSize(12).withWeight(600).applyTo(caption);
    // As the caption's buddy, the box receives focus when the caption's mnemonic, if any, is used.
    caption->setBuddy(box);
    col->addWidget(caption);
    box->setObjectName(objectName);
    box->setAccessibleName(label);
    box->setMinimumHeight(48);
    box->setMaxVisibleItems(12);
    // Sized by the form, not by its longest entry ("Dadra and Nagar Haveli and Daman and Diu"):
    // on a narrow window the form would otherwise run past the right edge.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Eight characters keep the box from collapsing now that its width no longer follows its
    // entries.
    box->setMinimumContentsLength(8);
    box->setFont(AppFonts::font(AppFonts::inter, 15));
    box->setStyleSheet(QStringLiteral(
        "QComboBox { background: white; border: 1px solid %1; border-radius: 14px; padding: 0 14px; color: %2; }"
        "QComboBox:focus { border: 2px solid %3; }"
        "QComboBox:disabled { background: %4; color: %5; }"
        "QComboBox::drop-down { border: none; width: 30px; }")
                           .arg(AppColors::lineHover.name(), AppColors::ink.name(), AppColors::brand.name(),
                                AppColors::track.name(), AppColors::muted.name()));
    col->addWidget(box);
    return w;
}

void addGstStates(QComboBox *box, const QString &noneLabel)
{
    if (!noneLabel.isEmpty())
        box->addItem(noneLabel, QString());
    for (const gst::State &s : gst::states())
        box->addItem(gst::stateLabel(s.code), s.code);
}

/*
 * Builds the account deletion sheet and the coroutine that shows it. The danger button gets an
 * action only while canDelete holds. _update checks this again whenever the typed name changes or
 * the embedded ExportPanel starts or stops. The answer travels through a shared bool: _confirm
 * sets it and closes the sheet, and showDeleteAccountSheet reads it once the modal has closed, so
 * any other way of closing leaves it false.
 */
#include "features/settings/presentation/delete_account_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/section_card.h"
#include "features/settings/presentation/export_data_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Muted, word-wrapped text; `name` becomes the label's object name.
QLabel *paragraph(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    AppTextStyles::muted().applyTo(label);
    return label;
}

QLabel *subheading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(label);
    return label;
}

} // namespace

DeleteAccountSheet::DeleteAccountSheet(QString businessName, std::shared_ptr<bool> confirmed, QWidget *parent)
    : QWidget(parent), _businessName(std::move(businessName)), _confirmed(std::move(confirmed)), _export(new ExportPanel)
{
    setObjectName(QStringLiteral("deleteAccountSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconTile(QStringLiteral("settings-delete"), AppColors::danger));
    auto *heading = new QLabel(QStringLiteral("Delete your account?"));
    heading->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().applyTo(heading);
    head->addWidget(heading, 1);
    col->addLayout(head);
    col->addWidget(paragraph(QStringLiteral("This permanently deletes your business, clients, quotations, invoices, "
                                            "and all other data. This cannot be undone."),
                             "deleteWarning"));

    col->addSpacing(6);
    col->addWidget(subheading(QStringLiteral("Take your data with you first")));
    col->addWidget(paragraph(exportContentsText(), "exportContents"));
    col->addWidget(_export);

    col->addSpacing(6);
    auto *ask = subheading(QStringLiteral("Type \u201C%1\u201D to confirm").arg(_businessName));
    ask->setObjectName(QStringLiteral("confirmNamePrompt"));
    ask->setTextFormat(Qt::PlainText); // a business name is never markup
    col->addWidget(ask);
    // The hint shows the very name that has to be typed.
    _nameField = new AppTextField(QStringLiteral("Business name"), {.hint = _businessName});
    _nameField->setObjectName(QStringLiteral("confirmNameField"));
    col->addWidget(_nameField);

    _deleteButton = new AppButton(QStringLiteral("Delete account"));
    _deleteButton->setObjectName(QStringLiteral("confirmDeleteButton"));
    _deleteButton->setDanger(true);
    // Cancel closes the sheet without touching the shared flag, so the caller receives false.
    auto *cancel = new AppButton(QStringLiteral("Cancel"), [this] {
        if (auto *sheet = ModalSheet::of(this))
            sheet->dismiss();
    });
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    cancel->setOutlined(true);
    col->addWidget(_deleteButton);
    col->addWidget(cancel);

    // The signals are connected only after every widget exists, because _update reads the name
    // field and the export panel and sets the delete button.
    connect(_nameField, &AppTextField::textChanged, this, [this] { _update(); });
    // Pressing Enter deletes only under the same condition as the button; otherwise it does
    // nothing.
    connect(_nameField, &AppTextField::submitted, this, [this] {
        if (canDelete())
            _confirm();
    });
    // Starting an export takes the action away. Finishing one gives it back, provided the typed
    // name still matches.
    connect(_export, &ExportPanel::runningChanged, this, [this] { _update(); });
    _update();
}

// Matching is case-sensitive. For a business named "Acme Traders", " Acme Traders " is accepted
// but "acme traders" is not. A business with an empty name can never be deleted here.
bool DeleteAccountSheet::canDelete() const
{
    // The name exactly as the business is called; only spaces typed around it are forgiven.
    return !_businessName.isEmpty() && _nameField->text().trimmed() == _businessName.trimmed() && !_export->isRunning();
}

void DeleteAccountSheet::_update()
{
    // Without an action the button shows faded and ignores presses.
    if (canDelete())
        _deleteButton->setOnPressed([this] { _confirm(); });
    else
        _deleteButton->setOnPressed({});
    // Repaints so the button's look follows the action just set.
    _deleteButton->update();
}

void DeleteAccountSheet::_confirm()
{
    *_confirmed = true;
    if (auto *sheet = ModalSheet::of(this))
        sheet->dismiss();
}

QCoro::Task<bool> showDeleteAccountSheet(QWidget *context, QString businessName)
{
    // The sheet and this coroutine share the flag, so it can still be read after the sheet has
    // closed.
    auto confirmed = std::make_shared<bool>(false);
    auto *sheet = new ModalSheet(context->window(), new DeleteAccountSheet(std::move(businessName), confirmed),
                                 {.maxWidth = 640, .color = AppColors::sheet});
    auto closing = sheet->untilClosed();
    co_await std::move(closing);
    // Reads true only if _confirm ran; any other close returns the initial false.
    co_return *confirmed;
}

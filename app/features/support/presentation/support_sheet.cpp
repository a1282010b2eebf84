/*
 * Builds the "Contact support" form: a heading, the title and description fields, and a Send
 * button. Send trims and checks both texts. It then hands the request to runUserAction, using the
 * repository read from the provider container that was current when the sheet was built. On
 * success the enclosing modal sheet is dismissed. showSupportSheet puts a new sheet inside a
 * ModalSheet over the context's window.
 */
#include "features/support/presentation/support_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/section_card.h"
#include "core/widgets/user_action.h"
#include "features/support/data/support_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The container is captured here, so a later submit reads providers from the container current at
// construction, not at click time.
SupportSheet::SupportSheet(QWidget *parent) : QWidget(parent), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("supportSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconTile(QStringLiteral("settings-support"), AppColors::brand));
    auto *heading = new QLabel(QStringLiteral("Contact support"));
    heading->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().applyTo(heading);
    head->addWidget(heading, 1);
    col->addLayout(head);
    auto *line = new QLabel(QStringLiteral("Tell us what you need help with and we'll email you back."));
    line->setWordWrap(true);
    AppTextStyles::muted().applyTo(line);
    col->addWidget(line);

    _title = new AppTextField(QStringLiteral("Title *"), {.hint = QStringLiteral("Short summary of the issue")});
    _title->setObjectName(QStringLiteral("titleField"));
    _description = new AppTextField(QStringLiteral("Description *"),
                                    {.hint = QStringLiteral("Describe what you need help with"), .maxLines = 5});
    _description->setObjectName(QStringLiteral("descriptionField"));
    col->addWidget(_title);
    col->addWidget(_description);
    col->addSpacing(4);

    _sendButton = new AppButton(QStringLiteral("Send"), [this] { submit(); });
    _sendButton->setObjectName(QStringLiteral("sendButton"));
    _sendButton->setIconName(QStringLiteral("doc-send"));
    col->addWidget(_sendButton);
    // When the title field emits submitted, focus moves on to the description instead of sending.
    connect(_title, &AppTextField::submitted, this, [this] { _description->editor()->setFocus(); });
}

QCoro::Task<> SupportSheet::submit()
{
    // Blanks around each text are dropped before the check and before sending, so a title of only
    // spaces counts as empty.
    const QString title = _title->text().trimmed();
    const QString description = _description->text().trimmed();
    if (title.isEmpty() || description.isEmpty()) {
        AppSnack::error(this, QStringLiteral("Title and description are required"));
        // Returns an already finished action, so nothing is sent and the typed texts stay in
        // place.
        return finishedUserAction();
    }
    return runUserAction(
        this, _sendButton,
        [repository = _container->read(supportRepositoryProvider), title, description] {
            return repository->submit(title, description);
        },
        [this] {
            // Nothing is dismissed when the sheet does not sit inside a ModalSheet.
            if (auto *sheet = ModalSheet::of(this))
                sheet->dismiss();
        });
}

QCoro::Task<> showSupportSheet(QWidget *context)
{
    auto *sheet = new ModalSheet(context->window(), new SupportSheet, {.maxWidth = 640, .color = AppColors::sheet});
    return sheet->untilClosed();
}

/*
 * Asks a yes/no question in a modal dialog from a coroutine, and opens or saves files through the
 * platform's file chooser. Function-local statics let a caller preset the next confirm answer or
 * the next file name. A preset is used once instead of showing anything, then cleared. confirm
 * builds the dialog, ties it to a PendingResult, opens it without blocking and awaits the answer.
 */
#include "core/widgets/app_dialog.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/platform/platform_services.h"
#include "core/utils/pending_result.h"
#include "core/widgets/app_button.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/section_card.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QShortcut>
#include <QVBoxLayout>


namespace {
// A one-shot preset that the next confirm uses up.
std::optional<bool> &nextAnswer()
{
    static std::optional<bool> a;
    return a;
}
// Written only when confirm answers from the preset.
QString &lastTitle()
{
    static QString t;
    return t;
}
std::optional<QString> &nextFileName()
{
    static std::optional<QString> n;
    return n;
}

QDialog *buildConfirm(QWidget *parent, const AppDialog::Confirm &o)
{
    auto *d = new QDialog(parent);
    d->setObjectName(QStringLiteral("confirmDialog"));
    d->setWindowTitle(o.title);
    d->setModal(true);
    QPalette pal = d->palette();
    pal.setColor(QPalette::Window, AppColors::surface);
    d->setPalette(pal);
    d->setAutoFillBackground(true);

    auto *title = new QLabel(o.title, d);
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(title);
    auto *message = new QLabel(o.message, d);
    AppTextStyles::body().applyTo(message);
    message->setWordWrap(true);

    // Cancel rejects and confirm accepts. Both end in QDialog::finished.
    auto *cancel = new AppButton(o.cancelLabel, [d] { d->reject(); }, d);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOutlined(true);
    auto *ok = new AppButton(o.confirmLabel, [d] { d->accept(); }, d);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setDanger(o.danger);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto *col = new QVBoxLayout(d);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    // The icon tile appears only when an icon is named, tinted for danger or brand.
    if (!o.icon.isEmpty())
        col->addWidget(new IconTile(o.icon, o.danger ? AppColors::danger : AppColors::brand, d), 0, Qt::AlignLeft);
    col->addWidget(title);
    col->addWidget(message);
    col->addSpacing(8);
    col->addLayout(buttons);
    d->setMinimumWidth(380);
    // The desktop's back action answers "no", as Escape does, rather than reaching the page beneath.
    auto *back = new QShortcut(d);
    back->setKeys(BackKeys::keys());
    QObject::connect(back, &QShortcut::activated, d, &QDialog::reject);
    return d;
}
} // namespace

namespace AppDialog {

QCoro::Task<bool> confirm(QWidget *parent, Confirm options)
{
    // Records the title and clears the preset, so the following call asks for real.
    if (nextAnswer()) {
        lastTitle() = options.title;
        co_return *std::exchange(nextAnswer(), std::nullopt);
    }
    // The QPointer turns null if the parent deletes the dialog first.
    QPointer<QDialog> d = buildConfirm(parent, options);
    // The question owns its dialog; the parent may still take it down first.
    const auto release = qScopeGuard([d] {
        // When the coroutine ends, a dialog that still exists is scheduled for deletion. One
        // already deleted leaves the pointer null, so nothing happens.
        if (d)
            d->deleteLater();
    });
    // Closing or taking the dialog down without an answer counts as "no".
    PendingResult<bool> result;
    // Destruction closes the result with nothing, which ends up as false.
    result.closeWhenDestroyed(d);
    // finished comes from accept, reject, Escape or the back shortcut. The first to settle wins,
    // so the destroyed signal that follows is ignored.
    QObject::connect(d, &QDialog::finished, d, [result](int code) mutable { result.answer(code == QDialog::Accepted); });
    // open() shows the dialog and returns at once, without a nested event loop as exec() would
    // run.
    d->open();
    auto waiting = result.wait();
    const std::optional<bool> answer = co_await std::move(waiting);
    // A close without an answer counts as false.
    co_return answer.value_or(false);
}

void setNextAnswer(bool confirmed) { nextAnswer() = confirmed; }
QString lastAskedTitle() { return lastTitle(); }

} // namespace AppDialog

namespace FileDialog {

QString openImage(QWidget *parent, const QString &title)
{
    // A preset name is returned once and no chooser is shown.
    if (nextFileName())
        return *std::exchange(nextFileName(), std::nullopt);
    const QString filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)");
    const auto &chooser = platform::fileChooser();
    // With no openFile hook from the platform, the result is an empty path.
    if (chooser.openFile)
        return chooser.openFile(parent, title, filter);
    return {};
}

QString saveFile(QWidget *parent, const QString &title, const QString &suggestedPath, const QString &nameFilter)
{
    if (nextFileName())
        return *std::exchange(nextFileName(), std::nullopt);
    const auto &chooser = platform::fileChooser();
    if (chooser.saveFile)
        return chooser.saveFile(parent, title, suggestedPath, nameFilter);
    return {};
}

// The one preset serves whichever of openImage or saveFile runs next.
void setNextFileName(const QString &fileName) { nextFileName() = fileName; }

} // namespace FileDialog

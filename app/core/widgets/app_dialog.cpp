#include "core/widgets/app_dialog.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/platform/platform_services.h"
#include "core/widgets/app_button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace {
std::optional<bool> &nextAnswer()
{
    static std::optional<bool> a;
    return a;
}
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

// Where the dialog's answer waits for the question's coroutine. It is filled by direct connections
// (finished, or destroyed as "no"): a wait queued to the dialog itself would be lost if the dialog
// were deleted first, and the caller would wait for ever.
struct AnswerSlot {
    std::optional<bool> answer;
    std::coroutine_handle<> waiter;
};

void settle(AnswerSlot &slot, bool confirmed)
{
    if (slot.answer)
        return;
    slot.answer = confirmed;
    // Resumed on the next turn, never from inside done() or from the destructor of the dialog's parent.
    if (auto h = std::exchange(slot.waiter, {}))
        QTimer::singleShot(0, [h] { h.resume(); });
}

// Trivial members only: the waiting coroutine keeps the slot alive.
struct AnswerAwaiter {
    AnswerSlot *slot;
    bool await_ready() const noexcept { return slot->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiter = h; }
    bool await_resume() const noexcept { return *slot->answer; }
};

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
    col->addWidget(title);
    col->addWidget(message);
    col->addSpacing(8);
    col->addLayout(buttons);
    d->setMinimumWidth(380);
    return d;
}
} // namespace

namespace AppDialog {

QCoro::Task<bool> confirm(QWidget *parent, Confirm options)
{
    if (nextAnswer()) {
        lastTitle() = options.title;
        co_return *std::exchange(nextAnswer(), std::nullopt);
    }
    QPointer<QDialog> d = buildConfirm(parent, options);
    // The question owns its dialog; the parent may still take it down first.
    const auto release = qScopeGuard([d] {
        if (d)
            d->deleteLater();
    });
    auto slot = std::make_shared<AnswerSlot>();
    QObject::connect(d, &QDialog::finished, d, [slot](int result) { settle(*slot, result == QDialog::Accepted); });
    QObject::connect(d, &QObject::destroyed, [slot] { settle(*slot, false); });
    d->open();
    AnswerAwaiter awaiter{slot.get()};
    co_return co_await awaiter;
}

void setNextAnswer(bool confirmed) { nextAnswer() = confirmed; }
QString lastAskedTitle() { return lastTitle(); }

} // namespace AppDialog

namespace FileDialog {

QString openImage(QWidget *parent, const QString &title)
{
    if (nextFileName())
        return *std::exchange(nextFileName(), std::nullopt);
    const QString filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)");
    const auto &chooser = platform::fileChooser();
    if (chooser.openFile)
        return chooser.openFile(parent, title, filter);
    return {};
}

void setNextFileName(const QString &fileName) { nextFileName() = fileName; }

} // namespace FileDialog

#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Every question and file choice goes through here, never straight to a modal Qt dialog, so that a
// test can answer in advance and nothing ever blocks on a window nobody sees.
namespace AppDialog {

struct Confirm {
    QString title;
    QString message;
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
    bool danger = false;
    // An icon of assets/icons over the title, on a pale square in the accent (danger or brand).
    QString icon = {};
};

// Asks and completes with true when the user confirms; closing the dialog counts as "no".
QCoro::Task<bool> confirm(QWidget *parent, Confirm options);

// Test hook: the next `confirm` completes at once with this answer, without showing anything.
void setNextAnswer(bool confirmed);
// The title of the last question asked through the hook (tests check what was asked).
QString lastAskedTitle();

} // namespace AppDialog

namespace FileDialog {

// One image file (png, jpg, jpeg, webp) through the desktop's file chooser; empty when cancelled.
QString openImage(QWidget *parent, const QString &title = QStringLiteral("Choose an image"));

// Where to write a new file, starting at `suggestedPath`; empty when cancelled.
QString saveFile(QWidget *parent, const QString &title, const QString &suggestedPath, const QString &nameFilter);

// Test hook: the next `openImage` or `saveFile` returns this name at once (an empty text means
// "cancelled").
void setNextFileName(const QString &fileName);

} // namespace FileDialog

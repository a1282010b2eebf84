#pragma once

#include "core/platform/platform_services.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class QPrinter;
class QWidget;

namespace platform {

// The two places where the desktop version talks to the user's system; a test puts its own in place
// so that nothing opens a viewer or a modal print dialog on a headless run.
struct DesktopPrintShareHooks {
    // Hands a saved file to the desktop's handler; QDesktopServices::openUrl when empty.
    std::function<bool(const QUrl &file)> openFile;
    // Lets the user choose and set up the printer; true to print. The system print dialog when empty.
    std::function<QCoro::Task<bool>(QWidget *parent, QPrinter &printer)> choosePrinter;
};

// The print and share service of the desktop program:
// - share writes the bytes under the file's own name into a folder private to this run and opens it
//   with the desktop's handler (the viewer, from where it can be mailed or saved);
// - saveAs asks for a place through the file chooser (FileDialog::saveFile), starting from the
//   suggested name in the documents folder, and writes the file there;
// Both make the suggested name safe: "INV/26-27/0001.pdf" becomes "INV-26-27-0001.pdf", never a path.
// - print lets the user choose a printer and prints every page under the job name given: painted by
//   the document's own drawing code when the caller gives it, or else the PDF's pages as pictures.
// A file that cannot be written, or a document that cannot be read, fails with an AppException; a
// cancelled choice reports false.
PrintShare desktopPrintShare(DesktopPrintShareHooks hooks = {});

// Draws each page of `pdf` onto `printer` as a picture, scaled to fit its page; false when the bytes
// are not a readable PDF or the printer could not start. The way to print a PDF that no drawing code
// of ours can paint again.
bool printPdfPages(QPrinter &printer, const QByteArray &pdf);

// The folder `share` writes into (created on first use, private to the user, removed at exit).
QString shareFolder();

} // namespace platform

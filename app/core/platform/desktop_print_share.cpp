#include "core/platform/desktop_print_share.h"

#include "core/network/app_exception.h"
#include "core/utils/pending_result.h"
#include "core/widgets/app_dialog.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace platform {

namespace {

// Shared files go to a folder only this process knows (created 0700, removed at exit), never to a
// fixed name in a shared folder where another user could swap or read them.
QTemporaryDir &privateFolder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/dorvelta-share-XXXXXX"));
    return dir;
}

// Only the last part of a suggested name is used, so a name cannot point outside the folder.
QString safeName(const QString &name)
{
    QString base = QFileInfo(name).fileName();
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("document.pdf");
    return base;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

QCoro::Task<bool> systemPrintDialog(QWidget *parent, QPrinter &printer)
{
    auto *dialog = new QPrintDialog(&printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    PendingResult<bool> result;
    result.closeWhenDestroyed(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.answer(code == QDialog::Accepted); });
    dialog->open();
    auto waiting = result.wait();
    const std::optional<bool> accepted = co_await std::move(waiting);
    co_return accepted.value_or(false);
}

QCoro::Task<bool> sharePdf(DesktopPrintShareHooks hooks, QByteArray pdf, QString fileName)
{
    QTemporaryDir &dir = privateFolder();
    const QString path = dir.isValid() ? dir.filePath(safeName(fileName)) : QString();
    if (path.isEmpty() || !writeFile(path, pdf))
        throw AppException(QStringLiteral("The PDF could not be saved for sharing."));
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = hooks.openFile ? hooks.openFile(url) : QDesktopServices::openUrl(url);
    if (!opened)
        throw AppException(QStringLiteral("No application could open the PDF."));
    co_return true;
}

QCoro::Task<bool> savePdfAs(QWidget *parent, QByteArray pdf, QString suggestedName)
{
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
                          safeName(suggestedName);
    const QString path = FileDialog::saveFile(parent, QStringLiteral("Save PDF"), start, QStringLiteral("PDF documents (*.pdf)"));
    if (path.isEmpty())
        co_return false;
    if (!writeFile(path, pdf))
        throw AppException(QStringLiteral("The PDF could not be saved there."));
    co_return true;
}

QCoro::Task<bool> printPdf(DesktopPrintShareHooks hooks, QWidget *parent, QByteArray pdf, QString jobName,
                           PagePainter pages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPointer<QWidget> owner = parent;
    auto choosing = hooks.choosePrinter ? hooks.choosePrinter(parent, printer) : systemPrintDialog(parent, printer);
    const bool chosen = co_await std::move(choosing);
    // The user may have closed the window while the dialog was open: then nothing is printed.
    if (!chosen || (parent && !owner))
        co_return false;
    const bool printed = pages ? pages(printer) : printPdfPages(printer, pdf);
    if (!printed)
        throw AppException(QStringLiteral("The document could not be printed."));
    co_return true;
}

} // namespace

bool printPdfPages(QPrinter &printer, const QByteArray &pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Pages are rendered as images at no more than 300 dpi: finer gains nothing on paper and a
    // 1200 dpi A4 page would need half a gigabyte.
    const qreal dpi = std::min<qreal>(printer.resolution(), 300);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            return false;
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        const QRect target = painter.viewport();
        // Fit the page into the paper, keeping its proportions, centred.
        QSizeF fitted = QSizeF(pixels).scaled(QSizeF(target.size()), Qt::KeepAspectRatio);
        const QRectF place(target.x() + (target.width() - fitted.width()) / 2, target.y() + (target.height() - fitted.height()) / 2,
                           fitted.width(), fitted.height());
        painter.drawImage(place, image);
    }
    return painter.end();
}

QString shareFolder()
{
    QTemporaryDir &dir = privateFolder();
    return dir.isValid() ? dir.path() : QString();
}

PrintShare desktopPrintShare(DesktopPrintShareHooks hooks)
{
    PrintShare service;
    service.share = [hooks](QByteArray pdf, QString fileName) { return sharePdf(hooks, std::move(pdf), std::move(fileName)); };
    service.saveAs = savePdfAs;
    service.print = [hooks](QWidget *parent, QByteArray pdf, QString jobName, PagePainter pages) {
        return printPdf(hooks, parent, std::move(pdf), std::move(jobName), std::move(pages));
    };
    return service;
}

} // namespace platform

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

// A suggested name made fit for any file system and kept inside the folder: separators, characters
// that Windows or a USB stick refuse and control characters become "-", leading dots and blanks go
// (no hidden files, no ".."), and the name ends in ".pdf". "INV/26-27/0001.pdf" is saved as
// "INV-26-27-0001.pdf"; a name with nothing left is "document.pdf".
QString safeName(const QString &name)
{
    QString base;
    for (const QChar c : name)
        base += c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c) ? QLatin1Char('-') : c;
    qsizetype start = 0;
    while (start < base.size() && (base.at(start) == QLatin1Char('.') || base.at(start) == QLatin1Char('-') || base.at(start).isSpace()))
        ++start;
    base = base.mid(start).trimmed();
    const QString suffix = QStringLiteral(".pdf");
    if (base.endsWith(suffix, Qt::CaseInsensitive))
        base.chop(suffix.size());
    while (base.endsWith(QLatin1Char('.')) || (!base.isEmpty() && base.back().isSpace()))
        base.chop(1);
    // Most file systems take 255 bytes; a document number is far shorter.
    base.truncate(120);
    return (base.isEmpty() ? QStringLiteral("document") : base) + suffix;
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

// The desktop's print and share service with its two hooks to the system replaced: share writes
// the file into a private folder under a safe name and hands it to the opener; save as writes where
// the file chooser says; print renders every page onto the chosen printer under the job's name.

#include "core/network/app_exception.h"
#include "core/platform/desktop_print_share.h"
#include "core/widgets/app_dialog.h"
#include "support/await.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray samplePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live only in this inner scope: leaving it ends the painting and
        // finishes the file in `bytes`, which is complete only after that.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter p(&writer);
        for (int i = 0; i < pages; ++i) {
            // The writer starts with one page, so only pages after the first need newPage; `pages`
            // of 3 gives two calls.
            if (i > 0)
                writer.newPage();
            p.fillRect(QRect(40, 40, 200, 100), Qt::black);
        }
    }
    return bytes;
}

// Gives -1 for a file that does not load as a PDF, so a missing or broken output never equals an
// expected page count.
int pageCountOf(const QString &path)
{
    QPdfDocument doc;
    doc.load(path);
    return doc.status() == QPdfDocument::Status::Ready ? doc.pageCount() : -1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An empty array when the file cannot be opened, which never equals a sample PDF since those
    // always hold bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDesktopPrintShare : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The file lands in the private folder under the name made safe, whatever the name: never a path,
    // a hidden file or a character some file system refuses.
    void shareWritesPrivatelyAndOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "document.pdf" << "document.pdf";
        QTest::newRow("a document number") << "INV-0042.pdf" << "INV-0042.pdf";
        QTest::newRow("a number with slashes") << "INV/26-27/0001.pdf" << "INV-26-27-0001.pdf";
        QTest::newRow("a path") << "../../etc/passwd" << "etc-passwd.pdf";
        QTest::newRow("a Windows path") << "C:\\bills\\INV 7.pdf" << "C--bills-INV 7.pdf";
        QTest::newRow("refused characters") << "Q*1?<2>|\"3\".pdf" << "Q-1--2---3-.pdf";
        QTest::newRow("hidden") << ".profile" << "profile.pdf";
        QTest::newRow("only dots") << ".." << "document.pdf";
        QTest::newRow("empty") << "" << "document.pdf";
    }
    void shareWritesPrivatelyAndOpens()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QList<QUrl> opened;
        platform::DesktopPrintShareHooks hooks;
        // Records every URL handed to the opener, so the test sees the path share chose while no
        // real application opens anything.
        hooks.openFile = [&opened](const QUrl &url) {
            opened << url;
            return true;
        };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        const QByteArray pdf = samplePdf(1);
        // await blocks until the share task ends; true means the file was written and the opener
        // accepted it.
        QVERIFY(testsupport::await(service.share(pdf, name)));
        QCOMPARE(opened.size(), 1);
        const QString path = opened.first().toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), expected);
        // The file's folder is compared with the share folder itself, so a name that slipped into
        // a subfolder or out of it fails here.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(platform::shareFolder()).absoluteFilePath());
        QCOMPARE(readAll(path), pdf);
        // Only this user may look into the folder.
        const QFile::Permissions perms = QFileInfo(platform::shareFolder()).permissions();
        // Any read or write bit for group or others fails this check; execute bits are not looked
        // at.
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    void shareSaysWhenNothingCouldOpenTheFile()
    {
        platform::DesktopPrintShareHooks hooks;
        // The opener refuses, and the service has to report that as an AppException rather than a
        // quiet false.
        hooks.openFile = [](const QUrl &) { return false; };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        QVERIFY_THROWS_EXCEPTION(AppException, testsupport::await(service.share(samplePdf(1), QStringLiteral("document.pdf"))));
    }

    void saveAsWritesWhereTheChooserSays()
    {
        QTemporaryDir dir;
        const platform::PrintShare service = platform::desktopPrintShare();
        const QByteArray pdf = samplePdf(2);

        // Set before each saveAs, so that call's chooser answers with this path.
        FileDialog::setNextFileName(dir.filePath(QStringLiteral("kept.pdf")));
        QVERIFY(testsupport::await(service.saveAs(nullptr, pdf, QStringLiteral("document.pdf"))));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("kept.pdf"))), pdf);

        // An empty name stands for a cancelled chooser: saveAs then gives false and throws
        // nothing.
        FileDialog::setNextFileName(QString()); // cancelled
        QVERIFY(!testsupport::await(service.saveAs(nullptr, pdf, QStringLiteral("document.pdf"))));

        // The folder does not exist inside the temporary directory, so the write fails and has to
        // surface as an AppException.
        FileDialog::setNextFileName(dir.filePath(QStringLiteral("no-such-folder/kept.pdf")));
        QVERIFY_THROWS_EXCEPTION(AppException, testsupport::await(service.saveAs(nullptr, pdf, QStringLiteral("document.pdf"))));
    }

    // The printer here is a PDF file, so what reached it can be counted.
    void printSendsEveryPageUnderTheJobName_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 1;
        QTest::newRow("three pages") << 3;
    }
    void printSendsEveryPageUnderTheJobName()
    {
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QString jobName;
        platform::DesktopPrintShareHooks hooks;
        // Stands in for the print dialog: it reads the job name the service set before asking,
        // then points the printer at a PDF file so the pages can be counted.
        hooks.choosePrinter = [&](QWidget *, QPrinter &printer) -> QCoro::Task<bool> {
            jobName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            printer.setResolution(150);
            co_return true;
        };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        QVERIFY(testsupport::await(service.print(nullptr, samplePdf(pages), QStringLiteral("Document"), {})));
        QCOMPARE(jobName, QStringLiteral("Document"));
        // pageCountOf gives -1 when nothing was written, so a print that made no file also fails
        // here.
        QCOMPARE(pageCountOf(out), pages);
    }

    void printCancelledOrUnreadable()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        // The first print is cancelled; the flag is read when the hook runs, so changing it later
        // affects the next print.
        bool accept = false;
        platform::DesktopPrintShareHooks hooks;
        hooks.choosePrinter = [&](QWidget *, QPrinter &printer) -> QCoro::Task<bool> {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            co_return accept;
        };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        QVERIFY(!testsupport::await(service.print(nullptr, samplePdf(1), QStringLiteral("Document"), {})));
        // A cancelled print must not even start the output file.
        QVERIFY(!QFile::exists(out));
        // Now the dialog accepts, so the exception can only come from the unreadable bytes.
        accept = true;
        QVERIFY_THROWS_EXCEPTION(AppException,
                                 testsupport::await(service.print(nullptr, QByteArray("not a pdf"), QStringLiteral("Document"), {})));
    }
};

QTEST_MAIN(TestDesktopPrintShare)
#include "tst_desktop_print_share.moc"

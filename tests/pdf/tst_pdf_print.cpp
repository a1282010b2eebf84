// Printing paints the document on the printer with the code that draws its PDF, so what a printer
// gets is text and outlines, not a picture of the page. The printer here writes a PDF file, which
// tools of the system's own (poppler's pdftotext, pdffonts and pdfimages) read back.

#include "core/network/app_exception.h"
#include "core/platform/desktop_print_share.h"
#include "features/pdf/domain/pdf_generator.h"
#include "support/await.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Kind picks the generator call in both pdfOf and printOf, so the two switches must stay in step
// or the drawn and printed documents would differ.
enum class Kind { quotation, invoice, taxInvoice, rateCard };

// The one accent colour given to every draw and print call, so both paths get the same inputs.
constexpr QRgb amber = 0xFFF59E0Bu;

QJsonObject clientJson()
{
    // The same client object goes into documentJson and becomes the rate card's Client, so every
    // kind carries the client name that the text check looks for.
    return {{"id", "c1"}, {"name", "Meera Textiles"}, {"email", "accounts@meera.in"}, {"gstin", "29AABCM1234F1Z5"}};
}

QJsonArray lines(int count)
{
    QJsonArray items;
    // Each line is zero-padded to two digits, so item 1 reads "Work item 01 done". Each line is 2
    // hours at 1250, which is 2500 before tax, the figure documentJson's subtotal assumes.
    for (int i = 1; i <= count; ++i)
        items << QJsonObject{{"description", QStringLiteral("Work item %1 done").arg(i, 2, 10, QLatin1Char('0'))},
                             {"unit", "hour"}, {"quantity", 2}, {"unit_price", 1250}, {"tax_rate", 18},
                             {"hsn_sac", "998314"}};
    return items;
}

Business business()
{
    // Every call builds the same business, so the drawn and printed copies name the same supplier.
    Business b;
    b.id = "b1";
    b.name = "Rao Interiors";
    b.ownerName = "Anil Rao";
    b.email = "anil@rao.in";
    b.city = "Bengaluru";
    b.gstin = "29ABCDE1234F1Z5";
    b.taxLabel = "IGST";
    return b;
}

QJsonObject documentJson(const QString &number, int count)
{
    // Subtotal and total are worked out here rather than by the generator: for 3 lines, 2500 × 3 =
    // 7500, and 7500 × 1.18 = 8850.
    const double subtotal = 2500.0 * count;
    // Both quote_date and invoice_date are set, so one object parses as either a Quotation or an
    // Invoice.
    return {{"id", "d1"},          {"number", number},       {"status", "sent"},         {"client", clientJson()},
            {"quote_date", "2025-03-05"}, {"invoice_date", "2025-03-05"}, {"items", lines(count)},
            {"subtotal", subtotal}, {"total", subtotal * 1.18}, {"amount_paid", 0},
            {"notes", "Bank: HDFC 0012 3456 7890."}};
}

Invoice taxInvoice(int count)
{
    // Starts from the plain invoice fields under another number and adds place of supply and
    // supply type before parsing.
    QJsonObject o = documentJson(QStringLiteral("INV/26-27/0007"), count);
    o.insert("place_of_supply", QJsonObject{{"code", "29"}, {"name", "Karnataka"}});
    o.insert("supply_type", "intra");
    return Invoice::fromJson(o);
}

QList<Service> services()
{
    QList<Service> list;
    // Three services at rates 1000, 2000 and 3000 per visit.
    for (int i = 1; i <= 3; ++i)
        list << Service::fromJson(QJsonObject{{"id", QString::number(i)}, {"name", QStringLiteral("Service %1").arg(i)},
                                              {"rate", 1000 * i}, {"unit", "visit"}});
    return list;
}

// The document as its PDF, and the same document painted on `printer`.
QByteArray pdfOf(Kind kind, PdfTemplate layout, int count)
{
    // The Client is only used by the rate card case but is built before the switch for every kind.
    const Client client = Client::fromJson(clientJson());
    switch (kind) {
    case Kind::quotation:
        return PdfGenerator::drawQuotation(Quotation::fromJson(documentJson("QT-0042", count)), business(), amber, layout);
    case Kind::invoice:
        return PdfGenerator::drawInvoice(Invoice::fromJson(documentJson("INV-0042", count)), business(), amber, layout);
    case Kind::taxInvoice:
        // The empty QImage fills the logo slot so PdfCopy::both can follow it. No kind passes a
        // logo, which the pdfimages check relies on.
        return PdfGenerator::drawInvoice(taxInvoice(count), business(), amber, layout, QImage(), PdfCopy::both);
    case Kind::rateCard:
        return PdfGenerator::drawRateCard(amber, business(), client, services(), layout, QImage(), QDate(2025, 3, 5));
    }
    // Reached only for a Kind outside the enum. The empty bytes then give pdftotext nothing to
    // read.
    return {};
}

bool printOf(QPrinter &printer, Kind kind, PdfTemplate layout, int count)
{
    const Client client = Client::fromJson(clientJson());
    switch (kind) {
    case Kind::quotation:
        return PdfGenerator::printQuotation(printer, Quotation::fromJson(documentJson("QT-0042", count)), business(), amber,
                                            layout);
    case Kind::invoice:
        return PdfGenerator::printInvoice(printer, Invoice::fromJson(documentJson("INV-0042", count)), business(), amber,
                                          layout);
    case Kind::taxInvoice:
        return PdfGenerator::printInvoice(printer, taxInvoice(count), business(), amber, layout, QImage(), PdfCopy::both);
    case Kind::rateCard:
        return PdfGenerator::printRateCard(printer, amber, business(), client, services(), layout, QImage(),
                                           QDate(2025, 3, 5));
    }
    // An unknown Kind reports failure, which the callers' QVERIFY turns into a failed test.
    return false;
}

// A printer that writes a PDF file at its default (high) resolution.
void printToFile(QPrinter &printer, const QString &path, QPageSize::PageSizeId paper = QPageSize::A4)
{
    // PdfFormat plus a file name makes the printer write a PDF file instead of sending a job to a
    // device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // A4 is the default paper. Other sizes make the print path scale the page, as
    // anotherPaperFitsThePage checks.
    printer.setPageSize(QPageSize(paper));
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to 30 seconds. On a timeout or a nonzero exit it returns a marker with the
    // program's stderr instead of output, so the failure shows in the test message.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The "-" argument sends the text to stdout. UTF-8 output matches the fromUtf8 decode in run, and
// pdftotext ends each page with a form feed.
QString textOf(const QString &path) { return run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}); }

QString saved(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    // If the file cannot be opened nothing is written, yet its path is still returned, and reading
    // it later yields run's failure marker.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

// The rows of a poppler listing below its two header lines.
QStringList listingRows(const QString &listing) { return listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2); }

} // namespace

// These declarations let QTest::addColumn and QFETCH carry Kind and PdfTemplate values.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(PdfTemplate)

class TestPdfPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole run at once when a poppler tool is not on the PATH, instead of every
        // test failing on a marker string.
        for (const char *tool : {"pdftotext", "pdffonts", "pdfimages"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "poppler-utils is missing: scripts/setup.sh installs it");
    }

    // The printed pages say what the PDF says, in the same order and on as many pages, with fonts
    // embedded and no picture anywhere (none of these documents has a logo).
    void printedPagesAreTheDocumentAsText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<int>("count");
        // pages is the number of form feeds expected in pdftotext's output for that row.
        QTest::addColumn<int>("pages");
        QTest::newRow("quotation, classic") << Kind::quotation << PdfTemplate::classic << 3 << 1;
        // Thirty lines push the invoice onto a second page.
        QTest::newRow("invoice, corporate, two pages") << Kind::invoice << PdfTemplate::corporate << 30 << 2;
        // Three lines still give two pages, because both copies are drawn.
        QTest::newRow("tax invoice, both copies, minimal") << Kind::taxInvoice << PdfTemplate::minimal << 3 << 2;
        QTest::newRow("rate card, bold") << Kind::rateCard << PdfTemplate::bold << 3 << 1;
    }
    void printedPagesAreTheDocumentAsText()
    {
        QFETCH(Kind, kind);
        QFETCH(PdfTemplate, layout);
        QFETCH(int, count);
        QFETCH(int, pages);
        // The temporary directory and both PDFs are removed when the test ends.
        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        {
            // The printer lives only inside this block, so it is destroyed before pdftotext reads
            // the file.
            QPrinter printer(QPrinter::HighResolution);
            printToFile(printer, printed);
            QVERIFY(printOf(printer, kind, layout, count));
        }
        const QString drawn = saved(dir, QStringLiteral("drawn.pdf"), pdfOf(kind, layout, count));

        const QString text = textOf(printed);
        // Comparing the whole text checks the order of the words and the page breaks, not just
        // their presence.
        QCOMPARE(text, textOf(drawn));
        QCOMPARE(text.count(QLatin1Char('\f')), pages);
        // The business name is matched in any case, the client name exactly.
        QVERIFY2(text.contains(QStringLiteral("Rao Interiors"), Qt::CaseInsensitive) && text.contains(QStringLiteral("Meera Textiles")),
                 qPrintable(text));

        // After listingRows drops the two header lines, each row is one font of the printed file.
        const QStringList fonts = listingRows(run(QStringLiteral("pdffonts"), {printed}));
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes\\b"))), qPrintable(font)); // embedded
        // An empty listing means the printed file holds no image at all.
        QCOMPARE(listingRows(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printed})), QStringList());
    }

    // On paper of another size the A4 page is scaled to fit and centred: every word lands inside the
    // sheet, and the page reads the same.
    void anotherPaperFitsThePage_data()
    {
        QTest::addColumn<int>("paper");
        QTest::newRow("letter") << int(QPageSize::Letter);
        QTest::newRow("A5") << int(QPageSize::A5);
    }
    void anotherPaperFitsThePage()
    {
        QFETCH(int, paper);
        QTemporaryDir dir;
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printToFile(printer, printed, QPageSize::PageSizeId(paper));
            QVERIFY(printOf(printer, Kind::invoice, PdfTemplate::classic, 3));
        }
        const QString drawn = saved(dir, QStringLiteral("drawn.pdf"), pdfOf(Kind::invoice, PdfTemplate::classic, 3));
        QCOMPARE(textOf(printed), textOf(drawn));

        // pdftotext -bbox reports in points, so the sheet is measured in points too.
        const QSizeF sheet = QPageSize(QPageSize::PageSizeId(paper)).size(QPageSize::Point);
        const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), printed, QStringLiteral("-")});
        const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
        int words = 0;
        // Left starts at the sheet's width and right at zero, so the first word sets both.
        qreal left = sheet.width(), right = 0;
        // The loop header's ++words counts each matched word.
        for (auto m = word.globalMatch(boxes); m.hasNext(); ++words) {
            const auto w = m.next();
            left = std::min(left, w.captured(1).toDouble());
            right = std::max(right, w.captured(3).toDouble());
            // Allows half a point of rounding past the sheet's edge.
            QVERIFY2(w.captured(3).toDouble() <= sheet.width() + 0.5 && w.captured(4).toDouble() <= sheet.height() + 0.5,
                     qPrintable(w.captured(0)));
        }
        // Needing more than 40 words stops an empty or failed extraction from passing the bounds
        // check with nothing to check.
        QVERIFY(words > 40);
        // Centred across: the margins either side of the text differ by little.
        QVERIFY2(qAbs(left - (sheet.width() - right)) < 0.1 * sheet.width(), qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
    }

    // The desktop service prints with the painter it is given on the printer the user chose, under
    // the job's name; without one, the PDF's pages go as pictures, with no text to read.
    void theServicePaintsWhenItCan()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("printed.pdf"));
        QString jobName;
        platform::DesktopPrintShareHooks hooks;
        // The hook reads the name the service gave the job, then points the printer at a file.
        // Returning true lets the print go ahead.
        hooks.choosePrinter = [&](QWidget *, QPrinter &printer) -> QCoro::Task<bool> {
            jobName = printer.docName();
            printToFile(printer, out);
            co_return true;
        };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        const platform::PagePainter pages = [](QPrinter &printer) {
            return printOf(printer, Kind::invoice, PdfTemplate::classic, 3);
        };
        const QByteArray pdf = pdfOf(Kind::invoice, PdfTemplate::classic, 3);

        // Empty PDF bytes with a painter: the text found in the file shows the painter drew on the
        // chosen printer.
        QVERIFY(testsupport::await(service.print(nullptr, QByteArray(), QStringLiteral("INV-0042"), pages)));
        QCOMPARE(jobName, QStringLiteral("INV-0042"));
        QVERIFY2(textOf(out).contains(QStringLiteral("INV-0042")), qPrintable(textOf(out)));

        // The same file is written again, this time from the PDF with no painter. It then has no
        // text but does list images.
        QVERIFY(testsupport::await(service.print(nullptr, pdf, QStringLiteral("INV-0042"), {})));
        QCOMPARE(textOf(out).trimmed(), QString());
        QVERIFY(!listingRows(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out})).isEmpty());
    }

    // A printer that cannot start fails the print; the service says so rather than reporting success.
    void aPrinterThatCannotStartFails()
    {
        platform::DesktopPrintShareHooks hooks;
        hooks.choosePrinter = [](QWidget *, QPrinter &printer) -> QCoro::Task<bool> {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The folder does not exist, so the printer cannot open its file and the service has
            // to throw.
            printer.setOutputFileName(QStringLiteral("/no-such-folder/printed.pdf"));
            co_return true;
        };
        const platform::PrintShare service = platform::desktopPrintShare(hooks);
        const platform::PagePainter pages = [](QPrinter &printer) {
            return printOf(printer, Kind::quotation, PdfTemplate::classic, 3);
        };
        QVERIFY_THROWS_EXCEPTION(AppException, testsupport::await(service.print(nullptr, QByteArray(), QStringLiteral("QT"), pages)));
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPdfPrint)
#include "tst_pdf_print.moc"

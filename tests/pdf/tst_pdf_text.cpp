// What a reader copies out of a printed document: word spaces that are spaces, and text in India's
// scripts drawn with the faces the app bundles. The PDF is read by pypdf (Debian python3-pypdf), which
// takes each glyph's character from the font's ToUnicode map alone; poppler and Qt PDF rebuild spaces
// from the glyphs' positions and would hide a wrong map.

#include "features/pdf/domain/pdf_blocks.h"
#include "features/pdf/domain/pdf_fonts.h"
#include "features/pdf/domain/pdf_generator.h"

#include <QGlyphRun>
#include <QProcess>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

constexpr QRgb teal = 0xFF0D9488u;

// The text of every page of `pdf` as pypdf extracts it, pages separated by a form feed.
QString pypdfText(const QByteArray &pdf)
{
    static const char *script = R"(
import io, sys
from pypdf import PdfReader
reader = PdfReader(io.BytesIO(sys.stdin.buffer.read()))
sys.stdout.buffer.write("\f".join(page.extract_text() for page in reader.pages).encode())
)";
    QProcess python;
    python.start(QStringLiteral(DORVELTA_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(pdf);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("pypdf failed: %s", python.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(python.readAllStandardOutput());
}

Business supplier(bool registered)
{
    Business b;
    b.id = "b1";
    b.name = "Rao Interiors";
    b.email = "anil@rao.in";
    b.address = "14 Linking Road, Bandra West";
    b.city = "Mumbai";
    b.gstin = "27ABCDE1234F1Z5";
    if (registered) {
        b.gstRegistration = QStringLiteral("regular");
        b.stateCode = QStringLiteral("27");
    }
    return b;
}

LineItem line(const QString &description, double price)
{
    LineItem item;
    item.description = description;
    item.unit = QStringLiteral("nos");
    item.quantity = Number(2);
    item.unitPrice = Number(price);
    item.taxRate = Number(18);
    item.hsnSac = QStringLiteral("998314");
    item.taxComponents = {TaxComponent{QStringLiteral("IGST"), Number(18)}};
    return item;
}

Invoice invoiceOf(const QList<LineItem> &items, bool taxInvoice)
{
    Invoice invoice;
    invoice.id = QStringLiteral("i1");
    invoice.number = QStringLiteral("INV-0107");
    invoice.client.name = QStringLiteral("Meera Textiles");
    invoice.client.gstin = QStringLiteral("29AABCM1234F1Z5");
    invoice.invoiceDate = QStringLiteral("2026-05-05");
    invoice.items = items;
    double total = 0;
    for (const LineItem &item : items)
        total += item.quantity.toDouble() * item.unitPrice.toDouble() * 1.18;
    invoice.total = Number(total);
    invoice.notes = QStringLiteral("Bank transfer within 15 days, please.");
    if (taxInvoice)
        invoice.gst = DocumentGst{QStringLiteral("29"), QStringLiteral("Karnataka"), QStringLiteral("inter"), false,
                                  QStringLiteral("regular")};
    return invoice;
}

} // namespace

Q_DECLARE_METATYPE(PdfTemplate)

class TestPdfText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordSpacesAreSpaces_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<bool>("taxInvoice");
        for (PdfTemplate layout : pdf_template::all()) {
            const QByteArray name = pdf_template::name(layout).toLatin1();
            QTest::newRow((name + " invoice").constData()) << layout << false;
            QTest::newRow((name + " tax invoice").constData()) << layout << true;
        }
    }
    void wordSpacesAreSpaces()
    {
        QFETCH(PdfTemplate, layout);
        QFETCH(bool, taxInvoice);
        const Invoice invoice = invoiceOf({line(QStringLiteral("Website design and build"), 25000),
                                           line(QStringLiteral("Hosting (annual)"), 3500)},
                                          taxInvoice);
        const QString text = pypdfText(PdfGenerator::drawInvoice(invoice, supplier(taxInvoice), teal, layout));
        QVERIFY2(!text.isEmpty(), "pypdf read no text");
        QVERIFY2(!text.contains(QLatin1Char('\t')), qPrintable(text.left(400)));
        for (const QString &words : {QStringLiteral("Website design and build"), QStringLiteral("Hosting (annual)"),
                                     QStringLiteral("Meera Textiles"), QStringLiteral("Grand Total"),
                                     QStringLiteral("Bank transfer within 15 days, please.")})
            QVERIFY2(text.contains(words), qPrintable(words + QStringLiteral(" not in:\n") + text));
    }

    // Each script's text is shaped with the face bundled for it, as the build prepared it (no hinting
    // programs, a tab glyph of its own), in both weights, with no character left without a glyph; the
    // document embeds that face.
    void indianScriptsUseTheBundledFaces_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("text");
        QTest::newRow("Hindi") << QStringLiteral("Dorvelta Noto Sans Devanagari") << QStringLiteral("कार्यालय कुर्सी");
        QTest::newRow("Marathi") << QStringLiteral("Dorvelta Noto Sans Devanagari") << QStringLiteral("लाकडी टेबल");
        QTest::newRow("Bengali") << QStringLiteral("Dorvelta Noto Sans Bengali") << QStringLiteral("অফিসের চেয়ার");
        QTest::newRow("Gujarati") << QStringLiteral("Dorvelta Noto Sans Gujarati") << QStringLiteral("ઓફિસ ખુરશી");
        QTest::newRow("Punjabi") << QStringLiteral("Dorvelta Noto Sans Gurmukhi") << QStringLiteral("ਦਫ਼ਤਰ ਦੀ ਕੁਰਸੀ");
        QTest::newRow("Kannada") << QStringLiteral("Dorvelta Noto Sans Kannada") << QStringLiteral("ಕಚೇರಿ ಕುರ್ಚಿ");
        QTest::newRow("Malayalam") << QStringLiteral("Dorvelta Noto Sans Malayalam") << QStringLiteral("ഓഫീസ് കസേര");
        QTest::newRow("Odia") << QStringLiteral("Dorvelta Noto Sans Oriya") << QStringLiteral("କାର୍ଯ୍ୟାଳୟ ଚେୟାର");
        QTest::newRow("Tamil") << QStringLiteral("Dorvelta Noto Sans Tamil") << QStringLiteral("அலுவலக நாற்காலி");
        QTest::newRow("Telugu") << QStringLiteral("Dorvelta Noto Sans Telugu") << QStringLiteral("కార్యాలయ కుర్చీ");
        QTest::newRow("Latin") << QStringLiteral("Dorvelta Noto Sans") << QStringLiteral("Grand Total ₹1,18,000.00");
    }
    void indianScriptsUseTheBundledFaces()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        pdfblocks::ensureFonts();
        for (const bool bold : {false, true}) {
            QTextLayout layout(text, pdffonts::forText(pdfblocks::font(10, bold), text));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            bool scriptFace = false;
            for (const QGlyphRun &run : layout.glyphRuns()) {
                const QRawFont face = run.rawFont();
                QVERIFY2(face.familyName() == family || face.familyName() == pdffonts::family(),
                         qPrintable(face.familyName()));
                QCOMPARE(face.weight() >= QFont::Bold, bold);
                QVERIFY(face.fontTable("fpgm").isEmpty());
                QVERIFY(face.glyphIndexesForString(QStringLiteral("\t")) != face.glyphIndexesForString(QStringLiteral(" ")));
                scriptFace = scriptFace || face.familyName() == family;
                QVERIFY(!run.glyphIndexes().contains(0));
            }
            QVERIFY(scriptFace);
        }
        const QByteArray pdf = PdfGenerator::drawInvoice(invoiceOf({line(text, 1500)}, false), supplier(false), teal,
                                                         PdfTemplate::classic);
        const QByteArray postScriptName = QString(family).remove(QLatin1Char(' ')).toLatin1() + "-Regular";
        QVERIFY2(pdf.contains(postScriptName), postScriptName.constData());
    }

    // Qt's PDF writer gives each glyph the one character that reaches it in the font and writes no
    // ActualText, so a shaped cluster (a conjunct, a vowel sign drawn before its consonant) has no
    // characters to read back; the letters drawn as themselves do.
    void devanagariReadsBackAsFarAsItsGlyphsGo()
    {
        const Invoice invoice = invoiceOf({line(QStringLiteral("कार्यालय कुर्सी"), 1500)}, false);
        const QString text = pypdfText(PdfGenerator::drawInvoice(invoice, supplier(false), teal, PdfTemplate::classic));
        QVERIFY2(text.contains(QStringLiteral("लय कु")), qPrintable(text));
        QEXPECT_FAIL("", "Qt 6.4's PDF writer writes no ActualText for shaped clusters", Continue);
        QVERIFY(text.contains(QStringLiteral("कार्यालय कुर्सी")));
    }
};

QTEST_MAIN(TestPdfText)
#include "tst_pdf_text.moc"

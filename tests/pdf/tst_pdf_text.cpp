// What a reader copies out of a printed document: word spaces that are spaces. The PDF is read by
// pypdf (Debian python3-pypdf), which takes each glyph's character from the font's ToUnicode map
// alone; poppler and Qt PDF rebuild spaces from the glyphs' positions and would hide a wrong map.

#include "features/pdf/domain/pdf_generator.h"

#include <QProcess>
#include <QTest>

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
};

QTEST_MAIN(TestPdfText)
#include "tst_pdf_text.moc"

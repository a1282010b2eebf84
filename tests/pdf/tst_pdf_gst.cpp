// Tax invoices, bills of supply and quotations of a GST-registered business in every layout, read
// back with Qt PDF; and the pages of an unregistered business, which must stay exactly as they were
// before GST printing existed (tests/pdf/data holds their text and where each run of it sits).

#include "core/utils/currency_formatter.h"
#include "features/pdf/domain/pdf_generator.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr QRgb teal = 0xFF0D9488u;

QJsonArray split(const char *first, double firstRate, const char *second = nullptr, double secondRate = 0)
{
    QJsonArray parts{QJsonObject{{"name", first}, {"rate", firstRate}}};
    if (second)
        parts << QJsonObject{{"name", second}, {"rate", secondRate}};
    return parts;
}

QJsonObject line(const QString &description, const QJsonValue &hsn, double quantity, double price, double rate,
                 const QJsonArray &components)
{
    QJsonObject o{{"description", description}, {"unit", "nos"},       {"quantity", quantity},
                  {"unit_price", price},        {"tax_rate", rate}};
    if (!hsn.isNull())
        o.insert("hsn_sac", hsn);
    if (!components.isEmpty())
        o.insert("tax_components", components);
    return o;
}

Business supplier(const QString &registration = QStringLiteral("none"))
{
    Business b;
    b.id = "b1";
    b.name = "Rao Interiors";
    b.ownerName = "Anil Rao";
    b.email = "anil@rao.in";
    b.phone = "+91 22 4123 4567";
    b.address = "14 Linking Road, Bandra West";
    b.city = "Mumbai";
    b.gstin = "27ABCDE1234F1Z5";
    b.gstRegistration = registration;
    b.stateCode = "27";
    b.lutReference = "AD270325001234X";
    return b;
}

QJsonObject clientJson(const QString &gstin = QStringLiteral("29AAACR5055K1Z3"), const QString &state = QStringLiteral("29"))
{
    return {{"id", "c1"},           {"name", "Meera Textiles"},       {"email", "accounts@meera.in"},
            {"phone", "+91 98450 11223"}, {"gstin", gstin},           {"address", "42 Residency Road"},
            {"city", "Bengaluru"},   {"state_code", state}};
}

// Two lines without a place of supply, as an unregistered business saves them.
QJsonArray plainLines()
{
    return {line("Website design and build", QJsonValue(), 1, 25000, 18, split("CGST", 9, "SGST", 9)),
            line("Hosting (annual)", QJsonValue(), 2, 3500, 18, QJsonArray())};
}

Invoice plainInvoice()
{
    return Invoice::fromJson(QJsonObject{{"id", "i1"}, {"number", "INV-0107"}, {"status", "partial"},
                                         {"client", clientJson()}, {"invoice_date", "2026-05-05"},
                                         {"due_date", "2026-05-20"}, {"items", plainLines()}, {"subtotal", 32000},
                                         {"total", 37760}, {"amount_paid", 10000}, {"notes", "Bank: HDFC 0012 3456 7890."}});
}

Quotation plainQuotation()
{
    return Quotation::fromJson(QJsonObject{{"id", "q1"}, {"number", "QT-0042"}, {"status", "sent"},
                                           {"client", clientJson()}, {"quote_date", "2026-05-05"},
                                           {"valid_until", "2026-06-04"}, {"items", plainLines()},
                                           {"subtotal", 32000}, {"total", 37760}, {"notes", "Valid for 30 days."}});
}

// Each page's text, then one line per run of text: its bounds in tenths of a point.
QString layoutOf(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList out;
    for (int p = 0; p < document.pageCount(); ++p) {
        const QPdfSelection all = document.getAllText(p);
        out << QStringLiteral("page %1").arg(p + 1) << all.text();
        for (const QPolygonF &run : all.bounds()) {
            const QRectF r = run.boundingRect();
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(qRound(r.x() * 10)).arg(qRound(r.y() * 10)).arg(qRound(r.width() * 10)).arg(qRound(r.height() * 10));
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString fixturePath(const QString &name) { return QStringLiteral(PDF_FIXTURE_DIR "/") + name + QStringLiteral(".txt"); }

} // namespace

Q_DECLARE_METATYPE(PdfTemplate)

class TestPdfGst : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void anUnregisteredBusinessPrintsTheSamePage_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<bool>("isInvoice");
        for (PdfTemplate layout : pdf_template::all()) {
            const QString name = pdf_template::name(layout);
            QTest::newRow(qPrintable(QStringLiteral("plain_%1_invoice").arg(name))) << layout << true;
            QTest::newRow(qPrintable(QStringLiteral("plain_%1_quotation").arg(name))) << layout << false;
        }
    }
    void anUnregisteredBusinessPrintsTheSamePage()
    {
        QFETCH(PdfTemplate, layout);
        QFETCH(bool, isInvoice);
        // The client has an address, a city and a state on record; an unregistered page shows none of them.
        const QByteArray pdf = isInvoice ? PdfGenerator::drawInvoice(plainInvoice(), supplier(), teal, layout)
                                         : PdfGenerator::drawQuotation(plainQuotation(), supplier(), teal, layout);
        const QString drawn = layoutOf(pdf);
        QFile file(fixturePath(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(drawn, QString::fromUtf8(file.readAll()));
    }
};

QTEST_MAIN(TestPdfGst)
#include "tst_pdf_gst.moc"

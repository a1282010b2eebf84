// Every PDF is made to be kept: read back with qpdf and poppler (tools of the system's own), it carries
// its title, author and subject in the information dictionary and the XMP metadata alike, declares
// PDF/A-2b, has the sRGB output intent, embeds its fonts, has no transparency at all (no soft masks,
// groups or constant alpha), and a logo with transparent parts still looks as it did.

#include "features/pdf/domain/pdf_archive.h"
#include "features/pdf/domain/pdf_generator.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject clientJson(const QString &name)
{
    return {{"id", "c1"}, {"name", name}, {"email", "accounts@meera.in"}};
}

Business business(const QString &name)
{
    Business b;
    b.id = "b1";
    b.name = name;
    b.ownerName = "Anil Rao";
    b.email = "anil@rao.in";
    return b;
}

Invoice invoice(const QString &client)
{
    return Invoice::fromJson(QJsonObject{
        {"id", "i1"}, {"number", "INV-0042"}, {"status", "sent"}, {"client", clientJson(client)},
        {"invoice_date", "2025-03-05"},
        {"items", QJsonArray{QJsonObject{{"description", "Wiring"}, {"quantity", 2}, {"unit_price", 1500}, {"tax_rate", 0}}}},
        {"subtotal", 3000}, {"total", 3000}, {"amount_paid", 0}});
}

// A logo whose left half is red and right half fully transparent, hiding `hidden`: a PNG with a
// cut-out background often hides black there.
QImage halfTransparentLogo(QRgb hidden)
{
    QImage logo(128, 64, QImage::Format_ARGB32);
    logo.fill(QColor::fromRgba(hidden));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            logo.setPixel(x, y, qRgba(255, 0, 0, 255));
    return logo;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QString saved(const QTemporaryDir &dir, const QByteArray &bytes)
{
    QFile f(dir.filePath(QStringLiteral("document.pdf")));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}

// Every object of the file as qpdf reads it (the newest version of each), by "obj:N 0 R", with the
// trailer under "trailer".
QJsonObject objectsOf(const QString &path)
{
    const QString json = run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                                      QStringLiteral("--json-stream-data=inline"), path});
    const QJsonArray parts = QJsonDocument::fromJson(json.toUtf8()).object().value("qpdf").toArray();
    return parts.size() > 1 ? parts.at(1).toObject() : QJsonObject();
}

QJsonObject valueOf(const QJsonObject &objects, const QJsonValue &reference)
{
    const QJsonObject o = objects.value(QStringLiteral("obj:") + reference.toString()).toObject();
    return o.contains("stream") ? o.value("stream").toObject().value("dict").toObject() : o.value("value").toObject();
}

QByteArray streamOf(const QJsonObject &objects, const QJsonValue &reference)
{
    const QJsonObject o = objects.value(QStringLiteral("obj:") + reference.toString()).toObject();
    return QByteArray::fromBase64(o.value("stream").toObject().value("data").toString().toLatin1());
}

QString field(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).captured(1);
}

QImage firstPage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return QImage();
    // On paper: what the page leaves unpainted is white.
    const QImage drawn = document.render(0, (document.pagePointSize(0) * 2).toSize());
    QImage page(drawn.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, drawn);
    return page;
}

} // namespace

Q_DECLARE_METATYPE(PdfTemplate)

class TestPdfArchive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *tool : {"qpdf", "pdfinfo", "pdffonts"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                     "qpdf or poppler-utils is missing: scripts/setup.sh installs them");
    }

    // Names in any script and with XML's own characters come out as typed in both places.
    void theDocumentSaysWhatItIsAndWhoMadeIt_data()
    {
        QTest::addColumn<QString>("businessName");
        QTest::addColumn<QString>("clientName");
        QTest::newRow("plain") << "Rao Interiors" << "Meera Textiles";
        QTest::newRow("markup characters") << "Rao & Sons <Interiors>" << "\"Meera\" Textiles";
        QTest::newRow("Devanagari") << "राव इंटीरियर्स" << "मीरा टेक्सटाइल्स";
    }
    void theDocumentSaysWhatItIsAndWhoMadeIt()
    {
        QFETCH(QString, businessName);
        QFETCH(QString, clientName);
        QTemporaryDir dir;
        const QString path = saved(dir, PdfGenerator::drawInvoice(invoice(clientName), business(businessName), 0xFF0D9488u,
                                                                  PdfTemplate::classic));
        const QString subject = QStringLiteral("Invoice INV-0042 for ") + clientName;

        QVERIFY2(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).contains("No syntax or stream encoding errors"),
                 qPrintable(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path})));
        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
        QCOMPARE(field(info, QStringLiteral("Title:\\s+([^\\n]*)")), QStringLiteral("Invoice INV-0042"));
        QCOMPARE(field(info, QStringLiteral("Author:\\s+([^\\n]*)")), businessName);
        QCOMPARE(field(info, QStringLiteral("Subject:\\s+([^\\n]*)")), subject);

        const QJsonObject objects = objectsOf(path);
        const QJsonObject catalog = valueOf(objects, objects.value("trailer").toObject().value("value").toObject().value("/Root"));
        const QString xmp = QString::fromUtf8(streamOf(objects, catalog.value("/Metadata")));
        QCOMPARE(field(xmp, QStringLiteral("<pdfaid:part>(\\d)</pdfaid:part>")), QStringLiteral("2"));
        QCOMPARE(field(xmp, QStringLiteral("<pdfaid:conformance>(\\w)</pdfaid:conformance>")), QStringLiteral("B"));
        const auto unescaped = [](QString s) {
            return s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        };
        QCOMPARE(unescaped(field(xmp, QStringLiteral("<dc:title>.*?<rdf:li[^>]*>(.*?)</rdf:li>"))), QStringLiteral("Invoice INV-0042"));
        QCOMPARE(unescaped(field(xmp, QStringLiteral("<dc:creator>.*?<rdf:li>(.*?)</rdf:li>"))), businessName);
        QCOMPARE(unescaped(field(xmp, QStringLiteral("<dc:description>.*?<rdf:li[^>]*>(.*?)</rdf:li>"))), subject);
        // The dates in both places are one moment.
        const QString created = field(info, QStringLiteral("CreationDate:\\s+([^\\n]*)"));
        QVERIFY(!created.isEmpty());
        QCOMPARE(QDateTime::fromString(field(xmp, QStringLiteral("<xmp:CreateDate>(.*?)</xmp:CreateDate>")), Qt::ISODate)
                     .toSecsSinceEpoch() / 60,
                 QDateTime::currentSecsSinceEpoch() / 60);
    }

    // Every layout, with a logo that has transparent parts.
    void everyLayoutKeepsTheArchivalRules_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<QColor>("backdrop"); // under the logo
        QTest::newRow("classic") << PdfTemplate::classic << QColor(Qt::white);
        QTest::newRow("corporate") << PdfTemplate::corporate << QColor(Qt::white);
        QTest::newRow("minimal") << PdfTemplate::minimal << QColor(Qt::white);
        QTest::newRow("bold: white at 8 % over navy") << PdfTemplate::bold << QColor(0x2C, 0x2C, 0x3E);
    }
    void everyLayoutKeepsTheArchivalRules()
    {
        QFETCH(PdfTemplate, layout);
        QTemporaryDir dir;
        const auto draw = [&](QRgb hidden) {
            return PdfGenerator::drawInvoice(invoice("Meera Textiles"), business("Rao Interiors"), 0xFF0D9488u, layout,
                                             halfTransparentLogo(hidden));
        };
        const QByteArray bytes = draw(qRgba(0, 0, 0, 0));
        const QString path = saved(dir, bytes);
        const QJsonObject objects = objectsOf(path);
        const QJsonObject catalog = valueOf(objects, objects.value("trailer").toObject().value("value").toObject().value("/Root"));

        // The sRGB output intent, with its ICC profile of three components.
        const QJsonArray intents = catalog.value("/OutputIntents").toArray();
        QCOMPARE(intents.size(), 1);
        const QJsonObject intent = valueOf(objects, intents.first());
        QCOMPARE(intent.value("/S").toString(), QStringLiteral("/GTS_PDFA1"));
        QCOMPARE(valueOf(objects, intent.value("/DestOutputProfile")).value("/N").toInt(), 3);
        QVERIFY(!streamOf(objects, catalog.value("/Metadata")).isEmpty());

        // Fonts embedded.
        const QStringList fonts = run(QStringLiteral("pdffonts"), {path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QRegularExpression(QStringLiteral("Identity-H\\s+yes\\b"))), qPrintable(font));

        // No soft mask on any image or graphics state, no transparency group on any page or form.
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const QJsonObject o = it.value().toObject();
            const QJsonObject dict = o.contains("stream") ? o.value("stream").toObject().value("dict").toObject()
                                                          : o.value("value").toObject();
            const QJsonValue mask = dict.value("/SMask");
            QVERIFY2(mask.isUndefined() || mask.toString() == QLatin1String("/None"), qPrintable(it.key()));
            QVERIFY2(dict.value("/Group").isUndefined(), qPrintable(it.key()));
            for (const char *alpha : {"/ca", "/CA"})
                QVERIFY2(dict.value(alpha).isUndefined() || dict.value(alpha).toDouble() == 1.0, qPrintable(it.key()));
        }

        // Where the logo is transparent the page shows what lies under it: beside the red half, the
        // colour of the page or of the logo's box, whatever colour the transparent pixels hide.
        const QImage page = firstPage(bytes);
        QRect redArea;
        for (int y = 0; y < page.height() / 4; ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QRgb c = page.pixel(x, y);
                if (qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) < 30)
                    redArea |= QRect(x, y, 1, 1);
            }
        QVERIFY(redArea.width() > 20);
        const QColor beside = page.pixelColor(redArea.right() + redArea.width() / 2, redArea.center().y());
        QFETCH(QColor, backdrop);
        QVERIFY2(qAbs(beside.red() - backdrop.red()) <= 3 && qAbs(beside.green() - backdrop.green()) <= 3 &&
                     qAbs(beside.blue() - backdrop.blue()) <= 3,
                 qPrintable(beside.name()));
        QCOMPARE(page, firstPage(draw(qRgba(255, 255, 255, 0))));
    }

    // The update keeps a file that is not ours as it is, and a second update still reads.
    void anUnexpectedFileIsLeftAsItIs()
    {
        const pdfarchive::DocumentInfo info{"T", "A", "S", "C", "P", QDateTime::currentDateTimeUtc()};
        QCOMPARE(pdfarchive::withDocumentInfo(QByteArray("not a pdf"), info), QByteArray("not a pdf"));
        QCOMPARE(pdfarchive::withDocumentInfo(QByteArray(), info), QByteArray());

        const QByteArray once = PdfGenerator::drawInvoice(invoice("Meera Textiles"), business("Rao Interiors"), 0xFF0D9488u,
                                                          PdfTemplate::classic);
        QTemporaryDir dir;
        const QString path = saved(dir, pdfarchive::withDocumentInfo(once, {"Again", "B", "S", "C", "P", QDateTime::currentDateTimeUtc()}));
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).contains("No syntax or stream encoding errors"));
        QCOMPARE(field(run(QStringLiteral("pdfinfo"), {path}), QStringLiteral("Title:\\s+([^\\n]*)")), QStringLiteral("Again"));
    }
};

QTEST_MAIN(TestPdfArchive)
#include "tst_pdf_archive.moc"

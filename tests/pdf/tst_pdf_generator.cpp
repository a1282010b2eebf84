// The printed quotation, invoice and rate card in every layout, read back with Qt PDF: what the page
// says (every line, the number, the client, the money, the taxes), how many pages it takes, and what
// becomes of the logo when its fetch fails. The first page of each is also written to PNG at twice the
// size for a look by eye (build/tests/pdf/png).

#include "core/utils/currency_formatter.h"
#include "features/pdf/domain/pdf_blocks.h"
#include "features/pdf/domain/pdf_generator.h"
#include "support/await.h"
#include "support/scripted_server.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using testsupport::Reply;
using testsupport::ScriptedServer;

namespace {

enum class Kind { quotation, invoice, rateCard };

constexpr QRgb teal = 0xFF0D9488u;

// Builds one item in the JSON shape the Quotation and Invoice parsers read. The tax_components key
// is added only when components are given, so a plain line carries just its tax_rate; the
// expectations below print such lines' tax under the business's tax label.
QJsonObject line(const QString &description, const QJsonValue &unit, double quantity, double price, double taxRate,
                 const QJsonArray &components = QJsonArray())
{
    QJsonObject o{{"description", description}, {"unit", unit}, {"quantity", quantity}, {"unit_price", price},
                  {"tax_rate", taxRate}};
    if (!components.isEmpty())
        o.insert("tax_components", components);
    return o;
}

// Two 9% components that together make the line's 18%; on the 25,000 design line each comes to
// 2,250, the CGST and SGST figures the layout test expects.
QJsonArray halves()
{
    return QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 9}}, QJsonObject{{"name", "SGST"}, {"rate", 9}}};
}

// The one client every document is made for; its GSTIN and phone are what
// billToShowsTheClientGstinOnQuotationsOnly tells apart between quotation and invoice.
QJsonObject clientJson()
{
    return {{"id", "c1"}, {"name", "Meera Textiles"}, {"email", "accounts@meera.in"}, {"phone", "+91 98450 11223"},
            {"gstin", "29AABCM1234F1Z5"}};
}

// Subtotal 35,000 = 25,000 + 7,000 + 3,000; CGST 2,250 + SGST 2,250 + IGST (the tax label) 1,260 + 540.
QJsonArray threeLines()
{
    // Only the first line is split into components, so its 4,500 tax goes to CGST and SGST while
    // the other two (1,260 + 540 = 1,800) fall under the tax label. Tax in all is 6,300, and
    // 35,000 + 6,300 = 41,300 is the default stored total, so by default no adjustment row is
    // expected.
    return {line("Website design and build", "project", 1, 25000, 18, halves()),
            line("Hosting (annual)", "year", 2, 3500, 18), line("Consulting hours", QJsonValue(), 2.5, 1200, 18)};
}

// The business every document is drawn for; its currency is left unset, which the expectations
// take to print as rupees. Only the fetching tests pass a logo URL.
Business business(const std::optional<QString> &logoUrl = std::nullopt)
{
    Business b;
    b.id = "b1";
    b.name = "Rao Interiors";
    b.ownerName = "Anil Rao";
    b.email = "anil@rao.in";
    b.phone = "+91 80 4123 4567";
    b.address = "12 MG Road";
    b.city = "Bengaluru";
    b.gstin = "29ABCDE1234F1Z5";
    // The label the expectations look for on tax rows of lines that bring no components of their
    // own.
    b.taxLabel = "IGST";
    b.logoUrl = logoUrl;
    return b;
}

// The stored subtotal stays 35,000 whatever items are passed, so tests that pass other items, such
// as the -18 discount case, expect the printed figures to come from the rows and compare only the
// stored total against them.
Quotation quotation(QJsonArray items = threeLines(), double total = 41300, const QJsonValue &notes = "Valid for 30 days.")
{
    return Quotation::fromJson(QJsonObject{{"id", "q1"}, {"number", "QT-0042"}, {"status", "sent"},
                                           {"client", clientJson()}, {"quote_date", "2025-03-05"},
                                           {"valid_until", "2025-04-04"}, {"items", items}, {"subtotal", 35000},
                                           {"total", total}, {"notes", notes}});
}

// Shared by invoice() and taxInvoice(). The due date carries a time of day in UTC, and the layout
// test expects it printed as the plain date "20 Mar 2025".
QJsonObject invoiceJson(QJsonArray items, double total, double paid, const QJsonValue &notes)
{
    return QJsonObject{{"id", "i1"}, {"number", "INV-0107"}, {"status", "partial"}, {"client", clientJson()},
                       {"invoice_date", "2025-03-05"}, {"due_date", "2025-03-20T18:30:00Z"}, {"items", items},
                       {"subtotal", 35000}, {"total", total}, {"amount_paid", paid}, {"notes", notes}};
}

// By default 10,000 is paid against 41,300, leaving the 31,300 balance the layout test looks for.
Invoice invoice(QJsonArray items = threeLines(), double total = 41300, double paid = 10000,
                const QJsonValue &notes = "Bank: HDFC 0012 3456 7890, IFSC HDFC0000123.")
{
    return Invoice::fromJson(invoiceJson(std::move(items), total, paid, notes));
}

// Three services chosen to cover the rate card's cases: one with a description, one with an empty
// unit and a fractional rate of 185,000.5, and one with the two-word unit "sq ft".
QList<Service> services()
{
    QList<Service> list;
    for (const QJsonObject &o : {QJsonObject{{"id", "s1"}, {"name", "Interior consultation"},
                                             {"description", "Site visit and a written plan"}, {"rate", 2500},
                                             {"unit", "visit"}},
                                 QJsonObject{{"id", "s2"}, {"name", "Modular kitchen"}, {"rate", 185000.5},
                                             {"unit", ""}},
                                 QJsonObject{{"id", "s3"}, {"name", "Wardrobe"}, {"rate", 1450}, {"unit", "sq ft"}}})
        list << Service::fromJson(o);
    return list;
}

// Uses the synchronous drawing calls, which take an image already in hand; an empty QImage means
// no logo. The rate card's date is fixed so that "5 Mar 2025" can be expected. The final return is
// reached only for a value outside the enum.
QByteArray draw(Kind kind, PdfTemplate layout, const QImage &logo = QImage())
{
    switch (kind) {
    case Kind::quotation:
        return PdfGenerator::drawQuotation(quotation(), business(), teal, layout, logo);
    case Kind::invoice:
        return PdfGenerator::drawInvoice(invoice(), business(), teal, layout, logo);
    case Kind::rateCard:
        return PdfGenerator::drawRateCard(teal, business(), Client::fromJson(clientJson()), services(), layout, logo,
                                          QDate(2025, 3, 5));
    }
    return {};
}

// A PDF read back: its pages' sizes and texts.
struct Read {
    // Stays zero, with both lists empty, when the PDF does not load; callers compare pages before
    // they index sizes or texts.
    int pages = 0;
    QList<QSizeF> sizes;
    QStringList texts;
    // Joins the pages with newlines so one contains() searches the whole document; a piece split
    // across a page break would not be found whole.
    QString all() const { return texts.join(QLatin1Char('\n')); }
};

// With `pictures`, every page is also rendered at twice its size in points.
Read readBack(const QByteArray &bytes, QList<QImage> *pictures = nullptr)
{
    QPdfDocument document;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    (void)QTest::qWaitFor([&] {
        return document.status() == QPdfDocument::Status::Ready || document.status() == QPdfDocument::Status::Error;
    }, 5000);
    Read read;
    // Error, or a document still loading after the wait, yields the empty Read.
    if (document.status() != QPdfDocument::Status::Ready)
        return read;
    read.pages = document.pageCount();
    for (int p = 0; p < read.pages; ++p) {
        read.sizes << document.pagePointSize(p);
        read.texts << document.getAllText(p).text();
    }
    // Twice the point size: an A4 page of 595.28 × 841.89 points becomes a 1191 × 1684 image, as
    // toSize rounds to the nearest pixel.
    for (int p = 0; pictures && p < read.pages; ++p)
        *pictures << document.render(p, (document.pagePointSize(p) * 2).toSize());
    return read;
}

QString pngDir()
{
    // A png folder beside the test executable, made on demand; if it cannot be made, the later
    // save fails its QVERIFY.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/png");
    QDir().mkpath(dir);
    return dir;
}

// A 64 × 32 logo, pure red, so that it can be told apart from every colour of the layouts.
QImage redLogo()
{
    // RGB32 has no alpha, so every pixel is opaque pure red, which hasRed can match exactly.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    return image;
}

// Encodes the image as PNG bytes for use as a scripted server reply's body.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Samples every second pixel of every second row, a quarter of the page, and accepts a channel
// difference under 8 to allow for smoothing at edges. Any mark at least two pixels square, one
// point at this render scale, contains a sampled pixel and so is found.
bool hasColor(const QImage &page, QRgb color)
{
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2) {
            const QRgb c = page.pixel(x, y);
            if (qAbs(qRed(c) - qRed(color)) < 8 && qAbs(qGreen(c) - qGreen(color)) < 8 && qAbs(qBlue(c) - qBlue(color)) < 8)
                return true;
        }
    return false;
}

bool hasRed(const QImage &page) { return hasColor(page, qRgb(255, 0, 0)); }

// Zero-padded to two digits, so 7 gives "Work item 07 done"; no description is then part of
// another ("01" is not inside "10"), which lets count() check that each appears once.
QString workItem(int i) { return QStringLiteral("Work item %1 done").arg(i, 2, 10, QLatin1Char('0')); }

// Every line is one hour at 100, so count lines come to count × 100 before tax, or count × 118 at
// 18%; these are the totals the callers store, so no adjustment row appears.
QJsonArray numberedLines(int count, double taxRate = 0)
{
    QJsonArray items;
    for (int i = 1; i <= count; ++i)
        items << line(workItem(i), "hour", 1, 100, taxRate);
    return items;
}

// The invoice in GST form: a supply to another state, so one IGST row per rate.
Invoice taxInvoice(QJsonArray items, double total, const QJsonValue &notes)
{
    // Nothing is paid; the place of supply and an inter supply type are added on top of the plain
    // invoice JSON.
    QJsonObject o = invoiceJson(std::move(items), total, 0, notes);
    o.insert("place_of_supply", QJsonObject{{"code", "27"}, {"name", "Maharashtra"}});
    o.insert("supply_type", "inter");
    return Invoice::fromJson(o);
}

// A PDF kept open to ask where its text lies, in points from the page's top left.
struct Positions {
    // Declared before the document, so it is built first and destroyed last, and the device
    // outlives the document that reads from it.
    QBuffer buffer;
    QPdfDocument document;

    explicit Positions(const QByteArray &pdf)
    {
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    int pages() { return document.pageCount(); }
    QString text(int page) { return document.getAllText(page).text(); }
    // Where `length` characters from `from` in the page's text are drawn.
    QRectF place(int page, qsizetype from, qsizetype length)
    {
        // The offsets count characters in text(page) for the same page, so callers must take them
        // from that string; they are narrowed to int for the selection call.
        return document.getSelectionAtIndex(page, int(from), int(length)).boundingRectangle();
    }
    // Every piece of text on the page.
    QList<QRectF> runs(int page)
    {
        QList<QRectF> rects;
        // One polygon per run of text; its bounding box is what the margin checks compare with the
        // body's edges.
        for (const QPolygonF &run : document.getAllText(page).bounds())
            rects << run.boundingRect();
        return rects;
    }
};

// The body's right edge: the page less its 40-point margin in every layout.
constexpr qreal bodyRight = 595.28 - 40;

QString squeezed(QString text)
{
    // Removes every whitespace character, line breaks included, so a value broken over lines or
    // split into single letters still matches as one string.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Expectations go through the same formatter as the documents, so they match the printed form
// exactly, grouping and symbol included.
QString money(double amount) { return CurrencyFormatter::format(amount, QStringLiteral("INR")); }

} // namespace

// QTest data columns and QFETCH need both types registered as metatypes.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(PdfTemplate)

class TestPdfGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sends QStandardPaths locations to test-only folders, so the run does not touch the user's
    // real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void everyLayoutPrintsTheWholeDocument_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<QStringList>("expected");
        const QStringList lines{"Website design and build", "Hosting (annual)", "Consulting hours"};
        // 1,800 is the IGST on the two lines without components (1,260 + 540), and the two 2,250s
        // are the first line's CGST and SGST halves.
        const QStringList quoted = lines + QStringList{"QUOTATION", "QT-0042", "Meera Textiles", "GSTIN: 29AABCM1234F1Z5",
                                                       "5 Mar 2025", "4 Apr 2025", money(25000), money(7000),
                                                       money(3000), money(35000), "CGST", "SGST", "IGST",
                                                       money(2250), money(1800), money(41300), "Grand Total",
                                                       "Notes", "Valid for 30 days."};
        // The invoice shows the client's email, the due date from its UTC timestamp, and a 31,300
        // balance, 41,300 less the 10,000 paid.
        const QStringList invoiced = lines + QStringList{"INVOICE", "INV-0107", "Meera Textiles", "accounts@meera.in",
                                                         "20 Mar 2025", money(35000), "IGST", money(1800),
                                                         money(41300), "Amount paid", money(10000), "Balance due",
                                                         money(31300), "HDFC0000123"};
        const QStringList card{"RATE CARD", "Meera Textiles", "GSTIN: 29AABCM1234F1Z5", "Interior consultation",
                               "Site visit and a written plan", "Modular kitchen", "Wardrobe", money(2500),
                               money(185000.5), money(1450), "sq ft", "5 Mar 2025", "Services"};
        // Three rows per layout, tagged like "<layout> invoice"; the tag later names the PNG
        // written for that row.
        for (PdfTemplate layout : pdf_template::all()) {
            const QByteArray name = pdf_template::name(layout).toLatin1();
            QTest::newRow((name + " quotation").constData()) << Kind::quotation << layout << quoted;
            QTest::newRow((name + " invoice").constData()) << Kind::invoice << layout << invoiced;
            QTest::newRow((name + " rate card").constData()) << Kind::rateCard << layout << card;
        }
    }
    void everyLayoutPrintsTheWholeDocument()
    {
        QFETCH(Kind, kind);
        QFETCH(PdfTemplate, layout);
        QFETCH(QStringList, expected);
        // The quotations carry a logo in the pictures, so that its place can be checked by eye too.
        const QByteArray bytes = draw(kind, layout, kind == Kind::quotation ? redLogo() : QImage());
        QList<QImage> pictures;
        const Read read = readBack(bytes, &pictures);
        QCOMPARE(read.pages, 1);
        // A4 in points, with half a point allowed for rounding.
        QVERIFY(qAbs(read.sizes[0].width() - 595.28) < 0.5);
        QVERIFY(qAbs(read.sizes[0].height() - 841.89) < 0.5);
        const QString text = read.all();
        for (const QString &piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" missing from:\n") + text));
        // The business letterhead: upper case only in the bold layout.
        QCOMPARE(text.contains(QStringLiteral("RAO INTERIORS")), layout == PdfTemplate::bold);
        QVERIFY(text.contains(QStringLiteral("Rao Interiors"), Qt::CaseInsensitive));
        QVERIFY(text.contains(QStringLiteral("Generated by Dorvelta")));
        // A one-page document has no page footer.
        QVERIFY(!text.contains(QStringLiteral("Page 1 of")));
        QVERIFY(hasColor(pictures.first(), teal)); // at least the title and the table header
        QCOMPARE(hasRed(pictures.first()), kind == Kind::quotation);
        // Spaces in the data tag become underscores in the file name.
        QVERIFY(pictures.first().save(pngDir() + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                           + QStringLiteral(".png")));
    }

    void billToShowsTheClientGstinOnQuotationsOnly()
    {
        const QString gstin = QStringLiteral("29AABCM1234F1Z5");
        QVERIFY(readBack(draw(Kind::quotation, PdfTemplate::classic)).all().contains(gstin));
        const QString invoiceText = readBack(draw(Kind::invoice, PdfTemplate::classic)).all();
        QVERIFY(invoiceText.contains(QStringLiteral("+91 98450 11223")));
        // The client's GSTIN must be absent from the invoice; the business's own GSTIN differs, so
        // it cannot cause a false match.
        QVERIFY(!invoiceText.contains(gstin));
    }

    void amountsAreInTheBusinessCurrency()
    {
        Business dollars = business();
        dollars.currency = QStringLiteral("USD");
        const QString text =
            readBack(PdfGenerator::drawInvoice(invoice(), dollars, teal, PdfTemplate::bold)).all();
        // With USD set, both the grand total and the 31,300 balance show dollars, and the rupee
        // sign appears nowhere.
        QVERIFY(text.contains(QStringLiteral("$41,300.00")));
        QVERIFY(text.contains(QStringLiteral("$31,300.00")));
        QVERIFY(!text.contains(QStringLiteral("\u20B9")));
    }

    void totalsReconcileWithTheStoredTotal_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The rows come to 41,300, so a matching stored total with nothing paid shows the grand
        // total alone.
        QTest::newRow("rows add up, nothing paid")
            << 41300.0 << 0.0 << QStringList{"Grand Total", money(41300)}
            << QStringList{"Adjustment", "Amount paid", "Balance due"};
        // Stored 41,300.01 is 0.01 above the rows, so a 0.01 adjustment is printed and the grand
        // total shows the stored figure.
        QTest::newRow("stored total a paisa higher")
            << 41300.01 << 0.0 << QStringList{"Adjustment", money(0.01), money(41300.01)} << QStringList{"Amount paid"};
        // Stored 41,299.5 is 0.5 below the rows, which gives a -0.5 adjustment; with nothing paid
        // no balance row appears.
        QTest::newRow("stored total lower")
            << 41299.5 << 0.0 << QStringList{"Adjustment", money(-0.5)} << QStringList{"Balance due"};
        // 400 paid against 41,300 leaves 40,900 due, and with the rows adding up no adjustment is
        // printed.
        QTest::newRow("part paid") << 41300.0 << 400.0 << QStringList{"Amount paid", money(400), "Balance due", money(40900)}
                                   << QStringList{"Adjustment"};
    }
    void totalsReconcileWithTheStoredTotal()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString text =
            readBack(PdfGenerator::drawInvoice(invoice(threeLines(), total, paid), business(), teal, PdfTemplate::minimal))
                .all();
        for (const QString &piece : present)
            QVERIFY2(text.contains(piece), qPrintable(piece));
        for (const QString &piece : absent)
            QVERIFY2(!text.contains(piece), qPrintable(piece));
    }

    void aTaxThatAddsToNothingGetsNoRowButCounts()
    {
        // A discount line's negative tax cancels nothing else: IGST comes to -18, which gets no row
        // but still counts, so a stored total of -18 needs no adjustment.
        QJsonArray items{line("Fitting", "unit", 1, 100, 0), line("Goodwill discount", "unit", 1, -100, 18)};
        // Subtotal 100 - 100 = 0, tax 0 + 18% of -100 = -18, so the rows come to the -18 stored
        // here.
        const QString text = readBack(PdfGenerator::drawQuotation(quotation(items, -18, QJsonValue()), business(), teal,
                                                                  PdfTemplate::classic))
                                 .all();
        QVERIFY2(text.contains(QStringLiteral("Goodwill discount")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("IGST")));
        QVERIFY(!text.contains(QStringLiteral("Adjustment")));
        QVERIFY(text.contains(money(-18)));
        // Empty notes leave the notes section out.
        QVERIFY(!text.contains(QStringLiteral("Notes")));
    }

    void cellsAndDatesAreWrittenAsPrinted()
    {
        // 2 × 10 = 20, 2.5 × 10 = 25 and 2 × 7.125 = 14.25 add up to 59.25, the stored total, so
        // no adjustment row appears.
        QJsonArray items{line("Whole quantity", "m", 2, 10, 0), line("Half quantity", QJsonValue(), 2.5, 10, 0),
                         line("Priced to a tenth of a paisa", "g", 2, 7.125, 0)};
        Quotation q = quotation(items, 59.25, QJsonValue());
        // Set after parsing, to a value that is no date at all.
        q.validUntil = QStringLiteral("soon");
        const QString text = readBack(PdfGenerator::drawQuotation(q, business(), teal, PdfTemplate::classic)).all();
        QVERIFY(text.contains(QStringLiteral("2.5")));
        // No "2.0" anywhere shows the whole quantity printed as "2".
        QVERIFY(!text.contains(QStringLiteral("2.0")));
        QVERIFY(text.contains(QStringLiteral("\u2014"))); // the line without a unit
        QVERIFY(text.contains(QStringLiteral("soon")));   // a date that does not parse, as written
        // The price as set, so that it gives the amount printed beside it.
        QVERIFY2(text.contains(QStringLiteral("\u20B97.125 \u20B914.25")), qPrintable(text));
        QVERIFY(text.contains(money(10)));
        // The helper is called directly. The second case expects 5 Mar even though 23:30 UTC is
        // already the 6th in zones east of UTC, so the date must not be moved into local time.
        QCOMPARE(pdfblocks::fmtDate(QString()), QStringLiteral("\u2014"));
        QCOMPARE(pdfblocks::fmtDate(QStringLiteral("2025-03-05T23:30:00Z")), QStringLiteral("5 Mar 2025"));
    }

    void longDocumentsContinueOnFurtherPages_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        // One row per layout, tagged with the layout's name.
        for (PdfTemplate layout : pdf_template::all())
            QTest::newRow(pdf_template::name(layout).toLatin1().constData()) << layout;
    }
    void longDocumentsContinueOnFurtherPages()
    {
        QFETCH(PdfTemplate, layout);
        QList<QImage> pictures;
        const Read read =
            readBack(PdfGenerator::drawInvoice(invoice(numberedLines(60), 6000, 0), business(), teal, layout), &pictures);
        QVERIFY(read.pages > 1);
        const QString all = read.all();
        for (int i = 1; i <= 60; ++i) {
            const QString description = QStringLiteral("Work item %1 done").arg(i, 2, 10, QLatin1Char('0'));
            // Exactly once: no line is dropped or repeated across a page break.
            QVERIFY2(all.count(description) == 1, qPrintable(description + QStringLiteral(" in:\n") + all));
        }
        for (int p = 0; p < read.pages; ++p) {
            QVERIFY(qAbs(read.sizes[p].height() - 841.89) < 0.5);
            // Every page but the last must repeat the table header; the last may hold only the
            // close.
            QVERIFY2(read.texts[p].contains(QStringLiteral("DESCRIPTION")) || p == read.pages - 1,
                     "every page with lines repeats the table header");
            QVERIFY(read.texts[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(read.pages)));
            // The totals and the signature come once, after the last line.
            QCOMPARE(read.texts[p].contains(QStringLiteral("Grand Total")), p == read.pages - 1);
            QCOMPARE(read.texts[p].contains(QStringLiteral("Authorised Signatory")), p == read.pages - 1);
        }
        QVERIFY(read.texts.last().contains(money(6000)));
        QVERIFY(read.texts.first().contains(QStringLiteral("INV-0107")));
        // The letterhead opens the first page only; later pages name the business and the document.
        for (int p = 1; p < read.pages; ++p) {
            QVERIFY(!read.texts[p].contains(QStringLiteral("anil@rao.in")));
            QVERIFY(read.texts[p].contains(QStringLiteral("Rao Interiors")));
            QVERIFY(read.texts[p].contains(QStringLiteral("Invoice INV-0107 (continued)")));
        }
        // Files are named by layout and page number, such as "long_invoice_<layout>_page2.png".
        const QString name = QStringLiteral("/long_invoice_") + pdf_template::name(layout);
        for (int p = 0; p < read.pages; ++p)
            QVERIFY(pictures[p].save(pngDir() + name + QStringLiteral("_page%1.png").arg(p + 1)));
    }

    // Whatever the number of lines, no page holds only the totals or the notes: the last two lines go
    // with the totals, and every page after the first names the business and the document.
    void noPageHoldsOnlyTheCloseAndLaterPagesNameTheDocument_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<bool>("withNotes");
        QTest::addColumn<bool>("gstForm");
        // Four rows per layout: with and without notes, plain and in GST form.
        for (PdfTemplate layout : pdf_template::all())
            for (bool notes : {false, true})
                for (bool gstForm : {false, true})
                    QTest::addRow("%s%s%s", pdf_template::name(layout).toLatin1().constData(), notes ? " with notes" : "",
                                  gstForm ? " in GST form" : "")
                        << layout << notes << gstForm;
    }
    void noPageHoldsOnlyTheCloseAndLaterPagesNameTheDocument()
    {
        QFETCH(PdfTemplate, layout);
        QFETCH(bool, withNotes);
        QFETCH(bool, gstForm);
        // A three-line note, so the close may need room for more than one line of notes.
        const QJsonValue notes = withNotes ? QJsonValue("Bank: HDFC 0012 3456 7890, IFSC HDFC0000123.\n"
                                                        "Payment within 15 days of the invoice date.\nThank you.")
                                           : QJsonValue();
        // The GST form's later pages say "Tax invoice" in place of "Invoice".
        const QString continued = (gstForm ? QStringLiteral("Tax invoice") : QStringLiteral("Invoice"))
                                  + QStringLiteral(" INV-0107 (continued)");
        int longest = 0;
        // Each count from 8 to 40 moves the break to a new place relative to the last lines, the
        // totals and the notes.
        for (int count = 8; count <= 40; ++count) {
            // In GST form each 100 line carries 18%, so count × 118 matches the rows and the total
            // needs no adjustment.
            const QByteArray pdf =
                gstForm ? PdfGenerator::drawInvoice(taxInvoice(numberedLines(count, 18), count * 118.0, notes), business(),
                                                    teal, layout)
                        : PdfGenerator::drawInvoice(invoice(numberedLines(count), count * 100.0, 0, notes), business(),
                                                    teal, layout);
            const Read read = readBack(pdf);
            const QByteArray where = QByteArray::number(count) + " lines";
            QVERIFY2(read.pages >= 1, where);
            longest = std::max(longest, read.pages);
            for (int p = 0; p < read.pages; ++p) {
                const QString &page = read.texts[p];
                // Every page, the last included, holds at least one line.
                QVERIFY2(page.contains(QStringLiteral("Work item")), where + ": a page without lines:\n" + page.toUtf8());
                if (page.contains(QStringLiteral("Grand Total"))) {
                    // Whichever page carries the totals must also carry the last two lines.
                    QVERIFY2(page.contains(workItem(count)) && page.contains(workItem(count - 1)),
                             where + ": the totals without the last two lines");
                }
                if (p > 0) {
                    QVERIFY2(page.contains(continued) && page.contains(QStringLiteral("Rao Interiors")),
                             where + ": a later page that does not name the document");
                    QVERIFY2(page.contains(QStringLiteral("DESCRIPTION")), where);
                }
                if (read.pages > 1)
                    QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(read.pages)), where);
            }
            QVERIFY2(read.texts.last().contains(QStringLiteral("Authorised Signatory")), where);
            if (withNotes)
                QVERIFY2(read.all().contains(QStringLiteral("Thank you.")), where);
        }
        // Without this, a layout that never overflowed in the sweep would pass without testing any
        // break.
        QVERIFY(longest >= 2); // the sweep crosses at least one page break
    }

    // Amounts up to ₹99,99,99,999.99 and quantities of nine characters fit their cells on one line,
    // right-aligned, in order, within the body; the table's amounts end where the totals' do.
    void numbersStayInsideTheirCells_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<bool>("gstForm");
        for (PdfTemplate layout : pdf_template::all())
            for (bool gstForm : {false, true})
                QTest::addRow("%s%s", pdf_template::name(layout).toLatin1().constData(), gstForm ? " in GST form" : "")
                    << layout << gstForm;
    }
    void numbersStayInsideTheirCells()
    {
        QFETCH(PdfTemplate, layout);
        QFETCH(bool, gstForm);
        struct Row {
            QString description, quantity, price, amount;
        };
        // The GST form adds 18% to the small lines only, so that no amount passes the largest one.
        const QList<Row> rows{{"Largest order", "1", money(999999999.99), money(999999999.99)},
                              {"Crore order", "1", money(125000000), gstForm ? money(147500000) : money(125000000)},
                              {"Long quantity", "123456.75", CurrencyFormatter::formatPrice(7.125),
                               gstForm ? money(1037962.62) : money(879629.34)}};
        const QJsonArray items{line(rows[0].description, "nos", 1, 999999999.99, 0),
                               line(rows[1].description, "nos", 1, 125000000, gstForm ? 18 : 0),
                               line(rows[2].description, "kg", 123456.75, 7.125, gstForm ? 18 : 0)};
        // Near enough to the lines' sum for an adjustment row, and ending in a 9 like the largest line.
        const double total = gstForm ? 1148537962.69 : 1125879629.39;
        const QByteArray pdf = gstForm ? PdfGenerator::drawInvoice(taxInvoice(items, total, QJsonValue()), business(),
                                                                   teal, layout)
                                       : PdfGenerator::drawInvoice(invoice(items, total, 0, QJsonValue()), business(),
                                                                   teal, layout);
        Positions doc(pdf);
        QCOMPARE(doc.pages(), 1);
        const QString text = doc.text(0);
        // Every run must lie between the 40-point left margin and bodyRight, with half a point of
        // slack.
        for (const QRectF &run : doc.runs(0))
            QVERIFY2(run.left() >= 40 - 0.5 && run.right() <= bodyRight + 0.5,
                     qPrintable(QStringLiteral("text at %1..%2").arg(run.left()).arg(run.right())));

        // The Subtotal marks where the last row's text ends.
        const qsizetype totalsAt = text.indexOf(QStringLiteral("Subtotal"));
        // The total is searched only after "Grand Total", so the figure found is the grand total's
        // and not an equal amount higher up.
        const qsizetype grandAt = text.indexOf(money(total), text.indexOf(QStringLiteral("Grand Total")));
        QVERIFY2(totalsAt > 0 && grandAt > 0, qPrintable(text));
        const qreal totalsRight = doc.place(0, grandAt, money(total).size()).right();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const Row &row = rows[r];
            const qsizetype start = text.indexOf(row.description);
            // A row's text runs from its description to the next row's description, or to Subtotal
            // for the last row.
            const qsizetype end = r + 1 < rows.size() ? text.indexOf(rows[r + 1].description) : totalsAt;
            const qsizetype quantityAt = text.indexOf(row.quantity, start + row.description.size());
            const qsizetype priceAt = text.indexOf(row.price, quantityAt + row.quantity.size());
            // lastIndexOf takes the row's last match, so in the largest row the amount is not
            // mistaken for the equal rate before it.
            const qsizetype amountAt = text.lastIndexOf(row.amount, end - 1);
            QVERIFY2(start >= 0 && quantityAt > start && priceAt > quantityAt && amountAt >= priceAt && amountAt < end,
                     qPrintable(row.description + QStringLiteral(" not on one line each in:\n") + text));
            const QRectF quantity = doc.place(0, quantityAt, row.quantity.size());
            const QRectF price = doc.place(0, priceAt, row.price.size());
            const QRectF amount = doc.place(0, amountAt, row.amount.size());
            // One line each: a value broken over two lines would be twice as tall.
            for (const QRectF &cell : {quantity, price, amount})
                QVERIFY2(cell.height() < 12, qPrintable(row.description));
            // Left to right with no overlap: the quantity ends before the rate starts, and the
            // rate before the amount.
            QVERIFY2(quantity.right() < price.left() && price.right() < amount.left(),
                     qPrintable(QStringLiteral("%1: quantity %2..%3, rate %4..%5, amount %6..%7")
                                    .arg(row.description).arg(quantity.left()).arg(quantity.right()).arg(price.left())
                                    .arg(price.right()).arg(amount.left()).arg(amount.right())));
            // Text is placed by the edges of its ink, which differ a little from digit to digit: the
            // totals end in the largest line's last digit, and the other lines come within a digit's.
            QVERIFY2(qAbs(amount.right() - totalsRight) < (r == 0 ? 0.3 : 1.0),
                     qPrintable(QStringLiteral("%1 ends at %2, the totals at %3").arg(row.description).arg(amount.right()).arg(totalsRight)));
        }
    }

    // A number past what any column can hold breaks in its cell instead of running off the page.
    void anAbsurdNumberBreaksInItsCell()
    {
        // Quantity and price far past any column; the stored total of 1 makes an adjustment row
        // that is huge as well, and it must also stay within the body.
        const QJsonArray items{line("Beyond all reason", "nos", 123456789012.5, 98765432109876.5, 0)};
        for (PdfTemplate layout : pdf_template::all()) {
            for (const QByteArray &pdf : {PdfGenerator::drawInvoice(invoice(items, 1, 0, QJsonValue()), business(), teal, layout),
                                          PdfGenerator::drawInvoice(taxInvoice(items, 1, QJsonValue()), business(), teal, layout)}) {
                Positions doc(pdf);
                QCOMPARE(doc.pages(), 1);
                // Whitespace is taken out because the quantity may be broken over lines inside its
                // cell.
                QVERIFY(squeezed(doc.text(0)).contains(QStringLiteral("123456789012.5")));
                for (const QRectF &run : doc.runs(0))
                    QVERIFY2(run.left() >= 40 - 0.5 && run.right() <= bodyRight + 0.5,
                             qPrintable(pdf_template::name(layout) + QStringLiteral(": text at %1..%2").arg(run.left()).arg(run.right())));
            }
        }
    }

    // Text on the brand colour, the brand colour as text and the greys read at 4.5:1 or better.
    void textReadsOnEveryBrandColourAndGrey_data()
    {
        QTest::addColumn<QColor>("color");
        // Every brand preset, then white, yellow, a mid grey and black, to test the ends of the
        // range.
        for (const PdfBrandPreset &preset : pdf_brand::presets())
            QTest::newRow(preset.name.toLatin1().constData()) << QColor::fromRgba(preset.color);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(0xFF, 0xEB, 0x3B);
        QTest::newRow("the grey between") << QColor(0x76, 0x76, 0x76);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void textReadsOnEveryBrandColourAndGrey()
    {
        QFETCH(QColor, color);
        const QColor white(Qt::white);
        // The ink chosen for text on a fill of this colour must reach 4.5:1 against it.
        QVERIFY(pdfblocks::contrast(pdfblocks::inkOn(color), color) >= 4.5);
        // The colour as text on white must also reach 4.5:1, after whatever darkening inkOnWhite
        // applies.
        QVERIFY(pdfblocks::contrast(pdfblocks::inkOnWhite(color), white) >= 4.5);
        // A brand colour that reads already is kept as it is.
        if (pdfblocks::contrast(color, white) >= 4.5)
            QCOMPARE(pdfblocks::inkOnWhite(color), color);
        // Each grey is checked on both white paper and the stripe fill.
        for (const QColor &grey : {pdfblocks::colors::contact, pdfblocks::colors::label, pdfblocks::colors::faint})
            for (const QColor &paper : {white, pdfblocks::colors::stripe})
                QVERIFY2(pdfblocks::contrast(grey, paper) >= 4.5, qPrintable(grey.name() + QStringLiteral(" on ") + paper.name()));
    }

    void aLongNoteContinuesOnTheNextPage()
    {
        QStringList note;
        // Ninety lines numbered 001 to 090, so no line is part of another and count() can check
        // that each appears once.
        for (int i = 1; i <= 90; ++i)
            note << QStringLiteral("Condition %1 applies to every delivery and every visit made under this quotation")
                        .arg(i, 3, 10, QLatin1Char('0'));
        QList<QImage> pictures;
        const Read read = readBack(PdfGenerator::drawQuotation(quotation(threeLines(), 41300, note.join('\n')), business(),
                                                               teal, PdfTemplate::classic),
                                   &pictures);
        QVERIFY(read.pages > 1);
        // Qt PDF reads a page that is one tall column of lines as vertical writing and splits it into
        // single letters, so the lines are looked for with the blanks taken out.
        const QString all = squeezed(read.all());
        for (const QString &line : note)
            QVERIFY2(all.count(squeezed(line)) == 1, qPrintable(line));
        // The totals come first on page one and the notes follow them, so the note overflows onto
        // later pages, with the signature on the last.
        QVERIFY(read.texts.first().contains(QStringLiteral("Grand Total")));
        QVERIFY(read.texts.last().contains(QStringLiteral("Authorised Signatory")));
        QVERIFY(pictures.last().save(pngDir() + QStringLiteral("/long_notes_last_page.png")));
    }

    void aLongRateCardNamesItsClientOnLaterPages()
    {
        QList<Service> many;
        // Seventy services with rates from 101 to 170, all sharing one unit.
        for (int i = 1; i <= 70; ++i)
            many << Service::fromJson(QJsonObject{{"id", QStringLiteral("s%1").arg(i)}, {"name", workItem(i)},
                                                  {"rate", 100 + i}, {"unit", "visit"}});
        const Read read = readBack(PdfGenerator::drawRateCard(teal, business(), Client::fromJson(clientJson()), many,
                                                              PdfTemplate::minimal, QImage(), QDate(2025, 3, 5)));
        QVERIFY(read.pages > 1);
        for (int p = 1; p < read.pages; ++p) {
            QVERIFY(read.texts[p].contains(QStringLiteral("Rate card for Meera Textiles (continued)")));
            QVERIFY(read.texts[p].contains(QStringLiteral("SERVICE")));
        }
        // The last page is never one service alone.
        QVERIFY(read.texts.last().contains(workItem(69)));
    }

    void aShortDocumentIsOnePage()
    {
        // One line, one hour at 100, in the corporate layout.
        const Read read = readBack(PdfGenerator::drawInvoice(invoice(numberedLines(1), 100, 0), business(), teal,
                                                             PdfTemplate::corporate));
        QCOMPARE(read.pages, 1);
        QVERIFY(read.all().contains(QStringLiteral("Work item 01 done")));
        QVERIFY(read.all().contains(QStringLiteral("Authorised Signatory")));
        // The signature fits on the single page, and no page footer is printed.
        QVERIFY(!read.all().contains(QStringLiteral("Page 1 of")));
    }

    void theLogoIsFetchedAndDrawn_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("drawn");
        // Only a 200 reply with a real PNG should bring the logo onto the page.
        QTest::newRow("png") << Reply::raw(200, "image/png", png(redLogo())) << true;
        QTest::newRow("not found") << Reply::error(404, "No such file") << false;
        QTest::newRow("not an image") << Reply::raw(200, "image/png", "this is not a picture") << false;
        // A 500 whose body is a valid PNG is still not drawn, so the status decides, not the body.
        QTest::newRow("server error with a picture") << Reply::raw(500, "image/png", png(redLogo())) << false;
    }
    void theLogoIsFetchedAndDrawn()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, drawn);
        ScriptedServer server;
        QVERIFY(server.listen());
        // A path of its own per row, so that no row reads another's answer from the cache.
        const QString path = QStringLiteral("/media/logo-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                             + QStringLiteral(".png");
        server.on("GET", path, reply);
        // The same URL is used once per layout, and every layout must show the same outcome.
        for (PdfTemplate layout : pdf_template::all()) {
            const QByteArray bytes = testsupport::await(
                PdfGenerator::invoice(invoice(), business(server.baseUrl() + path), teal, layout));
            QList<QImage> pictures;
            const Read read = readBack(bytes, &pictures);
            QCOMPARE(read.pages, 1);
            QVERIFY(read.all().contains(QStringLiteral("INV-0107")));
            QCOMPARE(hasRed(pictures.first()), drawn);
        }
        // The server must have been asked at least once, so the undrawn rows fail because of the
        // reply and not because no fetch was made.
        QVERIFY(!server.requests("GET", path).isEmpty());
    }

    void onlyWebAddressesAreFetched()
    {
        // A stored logo path that names a local file is not read from this machine's disk.
        QTemporaryDir dir;
        // The temporary folder and the logo file in it are removed when the test ends.
        const QString file = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(redLogo().save(file));
        const QByteArray bytes = testsupport::await(PdfGenerator::quotation(
            quotation(), business(QUrl::fromLocalFile(file).toString()), teal, PdfTemplate::classic));
        QList<QImage> pictures;
        QCOMPARE(readBack(bytes, &pictures).pages, 1);
        QVERIFY(!hasRed(pictures.first()));
    }

    void theAsyncRateCardMatchesItsList()
    {
        const QByteArray bytes = testsupport::await(PdfGenerator::rateCard(
            teal, business(), Client::fromJson(clientJson()), services(), PdfTemplate::bold));
        const QString text = readBack(bytes).all();
        for (const Service &s : services())
            QVERIFY(text.contains(s.name));
        // The rate card counts its services, and three were passed.
        QVERIFY2(text.contains(QStringLiteral("Services: 3")), qPrintable(text));
    }
};

QTEST_MAIN(TestPdfGenerator)
#include "tst_pdf_generator.moc"

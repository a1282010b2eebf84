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

// Opaque teal in ARGB, passed as the brand colour to every drawing in this file so that only the
// document data changes between runs.
constexpr QRgb teal = 0xFF0D9488u;

// Builds a line's tax_components array with one part, or two when second is non-null;
// split("IGST", 18) therefore yields a single IGST part and secondRate is ignored.
QJsonArray split(const char *first, double firstRate, const char *second = nullptr, double secondRate = 0)
{
    QJsonArray parts{QJsonObject{{"name", first}, {"rate", firstRate}}};
    if (second)
        parts << QJsonObject{{"name", second}, {"rate", secondRate}};
    return parts;
}

// Every line is in "nos". A null hsn leaves hsn_sac out entirely rather than storing null, and an
// empty components array leaves tax_components out, which is how the plain lines carry no HSN and,
// on their second line, no split.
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

// All GST fields (GSTIN, state code, LUT reference) are filled whatever the registration, so the
// plain and GST pages differ only in gstRegistration and in the document data.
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

// The defaults are a Karnataka (29) client, matching the "inter" supply, while the supplier sits
// in state 27.
QJsonObject clientJson(const QString &gstin = QStringLiteral("29AAACR5055K1Z3"), const QString &state = QStringLiteral("29"))
{
    return {{"id", "c1"},           {"name", "Meera Textiles"},       {"email", "accounts@meera.in"},
            {"phone", "+91 98450 11223"}, {"gstin", gstin},           {"address", "42 Residency Road"},
            {"city", "Bengaluru"},   {"state_code", state}};
}

// Two lines without a place of supply, as an unregistered business saves them.
QJsonArray plainLines()
{
    // Subtotal 1 × 25,000 + 2 × 3,500 = 32,000, and 18% of it is 5,760, giving the 37,760 total
    // used by both plain documents. Only the first line carries a CGST/SGST split.
    return {line("Website design and build", QJsonValue(), 1, 25000, 18, split("CGST", 9, "SGST", 9)),
            line("Hosting (annual)", QJsonValue(), 2, 3500, 18, QJsonArray())};
}

Invoice plainInvoice()
{
    // Partially paid: 10,000 of 37,760. The object has no place_of_supply, supply_type or
    // gst_registration keys, as an unregistered business stores it.
    return Invoice::fromJson(QJsonObject{{"id", "i1"}, {"number", "INV-0107"}, {"status", "partial"},
                                         {"client", clientJson()}, {"invoice_date", "2026-05-05"},
                                         {"due_date", "2026-05-20"}, {"items", plainLines()}, {"subtotal", 32000},
                                         {"total", 37760}, {"amount_paid", 10000}, {"notes", "Bank: HDFC 0012 3456 7890."}});
}

Quotation plainQuotation()
{
    // Same client, lines and amounts as plainInvoice, dated by quote_date and valid_until instead
    // of invoice and due dates.
    return Quotation::fromJson(QJsonObject{{"id", "q1"}, {"number", "QT-0042"}, {"status", "sent"},
                                           {"client", clientJson()}, {"quote_date", "2026-05-05"},
                                           {"valid_until", "2026-06-04"}, {"items", plainLines()},
                                           {"subtotal", 32000}, {"total", 37760}, {"notes", "Valid for 30 days."}});
}

// Each page's text, then one line per run of text: its bounds in tenths of a point.
QString layoutOf(const QByteArray &pdf)
{
    // Qt PDF reads the bytes through an in-memory QBuffer, so nothing is written to disk.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList out;
    // Each page adds a "page N" header, the page's whole text, then one line per text run, so the
    // output also changes when text moves without its wording changing.
    for (int p = 0; p < document.pageCount(); ++p) {
        const QPdfSelection all = document.getAllText(p);
        out << QStringLiteral("page %1").arg(p + 1) << all.text();
        for (const QPolygonF &run : all.bounds()) {
            const QRectF r = run.boundingRect();
            // Coordinates are multiplied by 10 and rounded: a run at x = 36.04 pt gives 360. A
            // shift of about 0.05 pt or more changes the output, while smaller rendering noise
            // does not.
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(qRound(r.x() * 10)).arg(qRound(r.y() * 10)).arg(qRound(r.width() * 10)).arg(qRound(r.height() * 10));
        }
    }
    // The trailing newline keeps the output identical to a fixture file written from it, which
    // ends with a newline.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A registered business's documents: the place of supply the service stored, and lines split as it
// split them. Taxable 25,000 (998314, 18%) + 7,000 (998315, 18%) + 2,000 (998314, 5%) = 34,000.
struct Supply {
    // Place of supply, the supply_type value stored for it, and the client's GSTIN and state; an
    // empty clientGstin stands for a client with no GSTIN.
    QString placeCode, placeName, type, clientGstin, clientState;
    QJsonArray items;
    // The grand total stored with the document, for example intra: 34,000 + 9% + 9% of 32,000
    // (2,880 each) + 2.5% + 2.5% of 2,000 (50 each) = 39,860.
    double total;
};

Supply supplyTo(const QString &kind)
{
    // Same state (27), split into CGST and SGST halves: 2,880 each on the 18% lines and 50 each on
    // the 5% line. These are the money(2880) and money(50) amounts the intra row expects.
    if (kind == "intra")
        return {"27", "Maharashtra", "intra", "27AAACM1234A1Z2", "27",
                {line("Website design and build", "998314", 1, 25000, 18, split("CGST", 9, "SGST", 9)),
                 line("Hosting (annual)", "998315", 2, 3500, 18, split("CGST", 9, "SGST", 9)),
                 line("Printed brochures", "998314", 4, 500, 5, split("CGST", 2.5, "SGST", 2.5))},
                39860};
    // Another state (29), one IGST part per line: 18% of 32,000 = 5,760 and 5% of 2,000 = 100,
    // with the same 39,860 total.
    if (kind == "inter")
        return {"29", "Karnataka", "inter", "29AAACR5055K1Z3", "29",
                {line("Website design and build", "998314", 1, 25000, 18, split("IGST", 18)),
                 line("Hosting (annual)", "998315", 2, 3500, 18, split("IGST", 18)),
                 line("Printed brochures", "998314", 4, 500, 5, split("IGST", 5))},
                39860};
    // Chandigarh is stored as "intra" but split CGST and UTGST at 6% each. It has no brochure
    // line, so the total is 32,000 + 12% (3,840) = 35,840.
    if (kind == "ut")
        return {"04", "Chandigarh", "intra", "04AAACC1206D1ZM", "04",
                {line("Website design and build", "998314", 1, 25000, 12, split("CGST", 6, "UTGST", 6)),
                 line("Hosting (annual)", "998315", 2, 3500, 12, split("CGST", 6, "UTGST", 6))},
                35840};
    // An export under LUT, or a composition business's supply: no tax on any line.
    return {"96", "Other Country", "export", QString(), QString(),
            {line("Website design and build", "998314", 1, 25000, 0, QJsonArray()),
             line("Hosting (annual)", "998315", 2, 3500, 0, QJsonArray())},
            32000};
}

// Returns the keys that make a document a GST one. The callers merge them over their base object,
// so client and items from here replace nothing else.
QJsonObject gstFields(const Supply &s, const QString &registration, bool reverseCharge)
{
    QJsonObject client = clientJson(s.clientGstin, s.clientState);
    // An empty GSTIN becomes JSON null rather than "", so the export client has no GSTIN at all
    // and "GSTIN: 29" can be asserted absent.
    if (s.clientGstin.isEmpty())
        client.insert("gstin", QJsonValue());
    return {{"client", client},
            {"items", s.items},
            {"total", s.total},
            {"place_of_supply", QJsonObject{{"code", s.placeCode}, {"name", s.placeName}}},
            {"supply_type", s.type},
            {"reverse_charge", reverseCharge},
            {"gst_registration", registration}};
}

// A registered, unpaid invoice with amount_paid 0. The defaults give a regular registration with
// no reverse charge, which is what the tax-invoice rows use.
Invoice gstInvoice(const Supply &s, const QString &registration = "regular", bool reverseCharge = false)
{
    QJsonObject o{{"id", "i1"}, {"number", "INV/26-27/0001"}, {"status", "unpaid"}, {"invoice_date", "2026-05-05"},
                  {"due_date", "2026-05-20"}, {"amount_paid", 0}, {"notes", "Bank: HDFC 0012 3456 7890."}};
    const QJsonObject fields = gstFields(s, registration, reverseCharge);
    // QJsonObject::insert replaces an existing key, so the supply's fields win over any base field
    // with the same name.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    return Invoice::fromJson(o);
}

Quotation gstQuotation(const Supply &s)
{
    // Quotations are always built as a regular registration without reverse charge; only the
    // supply varies.
    QJsonObject o{{"id", "q1"}, {"number", "QT/26-27/0042"}, {"status", "sent"}, {"quote_date", "2026-05-05"},
                  {"valid_until", "2026-06-04"}};
    const QJsonObject fields = gstFields(s, "regular", false);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        o.insert(it.key(), it.value());
    return Quotation::fromJson(o);
}

// The pages' text as Qt PDF reads it, and with `pictures` each page at twice its size.
QStringList pagesOf(const QByteArray &pdf, QList<QImage> *pictures = nullptr)
{
    // Same buffer-based loading as layoutOf, but only the text is kept, one string per page in
    // page order.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QStringList pages;
    for (int p = 0; p < document.pageCount(); ++p) {
        pages << document.getAllText(p).text();
        if (pictures)
            *pictures << document.render(p, (document.pagePointSize(p) * 2).toSize());
    }
    return pages;
}

// Expected amounts go through the same INR formatter the app uses, so the tests do not depend on
// its grouping or symbol.
QString money(double amount) { return CurrencyFormatter::format(amount, QStringLiteral("INR")); }

// PNGs go beside the test binary; mkpath also succeeds when the folder already exists.
QString pngDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/png");
    QDir().mkpath(dir);
    return dir;
}

// PDF_FIXTURE_DIR is a build-time string macro joined to "/" by literal concatenation. A data tag
// such as "plain_classic_invoice" names the .txt file, assuming a layout named classic.
QString fixturePath(const QString &name) { return QStringLiteral(PDF_FIXTURE_DIR "/") + name + QStringLiteral(".txt"); }

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these enum types through QVariant.
Q_DECLARE_METATYPE(PdfTemplate)
Q_DECLARE_METATYPE(PdfCopy)

class TestPdfGst : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Redirects QStandardPaths to test locations for the whole run, so nothing here reads or
    // writes the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Two rows per layout, one invoice and one quotation, each tagged with the layout's name. The
    // tag is also the fixture's file name.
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
        // The fixture is chosen by the current row's tag, so renaming a layout or a row also
        // renames the file it is compared with.
        QFile file(fixturePath(QString::fromLatin1(QTest::currentDataTag())));
        // A change that moves what these pages show rewrites them with DORVELTA_UPDATE_FIXTURES=1; the
        // diff then shows what moved.
        if (qEnvironmentVariableIsSet("DORVELTA_UPDATE_FIXTURES")) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(drawn.toUtf8());
            return;
        }
        // The file name is put in the failure message so a missing fixture says which file was
        // looked for.
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // The whole text and every run's bounds must match character for character.
        QCOMPARE(drawn, QString::fromUtf8(file.readAll()));
    }

    void aTaxInvoiceCarriesWhatARegisteredSupplyNeeds_data()
    {
        QTest::addColumn<PdfTemplate>("layout");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Strings every registered tax invoice must show, in every layout and every supply.
        const QStringList every{"TAX INVOICE", "ORIGINAL FOR RECIPIENT", "INV/26-27/0001",
                                // supplier: name, address, GSTIN, state
                                "Rao Interiors", "14 Linking Road, Bandra West", "Mumbai", "GSTIN: 27ABCDE1234F1Z5",
                                "State: Maharashtra (27)",
                                // recipient: name, address, city
                                "Meera Textiles", "42 Residency Road", "Bengaluru",
                                "Tax payable on reverse charge: No", "HSN/SAC", "998314", "998315", "TAXABLE VALUE",
                                "GST %", "Tax summary", "TOTAL TAX", "For Rao Interiors", "Authorised Signatory"};
        for (PdfTemplate layout : pdf_template::all()) {
            const QString name = pdf_template::name(layout);
            // Within the state: the CGST/SGST rates and amounts, and the total in words. "IGST"
            // must not appear anywhere, because absence is checked as a substring of the whole
            // text.
            QTest::newRow(qPrintable(name + QStringLiteral(" within the state")))
                << layout << QStringLiteral("intra")
                << every + QStringList{"Place of supply: Maharashtra (27)", "GSTIN: 27AAACM1234A1Z2",
                                       "CGST @ 9%", "SGST @ 9%", "CGST @ 2.5%", "SGST @ 2.5%", money(2880), money(50),
                                       "Amount in words: Rupees Thirty-Nine Thousand Eight Hundred Sixty Only"}
                << QStringList{"IGST", "UTGST", "BILL OF SUPPLY"};
            // To another state the client's own state is printed too, and no CGST or SGST may
            // appear, not even inside another word.
            QTest::newRow(qPrintable(name + QStringLiteral(" to another state")))
                << layout << QStringLiteral("inter")
                << every + QStringList{"Place of supply: Karnataka (29)", "GSTIN: 29AAACR5055K1Z3",
                                       "State: Karnataka (29)", "IGST @ 18%", "IGST @ 5%", money(5760), money(100)}
                << QStringList{"CGST", "SGST"};
            // The Union Territory split: "SGST" must be absent even though "UTGST" is present,
            // which works because "UTGST" does not contain "SGST" as a substring.
            QTest::newRow(qPrintable(name + QStringLiteral(" in Chandigarh")))
                << layout << QStringLiteral("ut")
                << every + QStringList{"Place of supply: Chandigarh (04)", "CGST @ 6%", "UTGST @ 6%",
                                       "Rupees Thirty-Five Thousand Eight Hundred Forty Only"}
                << QStringList{"SGST", "IGST"};
        }
    }
    void aTaxInvoiceCarriesWhatARegisteredSupplyNeeds()
    {
        QFETCH(PdfTemplate, layout);
        QFETCH(QString, supply);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Filled by pagesOf, so the first page can be saved as a PNG for inspection.
        QList<QImage> pictures;
        const QStringList pages =
            pagesOf(PdfGenerator::drawInvoice(gstInvoice(supplyTo(supply)), supplier("regular"), teal, layout),
                    &pictures);
        // Every row fits on one page. The joined text is checked, so a label may sit anywhere on
        // the page.
        QCOMPARE(pages.size(), 1);
        const QString text = pages.join('\n');
        for (const QString &piece : present)
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" missing from:\n") + text));
        for (const QString &piece : absent)
            QVERIFY2(!text.contains(piece), qPrintable(piece + QStringLiteral(" present in:\n") + text));
        // QImage::save returns false on failure, so an unwritable png folder fails the row. Spaces
        // in the tag become underscores, giving for example "gst_classic_within_the_state.png" if
        // a layout is named classic.
        QVERIFY(pictures.first().save(pngDir() + QStringLiteral("/gst_")
                                      + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".png"));
    }

    void otherSuppliesSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("supply");
        QTest::addColumn<bool>("reverseCharge");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // A composition business with the untaxed default supply: a bill of supply with HSN but no
        // tax columns, summary or GST titles.
        QTest::newRow("composition") << "composition" << "none" << false
                                     << QStringList{"BILL OF SUPPLY",
                                                    "Composition taxable person, not eligible to collect tax on supplies",
                                                    "HSN/SAC", "998314", "For Rao Interiors",
                                                    "Rupees Thirty-Two Thousand Only"}
                                     << QStringList{"TAX INVOICE", "GST %", "Tax summary", "CGST", "IGST"};
        // A regular business exporting under the supplier's LUT reference. The null client GSTIN
        // keeps "GSTIN: 29" off the page, and no IGST rate line may appear.
        QTest::newRow("export under LUT") << "regular" << "none" << false
                                          << QStringList{"TAX INVOICE", "Place of supply: Other Country (96)",
                                                         "Supply meant for export under LUT AD270325001234X without "
                                                         "payment of IGST"}
                                          << QStringList{"Tax summary", "IGST @", "CGST", "BILL OF SUPPLY", "GSTIN: 29"};
        // The interstate supply with reverse_charge true must print "Yes" and never the "No" text.
        QTest::newRow("reverse charge") << "regular" << "inter" << true
                                        << QStringList{"Tax payable on reverse charge: Yes"}
                                        << QStringList{"reverse charge: No"};
    }
    void otherSuppliesSayWhatTheyAre()
    {
        QFETCH(QString, registration);
        QFETCH(QString, supply);
        QFETCH(bool, reverseCharge);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Each row is checked in every layout; a failure message carries the whole text but not
        // the layout.
        for (PdfTemplate layout : pdf_template::all()) {
            const QString text = pagesOf(PdfGenerator::drawInvoice(gstInvoice(supplyTo(supply), registration, reverseCharge),
                                                                   supplier(registration), teal, layout))
                                     .join('\n');
            for (const QString &piece : present)
                QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" missing from:\n") + text));
            for (const QString &piece : absent)
                QVERIFY2(!text.contains(piece), qPrintable(piece + QStringLiteral(" present in:\n") + text));
        }
    }

    // The interstate quotation keeps its own title and carries HSN, place of supply, IGST and the
    // client's GSTIN and address, but no tax-invoice title and no copy label.
    void aQuotationKeepsItsTitleButCarriesHsnAndPlace()
    {
        for (PdfTemplate layout : pdf_template::all()) {
            const QString text =
                pagesOf(PdfGenerator::drawQuotation(gstQuotation(supplyTo("inter")), supplier("regular"), teal, layout))
                    .join('\n');
            for (const QString piece : {"QUOTATION", "QT/26-27/0042", "998314", "Place of supply: Karnataka (29)",
                                         "IGST @ 18%", "GSTIN: 29AAACR5055K1Z3", "42 Residency Road"})
                QVERIFY2(text.contains(piece), qPrintable(piece));
            QVERIFY(!text.contains("TAX INVOICE"));
            QVERIFY(!text.contains("FOR RECIPIENT"));
        }
    }

    // Labels are listed in the order the copies must appear in the file.
    void theCopyLabelIsTheOneChosen_data()
    {
        QTest::addColumn<PdfCopy>("copy");
        QTest::addColumn<QStringList>("labels"); // one per copy, in order
        QTest::newRow("original") << PdfCopy::original << QStringList{"ORIGINAL FOR RECIPIENT"};
        QTest::newRow("duplicate") << PdfCopy::duplicate << QStringList{"DUPLICATE FOR SUPPLIER"};
        QTest::newRow("both") << PdfCopy::both << QStringList{"ORIGINAL FOR RECIPIENT", "DUPLICATE FOR SUPPLIER"};
    }
    void theCopyLabelIsTheOneChosen()
    {
        QFETCH(PdfCopy, copy);
        QFETCH(QStringList, labels);
        // Short and long invoices: each copy is whole, with its own pages, totals and signature.
        for (int lines : {3, 45}) {
            Supply s = supplyTo("intra");
            // Replaces the intra supply's three lines with uniform 100-rupee lines at 18%
            // CGST/SGST.
            s.items = {};
            for (int i = 1; i <= lines; ++i)
                s.items << line(QStringLiteral("Work item %1 done").arg(i, 2, 10, QLatin1Char('0')), "998314", 1, 100, 18,
                                split("CGST", 9, "SGST", 9));
            // Each line is 100 + 18% = 118, so 45 lines total 5,310.
            s.total = lines * 118;
            const QStringList pages =
                pagesOf(PdfGenerator::drawInvoice(gstInvoice(s), supplier("regular"), teal, PdfTemplate::classic,
                                                  QImage(), copy));
            QVERIFY(!pages.isEmpty());
            // Each copy must take the same number of pages, so the page count divides evenly by
            // the number of labels.
            QCOMPARE(pages.size() % labels.size(), 0);
            const int perCopy = int(pages.size() / labels.size());
            QCOMPARE(perCopy > 1, lines > 3);
            for (int c = 0; c < labels.size(); ++c) {
                // The copy's own pages: with "both" and 2 pages per copy, copy 1 is pages 3 to 4.
                const QStringList own = pages.mid(c * perCopy, perCopy);
                const QString text = own.join('\n');
                QVERIFY2(own.first().contains(labels[c]), qPrintable(labels[c]));
                // Exactly one copy label per copy, and it is on the copy's first page.
                QCOMPARE(text.count(QStringLiteral("FOR RECIPIENT")) + text.count(QStringLiteral("FOR SUPPLIER")), 1);
                QCOMPARE(text.count(QStringLiteral("Grand Total")), 1);
                // The first and last lines appear once each, so a page break neither drops nor
                // repeats lines and every copy repeats the full list.
                QCOMPARE(text.count(QStringLiteral("Work item 01 done")), 1);
                QCOMPARE(text.count(QStringLiteral("Work item %1 done").arg(lines, 2, 10, QLatin1Char('0'))), 1);
                // The signature block closes each copy on its last page, and a multi-page copy
                // numbers its pages within itself, for example "Page 3 of 3".
                QVERIFY(own.last().contains(QStringLiteral("For Rao Interiors")));
                if (perCopy > 1)
                    QVERIFY(own.last().contains(QStringLiteral("Page %1 of %1").arg(perCopy)));
            }
        }
        // A plain invoice has no copies, whatever is asked.
        const QStringList plain = pagesOf(PdfGenerator::drawInvoice(plainInvoice(), supplier(), teal, PdfTemplate::classic,
                                                                    QImage(), copy));
        QCOMPARE(plain.size(), 1);
        QVERIFY(!plain.first().contains(QStringLiteral("FOR RECIPIENT")));
    }
};

QTEST_MAIN(TestPdfGst)
#include "tst_pdf_gst.moc"

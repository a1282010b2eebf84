// What the builder checks before sending, what it sends, and the totals it shows, apart from the
// widgets: the order of the two validation messages, tax-exempt documents, tax split by name, lines
// with decimals and a stored document's starting state.

#include "features/documents/domain/document_draft.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// Builds one line item with a fixed description. With no components, the totals put its tax under
// the label the caller passes to draftTotals, as the first totals row shows.
LineItem line(Number quantity, Number price, Number rate, const QList<TaxComponent> &parts = {})
{
    LineItem l;
    l.description = QStringLiteral("Line");
    l.quantity = quantity;
    l.unitPrice = price;
    l.taxRate = rate;
    l.taxComponents = parts;
    return l;
}

// The two 9 % parts add up to the 18 % rate they are used with, so each part takes half of the
// line's rounded tax, for example 90 + 90 of 180.
const QList<TaxComponent> halves = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};

using Rows = QList<QPair<QString, double>>;

} // namespace

// Registers QList<LineItem> as a metatype so that QTest can use it as the type of a data column in
// totals_data.
Q_DECLARE_METATYPE(QList<LineItem>)

class TestBuilderLogic : public QObject {
    Q_OBJECT

private slots:
    // The first two rows both expect the client message, so the missing client is reported before
    // missing lines. The empty message in the last row means no problem is found.
    void validation_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing: the client is asked for first") << false << 0 << "Choose a client";
        QTest::newRow("lines but no client") << false << 2 << "Choose a client";
        QTest::newRow("client but no lines") << true << 0 << "Add at least one line item";
        QTest::newRow("both") << true << 1 << "";
    }
    void validation()
    {
        QFETCH(bool, client);
        QFETCH(int, lines);
        QFETCH(QString, message);
        DocumentDraft d = DocumentDraft::empty(DocumentType::invoice);
        if (client)
            d.clientId = QStringLiteral("c1");
        for (int i = 0; i < lines; ++i)
            d.lines.append(line(Number(1), Number(100), Number(18)));
        // draftProblem gives an optional message, and value_or turns "no problem" into an empty
        // string, which the "both" row expects.
        QCOMPARE(draftProblem(d).value_or(QString()), message);
    }

    void totals_data()
    {
        QTest::addColumn<QList<LineItem>>("lines");
        QTest::addColumn<bool>("exempt");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<Rows>("taxRows");
        QTest::addColumn<double>("total");
        const QList<LineItem> plain = {line(Number(1000), Number(1), Number(18))};
        // 1000 × 1 at 18 % gives tax 180, shown under the passed label "VAT", and a total of 1000
        // + 180 = 1180.
        QTest::newRow("label of the business for a line without components")
            << plain << false << 1000.0 << Rows{{"VAT", 180}} << 1180.0;
        // With exempt set, the tax rows go away completely rather than showing zero, and the total
        // falls back to the subtotal.
        QTest::newRow("tax exempt: no rows, total is the subtotal") << plain << true << 1000.0 << Rows{} << 1000.0;
        // 1 × 1000 at 18 % gives tax 180, which the two 9 % parts split into CGST 90 and SGST 90.
        // The total stays at 1180.
        QTest::newRow("CGST/SGST split of the rounded line tax")
            << QList<LineItem>{line(Number(1), Number(1000), Number(18), halves)} << false << 1000.0
            << Rows{{"CGST", 90}, {"SGST", 90}} << 1180.0;
        // The exempt flag wins over the components: the same split line gives no rows and a total
        // of 1000.
        QTest::newRow("split with exempt on") << QList<LineItem>{line(Number(1), Number(1000), Number(18), halves)} << true
                                              << 1000.0 << Rows{} << 1000.0;
        // 0.75 × 1234.56 = 925.92, tax 166.6656 → 166.67; 3 × 99.99 = 299.97, tax 14.9985 → 15.
        QTest::newRow("decimal quantities and prices, each line rounded to cents")
            << QList<LineItem>{line(Number(0.75), Number(1234.56), Number(18)), line(Number(3), Number(99.99), Number(5))}
            << false << 1225.89 << Rows{{"VAT", 181.67}} << 1407.56;
        // 10.33 at 3% = 0.3099 → 0.31; each 1.5% half is half of the rounded tax, fractions of a cent kept.
        QTest::newRow("halves of a rounded tax keep fractions of a cent")
            << QList<LineItem>{line(Number(1), Number(10.33), Number(3),
                                    {{QStringLiteral("CGST"), Number(1.5)}, {QStringLiteral("SGST"), Number(1.5)}})}
            << false << 10.33 << Rows{{"CGST", 0.155}, {"SGST", 0.155}} << 10.64;
        // 2 × 500 at 18 % gives tax 180 and 1 × 100 at 18 % gives 18, both under IGST, so they
        // merge into one row of 198. The 300 line at 0 % adds no row. Subtotal 1400, total 1598.
        QTest::newRow("zero-tax line makes no row; one name over two lines is one row")
            << QList<LineItem>{line(Number(2), Number(500), Number(18), {{QStringLiteral("IGST"), Number(18)}}),
                               line(Number(1), Number(300), Number(0)),
                               line(Number(1), Number(100), Number(18), {{QStringLiteral("IGST"), Number(18)}})}
            << false << 1400.0 << Rows{{"IGST", 198}} << 1598.0;
        // Quantity × price would be 200, but the line's own lineTotal is set to 999.
        LineItem stored = line(Number(2), Number(100), Number(10));
        stored.lineTotal = Number(999);
        // The amount comes from lineTotal rather than from quantity × price: the subtotal is 999,
        // 10 % tax is 99.9 and the total is 1098.9.
        QTest::newRow("a stored line keeps the service's amount") << QList<LineItem>{stored} << false << 999.0
                                                                   << Rows{{"VAT", 99.9}} << 1098.9;
    }
    void totals()
    {
        QFETCH(QList<LineItem>, lines);
        QFETCH(bool, exempt);
        QFETCH(double, subtotal);
        QFETCH(Rows, taxRows);
        QFETCH(double, total);
        // The label "VAT" names the tax row only for lines that carry no components of their own.
        const DraftTotals t = draftTotals(lines, exempt, QStringLiteral("VAT"));
        QCOMPARE(t.subtotal, subtotal);
        // Row counts are checked first. QCOMPARE returns on failure, so the loop below never
        // indexes past the end of either list.
        QCOMPARE(t.taxRows.size(), taxRows.size());
        for (int i = 0; i < taxRows.size(); ++i) {
            QCOMPARE(t.taxRows.at(i).first, taxRows.at(i).first);
            // QCOMPARE compares doubles fuzzily, so amounts such as 0.155 match without needing
            // exact binary equality.
            QCOMPARE(t.taxRows.at(i).second, taxRows.at(i).second);
        }
        QCOMPARE(t.total, total);
    }

    // A tax-exempt document sends its lines without any tax; one that is not sends them untouched.
    void linesSent()
    {
        // Uses a quotation so that the sent lines are checked for a document kind other than
        // invoice.
        DocumentDraft d = DocumentDraft::empty(DocumentType::quotation);
        LineItem fromService = line(Number(2), Number(1500), Number(18), halves);
        fromService.serviceId = QStringLiteral("s1");
        fromService.id = QStringLiteral("l1");
        d.lines = {fromService, line(Number(1), Number(500), Number(18))};
        // While the document is not exempt, the lines go out exactly as held, components included.
        QCOMPARE(linesToSend(d), d.lines);
        d.taxExempt = true;
        const QList<LineItem> sent = linesToSend(d);
        QCOMPARE(sent.size(), 2);
        for (const LineItem &l : sent) {
            // The check runs on the JSON form, because that is what the service receives.
            const QJsonObject json = l.toJson();
            // Tax is removed by setting the rate to 0 and dropping the tax_components key; an
            // empty array is not enough.
            QCOMPARE(json.value("tax_rate").toDouble(), 0.0);
            QVERIFY(!json.contains("tax_components"));
        }
        // Removing the tax keeps the line's identity and amounts, so the service can still match
        // the line to its service and stored row.
        QCOMPARE(sent.first().serviceId, fromService.serviceId);
        QCOMPARE(sent.first().id, fromService.id);
        QCOMPARE(sent.first().quantity, Number(2));
    }

    void startsFromStoredDocument_data()
    {
        // Holds the stored date value in its JSON form, which may be a string or null.
        QTest::addColumn<QJsonValue>("date");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("a date") << QJsonValue("2025-04-05") << QDate(2025, 4, 5);
        // A string that does not parse as a date gives no date rather than failing, the same as a
        // null date.
        QTest::newRow("not a date") << QJsonValue("soon") << QDate();
        QTest::newRow("no date") << QJsonValue(QJsonValue::Null) << QDate();
    }
    void startsFromStoredDocument()
    {
        QFETCH(QJsonValue, date);
        QFETCH(QDate, expected);
        // The second item has no quantity or price. Whatever fromJson makes of it, the draft must
        // take the invoice's items unchanged.
        const QJsonArray items{QJsonObject{{"id", "l1"}, {"description", "Wall painting"}, {"quantity", 2}, {"unit_price", 1500}},
                               QJsonObject{{"id", "l2"}, {"description", "Site visit"}}};
        const QJsonObject client{{"id", "c1"}, {"name", "Kapoor Residence"}};
        // The date is stored under due_date for an invoice. Notes are JSON null here.
        const Invoice invoice = Invoice::fromJson(QJsonObject{{"id", "i1"}, {"number", "INV-1"}, {"status", "draft"}, {"client", client},
                                                              {"due_date", date}, {"items", items}, {"notes", QJsonValue::Null}});
        const DocumentDraft d = DocumentDraft::of(invoice);
        QCOMPARE(d.kind, DocumentType::invoice);
        // existingId marks the draft as an edit of the stored document i1 rather than a new one.
        QCOMPARE(d.existingId, std::optional<QString>("i1"));
        QCOMPARE(d.clientId, std::optional<QString>("c1"));
        QCOMPARE(d.clientName, QStringLiteral("Kapoor Residence"));
        // value_or(QDate()) lets a missing date compare equal to the invalid QDate the last two
        // rows expect.
        QCOMPARE(d.date.value_or(QDate()), expected);
        // Null notes become an empty string.
        QCOMPARE(d.notes, QString());
        QCOMPARE(d.lines, invoice.items);
        // The record carries no tax data, so the draft starts not exempt.
        QVERIFY(!d.taxExempt);

        // A quotation keeps its date under valid_until instead, and its notes are only spaces.
        const Quotation q = Quotation::fromJson(QJsonObject{{"id", "q1"}, {"number", "QT-1"}, {"status", "draft"}, {"client", client},
                                                            {"valid_until", date}, {"items", items}, {"notes", "  "}});
        QCOMPARE(DocumentDraft::of(q).date.value_or(QDate()), expected);
        // Notes that are only spaces are kept as they are, not trimmed to empty.
        QCOMPARE(DocumentDraft::of(q).notes, QStringLiteral("  "));
    }

    // A registered business's lines keep the rate the user chose; the place of supply decides its
    // parts, whatever named rates the line was picked with, and the totals show them by rate.
    void gstSplitByPlaceOfSupply_data()
    {
        // Columns: the business's registration kind and state code, the client's GSTIN or state
        // code, the export switch, the expected place of supply and supply type, and the expected
        // tax rows and total.
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("clientGstin");
        QTest::addColumn<QString>("clientState");
        QTest::addColumn<bool>("exportUnderLut");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("supplyType");
        QTest::addColumn<Rows>("taxRows");
        QTest::addColumn<double>("total");
        // Lines: 2 × 1500 at 18 % picked as CGST 9 + SGST 9, and 1 × 1000 at 5 % typed.
        QTest::newRow("same state") << "regular" << "27" << "27AABCU9603R1ZN" << "" << false << "27" << "intra"
                                    << Rows{{"CGST @ 9%", 270}, {"SGST @ 9%", 270}, {"CGST @ 2.5%", 25}, {"SGST @ 2.5%", 25}}
                                    << 4590.0;
        // Both lines are charged as IGST at their full rates: 18 % of 3000 = 540 and 5 % of 1000 =
        // 50, so the total is 4000 + 590 = 4590.
        QTest::newRow("other state") << "regular" << "27" << "29AAACR5055K1Z3" << "" << false << "29" << "inter"
                                     << Rows{{"IGST @ 18%", 540}, {"IGST @ 5%", 50}} << 4590.0;
        // A client with no GSTIN but state 04, the same state as the business, is charged CGST
        // with UTGST in place of SGST. Each half is 270 or 25, as in the same-state row.
        QTest::newRow("union territory") << "regular" << "04" << "" << "04" << false << "04" << "intra"
                                         << Rows{{"CGST @ 9%", 270}, {"UTGST @ 9%", 270}, {"CGST @ 2.5%", 25}, {"UTGST @ 2.5%", 25}}
                                         << 4590.0;
        // The client has no GSTIN, so its state code 29 alone sets the place, and the supply is
        // inter-state.
        QTest::newRow("unregistered client elsewhere") << "regular" << "27" << "" << "29" << false << "29" << "inter"
                                                       << Rows{{"IGST @ 18%", 540}, {"IGST @ 5%", 50}} << 4590.0;
        // With the export switch on, the supply type is "export", there are no rows and the total
        // is the 4000 subtotal.
        QTest::newRow("export under LUT") << "regular" << "27" << "" << "" << true << "27" << "export" << Rows{} << 4000.0;
        // A composition business charges no tax even on an inter-state supply: no rows, total
        // 4000.
        QTest::newRow("composition") << "composition" << "27" << "29AAACR5055K1Z3" << "" << false << "29" << "inter"
                                     << Rows{} << 4000.0;
    }
    void gstSplitByPlaceOfSupply()
    {
        QFETCH(QString, registration);
        QFETCH(QString, business);
        QFETCH(QString, clientGstin);
        QFETCH(QString, clientState);
        QFETCH(bool, exportUnderLut);
        QFETCH(Rows, taxRows);
        QFETCH(double, total);
        Client client;
        client.id = QStringLiteral("c1");
        client.name = QStringLiteral("Client");
        if (!clientGstin.isEmpty())
            client.gstin = clientGstin;
        if (!clientState.isEmpty())
            client.stateCode = clientState;
        // Both lines are the same in every row: 2 × 1500 picked with the 9 % halves, and 1 × 1000
        // at 5 % with no components.
        DocumentDraft d = DocumentDraft::empty(DocumentType::invoice);
        d.lines = {line(Number(2), Number(1500), Number(18), halves), line(Number(1), Number(1000), Number(5))};
        d.lines[1].hsnSac = QStringLiteral("998314");
        d.taxExempt = exportUnderLut;
        // std::nullopt asks supplyFor for a fresh supply with no earlier choice to keep. It is
        // checked before being dereferenced.
        d.supply = supplyFor(std::nullopt, registration, business, client);
        QVERIFY(d.supply);
        // QTEST compares against the current row's "place" column without a QFETCH.
        QTEST(d.supply->place, "place");
        QTEST(supplyTypeOf(d), "supplyType");
        // This overload takes the whole draft, so the supply and the exempt flag decide how the
        // rows are split.
        const DraftTotals t = draftTotals(d, QStringLiteral("GST"));
        QCOMPARE(t.taxRows, taxRows);
        QCOMPARE(t.total, total);
        // What is sent keeps each line's own rate and code, so the service can split it the same way.
        const QList<LineItem> sent = linesToSend(d);
        // Tax goes out only for a regular registration without the export switch. Composition and
        // export send rate 0.
        const bool charged = registration == QLatin1String("regular") && !exportUnderLut;
        QCOMPARE(sent.at(0).taxRate, charged ? Number(18) : Number(0));
        QCOMPARE(sent.at(1).hsnSac, std::optional<QString>("998314"));
        // A place the user chose stays when the client changes; an unregistered business has no supply.
        d.supply->place = QStringLiteral("33");
        d.supply->placeChosen = true;
        // Even with an empty Client, the chosen place 33 survives.
        QCOMPARE(supplyFor(d.supply, registration, business, Client())->place, QStringLiteral("33"));
        // Registration "none" gives no supply at all, whatever the client.
        QVERIFY(!supplyFor(d.supply, QStringLiteral("none"), business, client));
    }

    // A stored tax invoice opens with the place it was saved with and its export switch.
    void startsFromStoredTaxInvoice()
    {
        // The client has a GSTIN, yet the stored place 33 must win over it.
        const QJsonObject client{{"id", "c1"}, {"name", "Rao Traders"}, {"gstin", "29AAACR5055K1Z3"}};
        const QJsonObject place{{"code", "33"}, {"name", "Tamil Nadu"}};
        const Invoice invoice = Invoice::fromJson(QJsonObject{{"id", "i1"}, {"number", "INV/26-27/0001"}, {"status", "draft"},
                                                              {"client", client}, {"items", QJsonArray()},
                                                              {"place_of_supply", place}, {"supply_type", "export"},
                                                              {"reverse_charge", true}, {"gst_registration", "regular"}});
        // A record with a gst_registration carries GST data, which the draft reads below.
        QVERIFY(invoice.gst);
        const DocumentDraft d = DocumentDraft::of(invoice);
        QVERIFY(d.supply);
        QCOMPARE(d.supply->place, QStringLiteral("33"));
        // A place read from a stored record counts as chosen, so a later change of client keeps
        // it.
        QVERIFY(d.supply->placeChosen);
        QVERIFY(d.supply->reverseCharge);
        // A stored supply_type of "export" turns the exempt switch on.
        QVERIFY(d.taxExempt);
        // An unregistered business's record has none of it.
        QVERIFY(!Invoice::fromJson(QJsonObject{{"id", "i2"}, {"number", "INV-1"}, {"status", "draft"}, {"client", client}}).gst);
    }
};

// The logic tests need no widgets, so a GUI-less application is enough here.
QTEST_GUILESS_MAIN(TestBuilderLogic)
#include "tst_builder_logic.moc"

// Document records read from and written to JSON, and the tax arithmetic the screens show.

#include "features/documents/data/documents_providers.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/documents/domain/tax_arithmetic.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Checks how line items, quotations and invoices are read from service JSON and written back, and
// the tax arithmetic built on them: line totals rounded to cents, tax per line, tax grouped by
// component name, summed totals, rate summaries, overdue checks and search. Data-driven slots pair
// a `_data` function that fills QTest rows with a body that fetches them. Number, LineItem and
// TaxBreakdown travel as row values, and QFETCH needs Number registered as a metatype to carry it.
// Most parsing goes through the local parse helper, which turns invalid text into an empty object
// rather than failing. malformedRecordsFail parses by itself so it can first assert that each text
// is valid JSON.
Q_DECLARE_METATYPE(Number)

namespace {

// Returns an empty object when the text is not valid JSON or is not an object, so a broken test
// string shows up as missing fields rather than as a parse error.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds a line with only the amounts set and no stored total, so computedLineTotal works from
// quantity × price; id, service id and unit stay empty.
LineItem lineOf(Number quantity, Number price, Number rate, QList<TaxComponent> components = {})
{
    LineItem l;
    l.description = QStringLiteral("Work");
    l.quantity = quantity;
    l.unitPrice = price;
    l.taxRate = rate;
    l.taxComponents = std::move(components);
    return l;
}

// Two 9% components that together make 18%, used both as expected parse output and as components
// on built lines.
const QList<TaxComponent> halves{{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};

// A JSON member, not an object: callers splice it between other members and supply their own
// commas and braces.
const QByteArray client = R"("client":{"id":"c1","name":"Kapoor Residence"})";

} // namespace

class TestDocumentRecords : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a line's JSON and the three amounts it should read as: missing, null or
    // non-numeric values fall back to quantity 1, price 0 and rate 0, while numeric text is
    // parsed.
    void lineNumbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Number>("quantity");
        QTest::addColumn<Number>("unitPrice");
        QTest::addColumn<Number>("taxRate");
        QTest::newRow("defaults") << QByteArray(R"({"description":"A"})") << Number(1) << Number(0) << Number(0);
        QTest::newRow("nulls take defaults")
            << QByteArray(R"({"description":"A","quantity":null,"unit_price":null,"tax_rate":null})") << Number(1) << Number(0) << Number(0);
        QTest::newRow("numbers as text") << QByteArray(R"({"description":"A","quantity":"2.50","unit_price":"1499","tax_rate":"18"})")
                                         << Number(2.5) << Number(1499) << Number(18);
        QTest::newRow("18.0 as text stays a real")
            << QByteArray(R"({"description":"A","quantity":3,"unit_price":99.99,"tax_rate":"18.0"})") << Number(3) << Number(99.99) << Number(18.0);
        // A word, an empty object and an array each fall back to the default instead of throwing,
        // unlike the wrong shapes in malformedRecordsFail.
        QTest::newRow("words and objects are not numbers")
            << QByteArray(R"({"description":"A","quantity":"two","unit_price":{},"tax_rate":[5]})") << Number(1) << Number(0) << Number(0);
        // Negative prices are read as they are; a discount is an ordinary line whose price is
        // below zero.
        QTest::newRow("negative discount line") << QByteArray(R"({"description":"A","quantity":1,"unit_price":-100.5})")
                                                << Number(1) << Number(-100.5) << Number(0);
    }
    void lineNumbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(Number, quantity);
        QFETCH(Number, unitPrice);
        QFETCH(Number, taxRate);
        const LineItem line = LineItem::fromJson(parse(json));
        // The printed forms are compared as well, so text such as "2.50" must read as 2.5, and a
        // mismatch shows both values.
        QCOMPARE(line.quantity.toString(), quantity.toString());
        QVERIFY(line.quantity == quantity);
        QVERIFY(line.unitPrice == unitPrice);
        QVERIFY(line.taxRate == taxRate);
        // No row carries line_total or tax_components, so both must stay empty.
        QVERIFY(!line.lineTotal);
        QVERIFY(line.taxComponents.isEmpty());
    }

    void lineReadsEveryField()
    {
        const LineItem line = LineItem::fromJson(parse(
            R"({"id":"l1","service_id":"s1","description":"Painting","unit":"sq ft","quantity":2,"unit_price":100,)"
            R"("tax_rate":18,"tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":"9"}],"line_total":999})"));
        QCOMPARE(line.id.value_or(""), QStringLiteral("l1"));
        QCOMPARE(line.serviceId.value_or(""), QStringLiteral("s1"));
        QCOMPARE(line.unit.value_or(""), QStringLiteral("sq ft"));
        QCOMPARE(line.taxComponents, halves);
        QVERIFY(line.lineTotal && *line.lineTotal == Number(999));
        // The service's line total wins over quantity × price.
        QCOMPARE(line.computedLineTotal(), 999.0);
        // Tax is taken on the stored 999, not on 2 × 100: 999 × 18% = 179.82.
        QCOMPARE(line.taxAmount(), 179.82);
        // The copy made by copyWith({}) computes 2 × 100 = 200, so the service's 999 does not
        // carry over into it.
        QCOMPARE(line.copyWith({}).computedLineTotal(), 200.0);
    }

    // Rows pair a line with the exact text toJsonText must produce: key order is fixed, and id,
    // unit and line_total are never written.
    void lineToJson_data()
    {
        QTest::addColumn<LineItem>("line");
        QTest::addColumn<QByteArray>("text");
        LineItem plain = lineOf(Number(2.5), Number(1499.5), Number(18));
        plain.id = QStringLiteral("l1");
        plain.unit = QStringLiteral("hour");
        plain.lineTotal = Number(3748.75);
        QTest::newRow("no service, no components: four keys")
            << plain << QByteArray(R"({"description":"Work","quantity":2.5,"unit_price":1499.5,"tax_rate":18})");
        LineItem full = lineOf(Number(1), Number(0.01), Number(18), halves);
        // The quote inside the service id checks that the writer escapes it.
        full.serviceId = QStringLiteral("s\"1");
        QTest::newRow("service and components, in order")
            << full
            << QByteArray("{\"service_id\":\"s\\\"1\",") // the quote in the id escaped
                   + QByteArray(R"("description":"Work","quantity":1,"unit_price":0.01,"tax_rate":18,)"
                          R"("tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}]})");
        // A rate built as the real 18.0 is still written as 18, so the body the service receives
        // is the same either way.
        QTest::newRow("18.0 is written as a number") << lineOf(Number(1), Number(-5), Number(18.0))
                                                     << QByteArray(R"({"description":"Work","quantity":1,"unit_price":-5,"tax_rate":18})");
    }
    void lineToJson()
    {
        QFETCH(LineItem, line);
        QFETCH(QByteArray, text);
        // The bytes pin key order and spacing; the parsed-object comparison checks that toJson and
        // toJsonText agree.
        QCOMPARE(line.toJsonText(), text);
        QCOMPARE(line.toJson(), parse(text));
        // Read back, the line is the same apart from what is never sent.
        LineItem expected = line;
        expected.id = std::nullopt;
        expected.unit = std::nullopt;
        expected.lineTotal = std::nullopt;
        const LineItem back = LineItem::fromJson(line.toJson());
        // Compared through toJsonText, the form the service receives, so only the fields that are
        // written must survive the round trip.
        QCOMPARE(back.toJsonText(), expected.toJsonText());
    }

    void withoutTaxKeepsTheRest()
    {
        LineItem line = LineItem::fromJson(parse(
            R"({"id":"l1","service_id":"s1","description":"A","unit":"m","quantity":2,"unit_price":7,"tax_rate":18,)"
            R"("tax_components":[{"name":"IGST","rate":18}],"line_total":14})"));
        // withoutTax keeps identity and amounts but clears the rate, the components and the stored
        // total, so the exempt line's total comes from quantity × price again.
        const LineItem exempt = line.withoutTax();
        QCOMPARE(exempt.id, line.id);
        QCOMPARE(exempt.serviceId, line.serviceId);
        QCOMPARE(exempt.unit, line.unit);
        QVERIFY(exempt.quantity == line.quantity && exempt.unitPrice == line.unitPrice);
        QVERIFY(exempt.taxRate == Number(0));
        QVERIFY(exempt.taxComponents.isEmpty());
        QVERIFY(!exempt.lineTotal);
        // Rate 0 is written, while the emptied component list is left out entirely rather than
        // sent as an empty array.
        QCOMPARE(exempt.toJsonText(), QByteArray(R"({"service_id":"s1","description":"A","quantity":2,"unit_price":7,"tax_rate":0})"));
    }

    void quotationWithNulls()
    {
        // Every optional member is null and two amounts are text: "1180.50" parses, and "x" for
        // tax_amount is accepted without throwing.
        const Quotation q = Quotation::fromJson(parse(
            R"({"id":"q1","number":"QT-0001","status":"draft",)" + client
            + R"(,"quote_date":null,"valid_until":null,"items":null,"subtotal":null,"total":"1180.50","tax_amount":"x","notes":null,"converted_to":null})"));
        QCOMPARE(q.id, QStringLiteral("q1"));
        QCOMPARE(q.client.name, QStringLiteral("Kapoor Residence"));
        QVERIFY(!q.quoteDate && !q.validUntil && !q.notes && !q.convertedTo);
        QVERIFY(q.items.isEmpty());
        // A null subtotal reads as 0 rather than failing.
        QVERIFY(q.subtotal == Number(0));
        QVERIFY(q.total == Number(1180.5));
    }

    void invoiceReadsPaymentsInOrder()
    {
        const Invoice inv = Invoice::fromJson(parse(
            R"({"id":"i1","number":"INV-0001","status":"partial",)" + client
            + R"(,"quotation_id":null,"invoice_date":"2024-03-15","due_date":"2024-04-01","subtotal":1000,"total":1180,"amount_paid":500,)"
              R"("items":[{"description":"A","quantity":1,"unit_price":1000,"tax_rate":18,"line_total":1000}],)"
              R"("payments":[{"id":"p2","amount":"300.5","paid_at":"2024-03-20","note":"UPI"},{"id":"p1","amount":199.5,"paid_at":"2024-03-10"}]})"));
        QCOMPARE(inv.items.size(), 1);
        QCOMPARE(inv.payments.size(), 2);
        // Payments keep the order the service sent them in, not date order: the later payment
        // comes first.
        QCOMPARE(inv.payments[0].note.value_or(""), QStringLiteral("UPI"));
        QVERIFY(inv.payments[0].amount == Number(300.5));
        QCOMPARE(inv.payments[1].paidAt, QStringLiteral("2024-03-10"));
        QVERIFY(!inv.payments[1].note);
        // Balance due is 1180 − 500 = 680; the two payments also add up to 300.5 + 199.5 = 500.
        QCOMPARE(inv.balanceDue(), 680.0);
        // Members absent from the JSON read as empty optionals.
        QVERIFY(!inv.paidAt && !inv.sentAt && !inv.notes);
    }

    void unknownStatusIsKeptAsSent()
    {
        // A status outside the known set is kept verbatim instead of failing or being mapped to
        // one of them.
        const Invoice inv = Invoice::fromJson(parse(R"({"id":"i1","number":"INV-1","status":"archived",)" + client + "}"));
        QCOMPARE(inv.status, QStringLiteral("archived"));
        QVERIFY(inv.status != InvoiceStatus::paid);
    }

    void malformedRecordsFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        // q is a valid quotation minus its id, so each row that adds an id and one extra member
        // differs from a good record in a single point.
        const QByteArray q = R"("number":"QT-1","status":"draft",)" + client;
        QTest::newRow("quotation without id") << "quotation" << QByteArray("{" + q + "}");
        // An id that is a number rather than text is a type error; it is not converted.
        QTest::newRow("quotation with a numeric id") << "quotation" << QByteArray(R"({"id":5,)" + q + "}");
        QTest::newRow("quotation without number") << "quotation" << QByteArray(R"({"id":"q","status":"draft",)" + client + "}");
        QTest::newRow("quotation without status") << "quotation" << QByteArray(R"({"id":"q","number":"QT-1",)" + client + "}");
        // A null client fails, although null amounts and null optional members are accepted
        // elsewhere.
        QTest::newRow("client null") << "quotation" << QByteArray(R"({"id":"q","number":"QT-1","status":"draft","client":null})");
        QTest::newRow("client without name") << "quotation" << QByteArray(R"({"id":"q","number":"QT-1","status":"draft","client":{"id":"c"}})");
        // items must be an array: an object, or a string that looks like one, is rejected, while
        // null is accepted as in quotationWithNulls.
        QTest::newRow("items an object") << "quotation" << QByteArray(R"({"id":"q",)" + q + R"(,"items":{}})");
        QTest::newRow("items a text") << "quotation" << QByteArray(R"({"id":"q",)" + q + R"(,"items":"[]"})");
        QTest::newRow("line without description") << "quotation" << QByteArray(R"({"id":"q",)" + q + R"(,"items":[{"quantity":1}]})");
        QTest::newRow("line not an object") << "quotation" << QByteArray(R"({"id":"q",)" + q + R"(,"items":[5]})");
        // Line-level rows call LineItem::fromJson directly.
        QTest::newRow("components an object") << "line" << QByteArray(R"({"description":"A","tax_components":{"name":"CGST"}})");
        QTest::newRow("component without name") << "line" << QByteArray(R"({"description":"A","tax_components":[{"rate":9}]})");
        // payments must be an array of objects, each carrying an id and a paid_at.
        QTest::newRow("payments an object") << "invoice" << QByteArray(R"({"id":"i",)" + q + R"(,"payments":{}})");
        QTest::newRow("payment without id") << "invoice" << QByteArray(R"({"id":"i",)" + q + R"(,"payments":[{"amount":1,"paid_at":"2024-03-01"}]})");
        QTest::newRow("payment without date") << "invoice" << QByteArray(R"({"id":"i",)" + q + R"(,"payments":[{"id":"p","amount":1}]})");
        // quotation_id may be null, as in invoiceReadsPaymentsInOrder, but not a number.
        QTest::newRow("quotation id a number") << "invoice" << QByteArray(R"({"id":"i",)" + q + R"(,"quotation_id":7})");
        // A top-level array checks that fromJson rejects a value that is not an object.
        QTest::newRow("not an object") << "invoice" << QByteArray("[1]");
    }
    void malformedRecordsFail()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // Each text is checked to be valid JSON first, so a row fails only because of its shape;
        // if not, the offending text is printed.
        QVERIFY2(!doc.isNull(), json.constData());
        // Arrays are passed on as they are, so the "not an object" row reaches fromJson as an
        // array value.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        // kind selects which reader must throw JsonTypeError; another exception type or no
        // exception fails the row.
        if (kind == QLatin1String("quotation"))
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, Quotation::fromJson(value));
        else if (kind == QLatin1String("invoice"))
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, Invoice::fromJson(value));
        else
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, LineItem::fromJson(value));
    }

    // Line totals are rounded to cents with halves going away from zero, and tax is taken from
    // that rounded total and rounded again.
    void lineAmounts_data()
    {
        QTest::addColumn<LineItem>("line");
        QTest::addColumn<double>("lineTotal");
        QTest::addColumn<double>("tax");
        QTest::newRow("2 × 100") << lineOf(Number(2), Number(100), Number(18)) << 200.0 << 36.0;
        // 0.125 is exactly half a cent and goes up to 0.13.
        QTest::newRow("half a cent up") << lineOf(Number(1), Number(0.125), Number(0)) << 0.13 << 0.0;
        // These two rows pin how prices close to half a cent are treated: 2.675 must give 2.68,
        // while 1.005 must give 1.00.
        QTest::newRow("2.675 is taken as half a cent") << lineOf(Number(1), Number(2.675), Number(0)) << 2.68 << 0.0;
        QTest::newRow("1.005 stays below") << lineOf(Number(1), Number(1.005), Number(0)) << 1.0 << 0.0;
        // 3 × 333.33 = 999.99, and its tax 999.99 × 18% = 179.9982 rounds to 180.00.
        QTest::newRow("tax of the rounded amount") << lineOf(Number(3), Number(333.33), Number(18)) << 999.99 << 180.0;
        // −0.125 rounds to −0.13, and its tax of −0.0234 rounds to −0.02.
        QTest::newRow("discount rounds away from zero") << lineOf(Number(1), Number(-0.125), Number(18)) << -0.13 << -0.02;
        // A zero quantity gives a zero total and zero tax at any rate.
        QTest::newRow("zero quantity") << lineOf(Number(0), Number(99.99), Number(28)) << 0.0 << 0.0;
    }
    void lineAmounts()
    {
        QFETCH(LineItem, line);
        QFETCH(double, lineTotal);
        QFETCH(double, tax);
        QCOMPARE(line.computedLineTotal(), lineTotal);
        QCOMPARE(line.taxAmount(), tax);
    }

    // Each row lists lines and the expected (name, amount) pairs in the order in which each name
    // first appears.
    void taxByName_data()
    {
        QTest::addColumn<QList<LineItem>>("lines");
        QTest::addColumn<TaxBreakdown>("rows");
        const QList<TaxComponent> igst{{QStringLiteral("IGST"), Number(18)}};
        // 1000 × 1 at 18%: each 9% half contributes 90.
        QTest::newRow("halves of 18") << QList<LineItem>{lineOf(Number(1000), Number(1), Number(18), halves)}
                                      << TaxBreakdown{{"CGST", 90}, {"SGST", 90}};
        // A taxed line without components is reported under the label passed in, here "GST": 18%
        // of 1000 = 180.
        QTest::newRow("no components: the fallback label") << QList<LineItem>{lineOf(Number(1000), Number(1), Number(18))}
                                                           << TaxBreakdown{{"GST", 180}};
        // With a line rate of 0 the components are ignored, even though one of them carries 9%.
        QTest::newRow("rate 0 with components adds nothing")
            << QList<LineItem>{lineOf(Number(1), Number(100), Number(0), {{QStringLiteral("CGST"), Number(9)}})} << TaxBreakdown{};
        // 100 at 9%: the zero-rate CESS makes no row and IGST gets 9.
        QTest::newRow("a component of rate 0 adds nothing")
            << QList<LineItem>{lineOf(Number(1), Number(100), Number(9), {{QStringLiteral("CESS"), Number(0)}, {QStringLiteral("IGST"), Number(9)}})}
            << TaxBreakdown{{"IGST", 9}};
        QTest::newRow("untaxed line makes no entry") << QList<LineItem>{lineOf(Number(1), Number(100), Number(0))} << TaxBreakdown{};
        // The first line gives 5 under the label, then IGST collects 18 + 9 = 27 from 100 and 50
        // at 18%.
        QTest::newRow("same names add up, first appearance first")
            << QList<LineItem>{lineOf(Number(1), Number(100), Number(5)), lineOf(Number(1), Number(100), Number(18), igst),
                               lineOf(Number(1), Number(50), Number(18), igst)}
            << TaxBreakdown{{"GST", 5}, {"IGST", 27}};
        // 5 from the label and 12 from a component literally named GST merge into a single row of
        // 17.
        QTest::newRow("a component named like the label joins it")
            << QList<LineItem>{lineOf(Number(1), Number(100), Number(5)), lineOf(Number(1), Number(100), Number(12), {{QStringLiteral("GST"), Number(12)}})}
            << TaxBreakdown{{"GST", 17}};
        // 0.05 of tax on a 5% line split 2.5 / 2.5: each half carries a fraction of a cent.
        QTest::newRow("shares keep fractions of a cent")
            << QList<LineItem>{lineOf(Number(1), Number(1), Number(5), {{QStringLiteral("CGST"), Number(2.5)}, {QStringLiteral("SGST"), Number(2.5)}})}
            << TaxBreakdown{{"CGST", 0.025}, {"SGST", 0.025}};
    }
    void taxByName()
    {
        QFETCH(QList<LineItem>, lines);
        QFETCH(TaxBreakdown, rows);
        // The fallback label comes from the caller rather than being fixed inside the aggregation.
        QCOMPARE(aggregateTaxByName(lines, QStringLiteral("GST")), rows);
    }

    void totalsOfLines()
    {
        // Per-line tax: 0 on 0.1; 0.2 × 18% = 0.036 → 0.04; −0.05 × 18% = −0.009 → −0.01.
        const QList<LineItem> lines{lineOf(Number(1), Number(0.1), Number(0)), lineOf(Number(1), Number(0.2), Number(18), halves),
                                    lineOf(Number(1), Number(-0.05), Number(18))};
        const LineTotals t = totalsOf(lines);
        QCOMPARE(t.subtotal, 0.1 + 0.2 - 0.05); // sums are not rounded again
        // Tax is the sum of the rounded per-line amounts, 0.04 − 0.01, not the rounded tax of the
        // summed subtotal.
        QCOMPARE(t.tax, 0.04 - 0.01);
        QCOMPARE(t.total, t.subtotal + t.tax);
        // The second argument treats the whole set as exempt: tax 0 and a total equal to the
        // subtotal.
        const LineTotals exempt = totalsOf(lines, true);
        QCOMPARE(exempt.tax, 0.0);
        QCOMPARE(exempt.total, exempt.subtotal);
    }

    void summaries_data()
    {
        QTest::addColumn<LineItem>("line");
        QTest::addColumn<QString>("text");
        // Without components the summary is the rate plus the label; a rate built as an integer
        // prints without decimals, while one built as a real keeps its ".0".
        QTest::newRow("label") << lineOf(Number(1), Number(1), Number(18)) << "18% GST";
        QTest::newRow("real rate") << lineOf(Number(1), Number(1), Number(18.0)) << "18.0% GST";
        // With components each one is named with its own rate and they are joined by " + "; the
        // label is not used.
        QTest::newRow("components")
            << lineOf(Number(1), Number(1), Number(5), {{QStringLiteral("CGST"), Number(2.5)}, {QStringLiteral("SGST"), Number(2.5)}})
            << "CGST 2.5% + SGST 2.5%";
    }
    void summaries()
    {
        QFETCH(LineItem, line);
        QFETCH(QString, text);
        QCOMPARE(taxSummary(line, QStringLiteral("GST")), text);
    }

    void overdue_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dueDate"); // "" for none
        QTest::addColumn<bool>("overdue");
        // The reference instant is one second into the day, so a due date on that same day already
        // counts as overdue.
        QTest::newRow("unpaid, due today") << "unpaid" << "2024-03-15" << true;
        QTest::newRow("partial, due yesterday") << "partial" << "2024-03-14" << true;
        // A draft counts like an unpaid invoice; among these rows only "paid" is excluded.
        QTest::newRow("draft past its date") << "draft" << "2024-01-01" << true;
        QTest::newRow("due tomorrow") << "unpaid" << "2024-03-16" << false;
        QTest::newRow("paid is never overdue") << "paid" << "2024-01-01" << false;
        QTest::newRow("no due date") << "unpaid" << "" << false;
        // A due date that does not parse is treated as no due date.
        QTest::newRow("due date that does not parse") << "unpaid" << "soon" << false;
    }
    void overdue()
    {
        QFETCH(QString, status);
        QFETCH(QString, dueDate);
        QFETCH(bool, overdue);
        Invoice inv;
        inv.status = status;
        // An empty cell leaves dueDate unset instead of setting it to an empty string.
        if (!dueDate.isEmpty())
            inv.dueDate = dueDate;
        // The current time is passed in, so the result does not depend on the clock.
        QCOMPARE(inv.isOverdue(QDateTime(QDate(2024, 3, 15), QTime(0, 0, 1))), overdue);
    }

    void searchByNumberOrClient()
    {
        QList<Invoice> invoices;
        for (const auto &[number, name] : {std::pair{"INV-007", "Kapoor"}, std::pair{"INV-100", "Sinv-0 Traders"}, std::pair{"INV-101", "Rao"}}) {
            Invoice inv;
            inv.number = QString::fromLatin1(number);
            inv.client.name = QString::fromLatin1(name);
            invoices.append(inv);
        }
        QStringList found;
        // The query is trimmed and matched case-insensitively against both number and client name:
        // INV-007 matches by its number, INV-100 only through its client's name, and INV-101 by
        // neither.
        for (const Invoice &inv : filterDocuments(invoices, QStringLiteral("  INV-0 ")))
            found.append(inv.number);
        QCOMPARE(found, (QStringList{"INV-007", "INV-100"}));
        // A query made only of spaces trims to nothing and returns every document.
        QCOMPARE(filterDocuments(invoices, QStringLiteral("   ")).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDocumentRecords)
#include "tst_document_records.moc"

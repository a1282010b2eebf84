// Quotations and invoices: numbering, totals, every status move and refusal, payments,
// whole-document updates and the checks on what is sent.

#include "server_test_kit.h"

#include "domain/money.h"

#include <QNetworkReply>
#include <QSet>
#include <QTest>

using namespace testkit;
using dorvelta::server::roundToCents;

namespace {

// The tax rows the app derives from a document's lines (each line's rounded tax split
// by component rate); they must add up to the stored tax amount.
double appTaxRows(const QJsonArray &items)
{
    // The sum mirrors the app's tax rows. Each line's tax is rounded to cents once, then split
    // across its components in proportion to component rate over line rate, and the shares are
    // left unrounded. For example, 180.00 at 18% with CGST 9 and SGST 9 adds 90 + 90.
    double sum = 0;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const double rate = item.value(QStringLiteral("tax_rate")).toDouble();
        // Worked through the fractional row: 999.99 × 18 / 100 = 179.9982, which rounds to 180.00.
        // Only this product is rounded; the component shares below are not.
        const double tax = roundToCents(item.value(QStringLiteral("line_total")).toDouble() * rate / 100);
        const QJsonArray parts = item.value(QStringLiteral("tax_components")).toArray();
        // A line with no components counts as one row holding its whole tax. A zero rate also
        // takes this path, which keeps the division by rate below from dividing by zero.
        if (parts.isEmpty() || rate == 0) {
            sum += tax;
            continue;
        }
        // The shares add back to the rounded tax only when the component rates sum to the line
        // rate. totals() allows 1e-9 for the floating-point leftovers.
        for (const QJsonValue &part : parts)
            sum += tax * part.toObject().value(QStringLiteral("rate")).toDouble() / rate;
    }
    return sum;
}

} // namespace

// Every slot shares one server, one account and one client. QtTest runs the slots in declaration
// order, so each test sees the documents left by the ones before it. numbering() depends on
// running first and listsShowDocumentsAsTheyStand() on running last.
class TestServerDocuments : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase(); its clock, database and document counters carry over from
    // test to test.
    TestServer m_server;
    // Replaced by a fresh login in sentQuotationExpires(), so callers read the token through
    // token() each time rather than keeping a copy.
    Account m_account;
    // Id of the client that almost every document here is created for; it is set in
    // initTestCase().
    QString m_client;

    // Always reads the current account, so it picks up the token issued by a later login.
    QString token() const { return m_account.accessToken; }
    // Creates a quotation with one line of 100 × 28 = 2800 at 18%, split CGST 9 / SGST 9. Extra
    // keys such as valid_until or notes are passed through into the create body.
    QJsonObject quotation(const QJsonObject &extra = {})
    {
        return m_server.createDocument(m_account, QStringLiteral("quotations"), m_client,
                                       {line(QStringLiteral("Wall painting"), 100, 28, 18, components({{"CGST", 9}, {"SGST", 9}}))},
                                       extra);
    }
    // The default invoice is 10 × 100 at 18% with no components, giving a subtotal of 1000.
    QJsonObject invoice(const QJsonArray &items = {line(QStringLiteral("Ceiling"), 10, 100, 18)})
    {
        return m_server.createDocument(m_account, QStringLiteral("invoices"), m_client, items);
    }
    // Turns a step name into the matching HTTP call on /api/<kind>/<id>. The reply is returned
    // unchecked, so each caller asserts the status it expects. The names are the same ones
    // refusedMoves_data() lists as steps.
    Reply act(const QString &kind, const QString &id, const QString &action, const QJsonObject &body = {})
    {
        const QString base = QStringLiteral("/api/%1/%2").arg(kind, id);
        // send and convert are POSTs to a sub-path with no body.
        if (action == QLatin1String("send") || action == QLatin1String("convert"))
            return m_server.post(base + u'/' + action, token());
        // accept and reject both go through the status PATCH, differing only in the value they
        // send.
        if (action == QLatin1String("accept"))
            return m_server.patch(base + QStringLiteral("/status"), {{QStringLiteral("status"), QStringLiteral("accepted")}}, token());
        if (action == QLatin1String("reject"))
            return m_server.patch(base + QStringLiteral("/status"), {{QStringLiteral("status"), QStringLiteral("rejected")}}, token());
        // Passes the caller's body through unchanged, so a test can send status values the server
        // must refuse.
        if (action == QLatin1String("status"))
            return m_server.patch(base + QStringLiteral("/status"), body, token());
        // A whole-document PUT with a single 1 × 1 line. It is a legal edit for a draft, so a
        // refusal can only come from the document's state.
        if (action == QLatin1String("update"))
            return m_server.put(base, {{QStringLiteral("client_id"), m_client},
                                       {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Other"), 1, 1)}}}, token());
        // With no body this pays 1 dated 2024-03-15, which is far below any invoice total used
        // here and leaves the invoice partly paid.
        if (action == QLatin1String("pay"))
            return m_server.post(base + QStringLiteral("/payments"),
                                 body.isEmpty() ? QJsonObject{{QStringLiteral("amount"), 1}, {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}} : body,
                                 token());
        // Reads the current total and pays all of it. This settles the invoice only when nothing
        // has been paid yet, because it pays the total and not the remaining balance.
        if (action == QLatin1String("pay-all")) {
            const QJsonObject doc = m_server.get(base, token()).json();
            return m_server.post(base + QStringLiteral("/payments"),
                                 {{QStringLiteral("amount"), doc.value(QStringLiteral("total")).toDouble()},
                                  {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}}, token());
        }
        // qFatal stops the whole run, so a misspelt step name cannot pass silently; the function
        // has no return after it.
        qFatal("unknown action");
    }

private slots:
    // Runs once before every other slot. Each later test assumes the server is up, the account is
    // signed in and the client exists.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("documents@example.in"));
        m_client = m_server.createClient(m_account, QStringLiteral("Kapoor Residence"));
        // An empty id means the client was not created, and nearly every later test would then
        // fail for that reason.
        QVERIFY(!m_client.isEmpty());
    }

    // Counters are kept per kind and per business. Changing the prefix changes only the text put
    // in front of the next number.
    void numbering()
    {
        // Runs first, so this business has no documents yet.
        QCOMPARE(quotation().value(QStringLiteral("number")).toString(), QStringLiteral("QT-0001"));
        // The second quotation takes 0002, while the first invoice still starts its own sequence
        // at 0001.
        QCOMPARE(quotation().value(QStringLiteral("number")).toString(), QStringLiteral("QT-0002"));
        QCOMPARE(invoice().value(QStringLiteral("number")).toString(), QStringLiteral("INV-0001"));

        // The whole business record is read and put back with one key changed, so the PUT resends
        // every other field as it was.
        QJsonObject business = m_server.get(QStringLiteral("/api/business"), token()).json();
        business.insert(QStringLiteral("quote_prefix"), QStringLiteral("EST/24-"));
        QCOMPARE(m_server.put(QStringLiteral("/api/business"), business, token()).status, 200);
        // The counter carries on under the new prefix, so the third quotation is EST/24-0003 and
        // not 0001.
        QCOMPARE(quotation().value(QStringLiteral("number")).toString(), QStringLiteral("EST/24-0003"));
        // Puts back the default prefix so later quotations use it again; the status of this PUT is
        // not checked.
        business.insert(QStringLiteral("quote_prefix"), QStringLiteral("QT-"));
        m_server.put(QStringLiteral("/api/business"), business, token());
    }

    // Sixteen creates sent together must each get their own number, with no duplicates and no
    // gaps.
    void concurrentCreatesGetDistinctNumbers()
    {
        const QJsonObject body{{QStringLiteral("client_id"), m_client},
                               {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Visit"), 1, 500)}}};
        QSet<QString> numbers;
        // Every concurrent request must succeed; a 409 or 500 from a clash over the counter fails
        // here.
        for (const Reply &reply : m_server.postAtOnce(QStringLiteral("/api/invoices"), body, token(), 16)) {
            QCOMPARE(reply.status, 201);
            numbers.insert(reply.json().value(QStringLiteral("number")).toString());
        }
        // The QSet drops duplicates, so a size of 16 shows that no two requests were given the
        // same number.
        QCOMPARE(numbers.size(), 16);
        // numbering() already used INV-0001, so these take 2 to 17. The padded arg turns 7 into
        // "0007".
        for (int n = 2; n <= 17; ++n)
            QVERIFY(numbers.contains(QStringLiteral("INV-%1").arg(n, 4, 10, QChar(u'0'))));
    }

    // Each row gives the lines sent, the line_total expected on each stored line, and the
    // document's subtotal, tax and total.
    void totals_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<QList<double>>("lineTotals");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        const QJsonArray halves = components({{"CGST", 9}, {"SGST", 9}});
        // 1000 × 1 = 1000; 18% tax is 180, split 90 + 90; total 1180.
        QTest::newRow("CGST and SGST halves") << QJsonArray{line(QStringLiteral("A"), 1000, 1, 18, halves)}
                                              << QList<double>{1000} << 1000.0 << 180.0 << 1180.0;
        // 3 × 333.33 = 999.99; 999.99 × 0.18 = 179.9982, which rounds to 180.00; total 1179.99.
        QTest::newRow("tax of a fractional line rounds once")
            << QJsonArray{line(QStringLiteral("A"), 3, 333.33, 18, halves)} << QList<double>{999.99} << 999.99 << 180.0 << 1179.99;
        // Rows 137 to 139 pin down roundToCents at the half-cent boundary: 0.125 goes up to 0.13,
        // 2.675 goes up to 2.68, and 1.005 goes down to 1.00.
        QTest::newRow("half a cent goes up") << QJsonArray{line(QStringLiteral("A"), 1, 0.125)} << QList<double>{0.13} << 0.13 << 0.0 << 0.13;
        QTest::newRow("2.675 is exactly half a cent") << QJsonArray{line(QStringLiteral("A"), 1, 2.675)} << QList<double>{2.68} << 2.68 << 0.0 << 2.68;
        QTest::newRow("1.005 is just below") << QJsonArray{line(QStringLiteral("A"), 1, 1.005)} << QList<double>{1.0} << 1.0 << 0.0 << 1.0;
        // 2.5 × 99.99 = 249.975, which rounds to 249.98; tax 249.98 × 0.18 = 44.9964, which rounds
        // to 45.00; total 294.98.
        QTest::newRow("real quantity") << QJsonArray{line(QStringLiteral("A"), 2.5, 99.99, 18, halves)}
                                       << QList<double>{249.98} << 249.98 << 45.0 << 294.98;
        // The expected subtotal and total are written as the double sum 0.1 + 0.2 rather than as
        // 0.3, matching line totals that are added without rounding.
        QTest::newRow("sums are not rounded again")
            << QJsonArray{line(QStringLiteral("A"), 1, 0.1), line(QStringLiteral("B"), 1, 0.2)} << QList<double>{0.1, 0.2}
            << 0.1 + 0.2 << 0.0 << 0.1 + 0.2;
        // 7 × 14.99 = 104.93, with 12% tax 12.5916 rounding to 12.59. 1.5 × 1.01 = 1.515 rounds to
        // 1.52, with 5% tax 0.076 rounding to 0.08.
        QTest::newRow("GST 12 and 5 on two lines")
            << QJsonArray{line(QStringLiteral("A"), 7, 14.99, 12, components({{"CGST", 6}, {"SGST", 6}})),
                          line(QStringLiteral("B"), 1.5, 1.01, 5, components({{"CGST", 2.5}, {"SGST", 2.5}}))}
            << QList<double>{104.93, 1.52} << 104.93 + 1.52 << 12.59 + 0.08 << 104.93 + 1.52 + 12.59 + 0.08;
        // Quantity, price and rate sent as strings are read as numbers: 2 × 10.50 = 21, tax 3.78,
        // total 24.78. A single IGST component carries the full rate.
        QTest::newRow("IGST alone and numbers as text")
            << QJsonArray{line(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("10.50"), QStringLiteral("18"),
                               components({{"IGST", 18}}))}
            << QList<double>{21} << 21.0 << 3.78 << 24.78;
    }
    // Creates one invoice for each row and checks the stored line totals, then the three document
    // sums. Finally it checks that the app's per-component rows add back to tax_amount.
    void totals()
    {
        QFETCH(QJsonArray, items);
        QFETCH(QList<double>, lineTotals);
        QFETCH(double, subtotal);
        QFETCH(double, tax);
        QFETCH(double, total);
        const QJsonObject document = invoice(items);
        const QJsonArray stored = document.value(QStringLiteral("items")).toArray();
        // The server must store one line for each line sent, in the same order, so that index i
        // matches lineTotals.at(i).
        QCOMPARE(stored.size(), lineTotals.size());
        for (qsizetype i = 0; i < stored.size(); ++i)
            QCOMPARE(stored.at(i).toObject().value(QStringLiteral("line_total")).toDouble(), lineTotals.at(i));
        QCOMPARE(document.value(QStringLiteral("subtotal")).toDouble(), subtotal);
        QCOMPARE(document.value(QStringLiteral("tax_amount")).toDouble(), tax);
        QCOMPARE(document.value(QStringLiteral("total")).toDouble(), total);
        // Checks the app's component rows against the stored tax. In the GST 12 and 5 row, the
        // split halves 6.295 + 6.295 + 0.04 + 0.04 come to 12.67.
        QVERIFY(qAbs(appTaxRows(stored) - document.value(QStringLiteral("tax_amount")).toDouble()) < 1e-9);
    }

    // Follows one quotation through draft, sent, accepted and converted, then pays the invoice it
    // becomes and checks that the invoice is then locked against edits.
    void quotationLifeToInvoice()
    {
        const QJsonObject created = quotation({{QStringLiteral("valid_until"), QStringLiteral("2024-04-15")},
                                               {QStringLiteral("notes"), QStringLiteral("Paint by Asian Paints")}});
        const QString id = created.value(QStringLiteral("id")).toString();
        QCOMPARE(created.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
        // The body names no quote date, yet the quotation must come back dated 2024-03-15.
        QCOMPARE(created.value(QStringLiteral("quote_date")).toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(created.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Kapoor Residence"));

        // Sending moves a draft to sent and must stamp sent_at.
        const Reply sent = act(QStringLiteral("quotations"), id, QStringLiteral("send"));
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.json().value(QStringLiteral("status")).toString(), QStringLiteral("sent"));
        QVERIFY(!sent.json().value(QStringLiteral("sent_at")).toString().isEmpty());
        // Accepting is allowed only from sent; refusedMoves() covers drafts and later states.
        QCOMPARE(act(QStringLiteral("quotations"), id, QStringLiteral("accept")).json().value(QStringLiteral("status")).toString(),
                 QStringLiteral("accepted"));

        // 201 rather than 200, because converting creates a new invoice resource.
        const Reply converted = act(QStringLiteral("quotations"), id, QStringLiteral("convert"));
        QCOMPARE(converted.status, 201);
        const QJsonObject invoice = converted.json();
        // Issued at once: dated today, open for payments, never sent on its own.
        QCOMPARE(invoice.value(QStringLiteral("status")).toString(), QStringLiteral("unpaid"));
        // The invoice is dated from the server's clock on the day of conversion, not copied from
        // the quote date.
        QCOMPARE(invoice.value(QStringLiteral("invoice_date")).toString(), m_server.today().toString(Qt::ISODate));
        QVERIFY(invoice.value(QStringLiteral("due_date")).isNull());
        QVERIFY(invoice.value(QStringLiteral("sent_at")).isNull());
        QCOMPARE(invoice.value(QStringLiteral("quotation_id")).toString(), id);
        QVERIFY(invoice.value(QStringLiteral("number")).toString().startsWith(QStringLiteral("INV-")));
        // Compared as raw JSON values, so the total must match as a number and the notes must
        // match exactly.
        QCOMPARE(invoice.value(QStringLiteral("total")), created.value(QStringLiteral("total")));
        QCOMPARE(invoice.value(QStringLiteral("notes")), created.value(QStringLiteral("notes")));
        // Takes the array by value, so the arrays read from the replies stay unchanged. Lines get
        // new ids on the invoice, so ids are removed before the lines are compared.
        const auto withoutIds = [](QJsonArray items) {
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject item = items.at(i).toObject();
                item.remove(QStringLiteral("id"));
                // toObject() returns a copy, so the edited item has to be written back into the
                // array.
                items[i] = item;
            }
            return items;
        };
        QCOMPARE(withoutIds(invoice.value(QStringLiteral("items")).toArray()), withoutIds(created.value(QStringLiteral("items")).toArray()));

        // The quotation is read again to check that conversion also changed it: its status is
        // converted and it points at the new invoice.
        const QJsonObject after = m_server.get(QStringLiteral("/api/quotations/") + id, token()).json();
        QCOMPARE(after.value(QStringLiteral("status")).toString(), QStringLiteral("converted"));
        QCOMPARE(after.value(QStringLiteral("converted_to")).toString(), invoice.value(QStringLiteral("id")).toString());

        const QString invoiceId = invoice.value(QStringLiteral("id")).toString();
        // The default payment of 1 on this 3304 invoice leaves it partial. The invoice was never
        // sent, yet it is already open for payment.
        const Reply paid = act(QStringLiteral("invoices"), invoiceId, QStringLiteral("pay"));
        QCOMPARE(paid.status, 201);
        QCOMPARE(paid.json().value(QStringLiteral("status")).toString(), QStringLiteral("partial"));
        // Once a payment is recorded the invoice cannot be edited; the refusal is 409, which
        // refusedMoves() also uses for state conflicts.
        QCOMPARE(act(QStringLiteral("invoices"), invoiceId, QStringLiteral("update")).status, 409);
    }

    // A quotation worth zero becomes an invoice that is already paid when it is converted.
    void convertedZeroQuotationIsPaid()
    {
        // A single 1 × 0 line makes every total zero.
        const QString id = m_server.createDocument(m_account, QStringLiteral("quotations"), m_client,
                                                   {line(QStringLiteral("Free survey"), 1, 0)})
                               .value(QStringLiteral("id")).toString();
        for (const QString &step : {QStringLiteral("send"), QStringLiteral("accept")})
            QCOMPARE(act(QStringLiteral("quotations"), id, step).status, 200);
        const QJsonObject invoice = act(QStringLiteral("quotations"), id, QStringLiteral("convert")).json();
        // With nothing to pay, the invoice is marked paid on the day of conversion.
        QCOMPARE(invoice.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(invoice.value(QStringLiteral("paid_at")).toString(), m_server.today().toString(Qt::ISODate));
    }

    // Deleting a client must not break a draft that already names it, but it must stop that client
    // from being chosen again.
    void draftKeepsItsRemovedClient()
    {
        // A separate client is used so that deleting it does not affect m_client, which the other
        // tests rely on.
        const QString gone = m_server.createClient(m_account, QStringLiteral("Moved Away"));
        const QString id = m_server.createDocument(m_account, QStringLiteral("invoices"), gone, {line(QStringLiteral("A"), 1, 5)})
                               .value(QStringLiteral("id")).toString();
        QCOMPARE(m_server.del(QStringLiteral("/api/clients/") + gone, token()).status, 204);
        // Resaves a document in full with the removed client and a 2 × 5 line.
        const auto save = [&](const QString &kind, const QString &docId) {
            return m_server.put(QStringLiteral("/api/%1/%2").arg(kind, docId),
                                {{QStringLiteral("client_id"), gone}, {QStringLiteral("items"), QJsonArray{line(QStringLiteral("B"), 2, 5)}}},
                                token());
        };
        // The draft's own client may stay even after removal: the save is accepted and the
        // embedded name is unchanged.
        const Reply kept = save(QStringLiteral("invoices"), id);
        QCOMPARE(kept.status, 200);
        QCOMPARE(kept.json().value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Moved Away"));
        // The new line alone sets the total: 2 × 5 = 10.
        QCOMPARE(kept.json().value(QStringLiteral("total")).toDouble(), 10.0);

        // A removed client cannot be chosen for a new document, nor moved onto another one.
        const Reply created = m_server.post(QStringLiteral("/api/invoices"),
                                            {{QStringLiteral("client_id"), gone}, {QStringLiteral("items"), QJsonArray{line(QStringLiteral("A"), 1, 5)}}},
                                            token());
        // Refused as a validation error with the message shown to the user.
        QCOMPARE(created.status, 422);
        QCOMPARE(created.errorMessage(), QStringLiteral("Choose a client."));
        // A new invoice for m_client may not be moved onto the removed client; the error names
        // client_id.
        const Reply moved = save(QStringLiteral("invoices"), invoice().value(QStringLiteral("id")).toString());
        QCOMPARE(moved.status, 422);
        QVERIFY(moved.errorFields().contains(QStringLiteral("client_id")));
    }

    // Each row names the kind, the steps that bring a new document into a state, the action that
    // must then be refused, and the status expected, which is always 409 here.
    void refusedMoves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        const QString q = QStringLiteral("quotations");
        const QString i = QStringLiteral("invoices");
        const QStringList sent{QStringLiteral("send")};
        const QStringList accepted{QStringLiteral("send"), QStringLiteral("accept")};
        const QStringList rejected{QStringLiteral("send"), QStringLiteral("reject")};
        const QStringList converted{QStringLiteral("send"), QStringLiteral("accept"), QStringLiteral("convert")};
        QTest::newRow("accept a draft") << q << QStringList{} << "accept" << 409;
        QTest::newRow("reject a draft") << q << QStringList{} << "reject" << 409;
        QTest::newRow("convert a draft") << q << QStringList{} << "convert" << 409;
        QTest::newRow("send twice") << q << sent << "send" << 409;
        QTest::newRow("convert a sent quotation") << q << sent << "convert" << 409;
        QTest::newRow("edit a sent quotation") << q << sent << "update" << 409;
        QTest::newRow("accept twice") << q << accepted << "accept" << 409;
        QTest::newRow("reject an accepted quotation") << q << accepted << "reject" << 409;
        QTest::newRow("convert a rejected quotation") << q << rejected << "convert" << 409;
        QTest::newRow("accept a rejected quotation") << q << rejected << "accept" << 409;
        QTest::newRow("convert twice") << q << converted << "convert" << 409;
        QTest::newRow("accept a converted quotation") << q << converted << "accept" << 409;
        QTest::newRow("edit a converted quotation") << q << converted << "update" << 409;
        QTest::newRow("pay a draft invoice") << i << QStringList{} << "pay" << 409;
        QTest::newRow("send an invoice twice") << i << sent << "send" << 409;
        QTest::newRow("edit a sent invoice") << i << sent << "update" << 409;
        // pay-all settles the full total after sending; a further payment of 1 must then be
        // refused.
        QTest::newRow("pay a paid invoice") << i << QStringList{QStringLiteral("send"), QStringLiteral("pay-all")} << "pay" << 409;
    }
    // Every row starts from a new document, walks it through the listed steps, and checks that the
    // refused action changes nothing.
    void refusedMoves()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, before);
        QFETCH(QString, action);
        QFETCH(int, status);
        const QJsonObject document = kind == QLatin1String("quotations") ? quotation() : invoice();
        const QString id = document.value(QStringLiteral("id")).toString();
        for (const QString &step : before) {
            const Reply reply = act(kind, id, step);
            // Every setup step must succeed with a 2xx status; on failure the message shows the
            // step and the reply body.
            QVERIFY2(reply.status / 100 == 2, qPrintable(step + u' ' + QString::fromUtf8(reply.body)));
        }
        // The document is read before the refused action so that its full JSON can be compared
        // afterwards.
        const QJsonObject stateBefore = m_server.get(QStringLiteral("/api/%1/%2").arg(kind, id), token()).json();
        const Reply refused = act(kind, id, action);
        QCOMPARE(refused.status, status);
        // State conflicts carry the INVALID_STATUS code, unlike the VALIDATION_ERROR that bad
        // input gets.
        QCOMPARE(refused.errorCode(), QStringLiteral("INVALID_STATUS"));
        QVERIFY(!refused.errorMessage().isEmpty());
        // Comparing the whole document proves the refusal wrote nothing, not even a timestamp.
        QCOMPARE(m_server.get(QStringLiteral("/api/%1/%2").arg(kind, id), token()).json(), stateBefore);
    }

    // The status PATCH takes only accepted or rejected. Any other string, or a value that is not a
    // string, is a 422 on the status field rather than a 409.
    void statusChangeAcceptsOnlyAcceptOrReject()
    {
        const QString id = quotation().value(QStringLiteral("id")).toString();
        // Sending first makes accept and reject legal moves, so each 422 comes from the value
        // alone.
        act(QStringLiteral("quotations"), id, QStringLiteral("send"));
        for (const QJsonValue &status : {QJsonValue(QStringLiteral("converted")), QJsonValue(QStringLiteral("draft")), QJsonValue(1)}) {
            const Reply reply = act(QStringLiteral("quotations"), id, QStringLiteral("status"), {{QStringLiteral("status"), status}});
            QCOMPARE(reply.status, 422);
            QVERIFY(reply.errorFields().contains(QStringLiteral("status")));
        }
    }

    // A sent quotation turns expired once its valid_until has passed. An expired quotation can no
    // longer be accepted, and a draft whose date has already passed cannot be sent.
    void sentQuotationExpires()
    {
        const QString id = quotation({{QStringLiteral("valid_until"), QStringLiteral("2024-03-16")}}).value(QStringLiteral("id")).toString();
        QCOMPARE(act(QStringLiteral("quotations"), id, QStringLiteral("send")).status, 200);
        // Moves the server clock forward by whole days of 86400 seconds, logs in again, and reads
        // the status. The steps add up over calls, so the second call lands two days on.
        const auto statusAfterDays = [&](int days) {
            m_server.advance(days * 86400);
            // Reassigning the shared account means every later test uses the new token.
            m_account = m_server.logIn(m_account.email); // the old access token has run out
            return m_server.get(QStringLiteral("/api/quotations/") + id, token()).json().value(QStringLiteral("status")).toString();
        };
        QCOMPARE(statusAfterDays(1), QStringLiteral("sent")); // the last valid day
        // One day past valid_until the same quotation reads as expired, although nothing was
        // written to it.
        QCOMPARE(statusAfterDays(1), QStringLiteral("expired"));
        const Reply late = act(QStringLiteral("quotations"), id, QStringLiteral("accept"));
        QCOMPARE(late.status, 409);
        QVERIFY(late.errorMessage().contains(QStringLiteral("expired")));
        // The list must show the same expired status as the detail page; listed turns true only
        // for this id with that status.
        bool listed = false;
        for (const QJsonValue &q : m_server.get(QStringLiteral("/api/quotations"), token()).json().value(QStringLiteral("data")).toArray())
            listed |= q.toObject().value(QStringLiteral("id")).toString() == id
                      && q.toObject().value(QStringLiteral("status")).toString() == QLatin1String("expired");
        QVERIFY(listed);
        // A draft whose date has already passed cannot be sent.
        const QString stale = quotation({{QStringLiteral("valid_until"), QStringLiteral("2024-03-01")}}).value(QStringLiteral("id")).toString();
        // The stale draft is refused, so it keeps its draft state.
        QCOMPARE(act(QStringLiteral("quotations"), stale, QStringLiteral("send")).status, 409);
        // Undoes the two one-day steps so that later tests see the original day, and logs in again
        // for that day.
        statusAfterDays(-2);
    }

    // A PUT is a full replacement: keys left out become null, and only the number stays fixed.
    void updateReplacesTheWholeDocument()
    {
        const QJsonObject created = quotation({{QStringLiteral("valid_until"), QStringLiteral("2024-04-01")},
                                               {QStringLiteral("notes"), QStringLiteral("First draft")}});
        const QString path = QStringLiteral("/api/quotations/") + created.value(QStringLiteral("id")).toString();
        // The PUT leaves out valid_until and notes, which the quotation had when it was created.
        const Reply updated = m_server.put(path, {{QStringLiteral("client_id"), m_client},
                                                  {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Primer"), 2, 50),
                                                                                       line(QStringLiteral("Putty"), 1, 75, 18)}}},
                                           token());
        QCOMPARE(updated.status, 200);
        const QJsonObject after = updated.json();
        // Omitted keys are cleared and do not keep their earlier values.
        QVERIFY(after.value(QStringLiteral("valid_until")).isNull());
        QVERIFY(after.value(QStringLiteral("notes")).isNull());
        QCOMPARE(after.value(QStringLiteral("items")).toArray().size(), 2);
        // 2 × 50 = 100 with no tax, plus 75 at 18% (13.5 tax) gives 188.5.
        QCOMPARE(after.value(QStringLiteral("total")).toDouble(), 100 + 75 + 13.5);
        // An update keeps the number the document was given when it was created.
        QCOMPARE(after.value(QStringLiteral("number")), created.value(QStringLiteral("number")));

        // Notes are kept as typed, blanks and all.
        const Reply spaced = m_server.put(path, {{QStringLiteral("client_id"), m_client}, {QStringLiteral("notes"), QStringLiteral("  ")},
                                                 {QStringLiteral("due_date"), QStringLiteral("2024-04-01")},
                                                 {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Primer"), 2, 50)}}},
                                          token());
        QCOMPARE(spaced.json().value(QStringLiteral("notes")).toString(), QStringLiteral("  "));
        QVERIFY(spaced.json().value(QStringLiteral("valid_until")).isNull()); // an invoice key means nothing here
    }

    // Invoice total is 1000 + 180 = 1180. Bad amounts and dates are refused first; then a partial
    // payment of 500 and a final payment of 680 settle it.
    void payments()
    {
        const QJsonObject created = invoice({line(QStringLiteral("Kitchen"), 1, 1000, 18)});
        const QString id = created.value(QStringLiteral("id")).toString();
        act(QStringLiteral("invoices"), id, QStringLiteral("send"));
        // Sets the amount last, so extra cannot override it. paid_at defaults to 2024-03-10 unless
        // extra supplies one.
        const auto pay = [&](const QJsonValue &amount, const QJsonObject &extra = {}) {
            QJsonObject body = extra;
            body.insert(QStringLiteral("amount"), amount);
            if (!body.contains(QStringLiteral("paid_at")))
                body.insert(QStringLiteral("paid_at"), QStringLiteral("2024-03-10"));
            return act(QStringLiteral("invoices"), id, QStringLiteral("pay"), body);
        };
        // Zero, a negative amount, text that is not a number, and 0.004 (which rounds to 0.00) are
        // each refused on the amount field.
        for (const QJsonValue &bad : {QJsonValue(0), QJsonValue(-5), QJsonValue(QStringLiteral("abc")), QJsonValue(0.004)}) {
            const Reply refused = pay(bad);
            QCOMPARE(refused.status, 422);
            QVERIFY(refused.errorFields().contains(QStringLiteral("amount")));
        }
        // A date in day/month/year form is rejected on paid_at; only ISO dates are taken.
        QVERIFY(pay(10, {{QStringLiteral("paid_at"), QStringLiteral("10/03/2024")}}).errorFields().contains(QStringLiteral("paid_at")));

        // A numeric string is accepted as an amount, and the note is stored on the payment.
        const Reply partial = pay(QStringLiteral("500"), {{QStringLiteral("note"), QStringLiteral("Advance")}});
        QCOMPARE(partial.status, 201);
        QJsonObject state = partial.json();
        QCOMPARE(state.value(QStringLiteral("status")).toString(), QStringLiteral("partial"));
        QCOMPARE(state.value(QStringLiteral("amount_paid")).toDouble(), 500.0);
        // The invoice's paid_at stays null until the balance reaches zero.
        QVERIFY(state.value(QStringLiteral("paid_at")).isNull());
        const QJsonObject payment = state.value(QStringLiteral("payments")).toArray().first().toObject();
        QVERIFY(payment.value(QStringLiteral("id")).isString());
        QCOMPARE(payment.value(QStringLiteral("paid_at")).toString(), QStringLiteral("2024-03-10"));
        QCOMPARE(payment.value(QStringLiteral("note")).toString(), QStringLiteral("Advance"));

        // The balance is 1180 − 500 = 680, so 680.01 is one cent too much.
        const Reply over = pay(680.01);
        QCOMPARE(over.status, 422);
        QCOMPARE(over.errorMessage(), QStringLiteral("Amount can't exceed the balance due."));

        // Paying exactly 680 settles the invoice. paid_at comes from the final payment,
        // 2024-03-14, not from the first.
        state = pay(680, {{QStringLiteral("paid_at"), QStringLiteral("2024-03-14")}}).json();
        QCOMPARE(state.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(state.value(QStringLiteral("amount_paid")).toDouble(), 1180.0);
        QCOMPARE(state.value(QStringLiteral("paid_at")).toString(), QStringLiteral("2024-03-14"));
        QCOMPARE(state.value(QStringLiteral("payments")).toArray().size(), 2);
    }

    // Every row pays into a new 1 × 100 invoice with no tax. It shows that an amount is rounded to
    // cents before it is compared with the balance.
    void paymentsAreTakenToTheCent_data()
    {
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("invoiceStatus");
        QTest::addColumn<double>("recorded");
        // 100.004 rounds to 100.00, which equals the balance, so the payment is accepted and the
        // invoice is paid.
        QTest::newRow("sub-cent above the balance rounds to it") << QJsonValue(100.004) << 201 << "paid" << 100.0;
        // 100.006 rounds to 100.01, one cent over, so it is refused and nothing is recorded.
        QTest::newRow("rounds above the balance") << QJsonValue(100.006) << 422 << "unpaid" << 0.0;
        QTest::newRow("part payment with sub-cent noise") << QJsonValue(40.004) << 201 << "partial" << 40.0;
        // The string "0.125" rounds half up to 0.13, as line totals do.
        QTest::newRow("half a cent up") << QJsonValue(QStringLiteral("0.125")) << 201 << "partial" << 0.13;
        // 1e13 is refused and nothing is recorded.
        QTest::newRow("far too large") << QJsonValue(1e13) << 422 << "unpaid" << 0.0;
    }
    void paymentsAreTakenToTheCent()
    {
        QFETCH(QJsonValue, amount);
        QFETCH(int, status);
        QFETCH(QString, invoiceStatus);
        QFETCH(double, recorded);
        const QString id = invoice({line(QStringLiteral("Survey"), 1, 100)}).value(QStringLiteral("id")).toString();
        QCOMPARE(act(QStringLiteral("invoices"), id, QStringLiteral("send")).status, 200);
        const Reply reply = act(QStringLiteral("invoices"), id, QStringLiteral("pay"),
                                {{QStringLiteral("amount"), amount}, {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}});
        QCOMPARE(reply.status, status);
        // Every refused row must name the amount field.
        if (status != 201)
            QVERIFY(reply.errorFields().contains(QStringLiteral("amount")));
        const QJsonObject state = m_server.get(QStringLiteral("/api/invoices/") + id, token()).json();
        QCOMPARE(state.value(QStringLiteral("status")).toString(), invoiceStatus);
        // Stored to the cent, so what was paid never exceeds the total.
        QCOMPARE(state.value(QStringLiteral("amount_paid")).toDouble(), recorded);
        // Because amounts are stored rounded to cents, amount_paid is never more than the total.
        QVERIFY(state.value(QStringLiteral("amount_paid")).toDouble() <= state.value(QStringLiteral("total")).toDouble());
        const QJsonArray payments = state.value(QStringLiteral("payments")).toArray();
        // A successful payment stores exactly one entry; a refusal stores none.
        QCOMPARE(payments.size(), status == 201 ? 1 : 0);
        if (!payments.isEmpty())
            QCOMPARE(payments.first().toObject().value(QStringLiteral("amount")).toDouble(), recorded);
    }

    // An invoice with nothing to pay becomes paid as soon as it is sent, dated today, and then
    // accepts no payments.
    void zeroTotalInvoiceIsPaidWhenSent()
    {
        const QString id = invoice({line(QStringLiteral("Free site visit"), 1, 0)}).value(QStringLiteral("id")).toString();
        const Reply sent = act(QStringLiteral("invoices"), id, QStringLiteral("send"));
        QCOMPARE(sent.status, 200);
        const QJsonObject state = sent.json();
        QCOMPARE(state.value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
        QCOMPARE(state.value(QStringLiteral("paid_at")).toString(), m_server.today().toString(Qt::ISODate));
        // It counts as paid even though no payment was recorded.
        QCOMPARE(state.value(QStringLiteral("amount_paid")).toDouble(), 0.0);
        QVERIFY(!state.value(QStringLiteral("sent_at")).isNull());
        // Paying afterwards is a state conflict (409), not a validation error.
        QCOMPARE(act(QStringLiteral("invoices"), id, QStringLiteral("pay")).status, 409);
    }

    void oversizedListsAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        // Close to the 1 MB body limit: each entry, if read, would be a problem of its own.
        QTest::newRow("a million bytes of tax components")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5,"tax_components":[)"
                          + QByteArray("0,").repeated(500000).chopped(1) + "]}]}")
            << "items[0].tax_components";
        // Each entry is the bare number 5 rather than an object. If the entries were read one by
        // one, the errors would be items[0] and so on; the test expects only items.
        QTest::newRow("201 lines") << QByteArray(R"({"client_id":"%1","items":[)" + QByteArray("5,").repeated(201).chopped(1) + "]}")
                                   << "items";
    }
    // An oversized list must be refused as a whole on its own field, before any of its entries is
    // checked.
    void oversizedListsAreRefusedUnread()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        // QByteArray::replace changes the body in place, putting the client id where the
        // placeholder was.
        const Reply reply = m_server.request("POST", QStringLiteral("/api/invoices"), body.replace("%1", m_client.toUtf8()), token());
        QCOMPARE(reply.status, 422);
        // Exactly one error field is allowed, which proves that no entry was checked.
        QCOMPARE(reply.errorFields().keys(), QStringList{field});
    }

    // The balance on a 0.1 + 0.2 invoice, sent exactly as a double sum, must be accepted as paying
    // it in full.
    void balanceWithFloatNoiseCanBePaid()
    {
        // The line totals are 0.1 and 0.2; the total is their double sum, not rounded again.
        const QString id = invoice({line(QStringLiteral("A"), 1, 0.1), line(QStringLiteral("B"), 1, 0.2)}).value(QStringLiteral("id")).toString();
        act(QStringLiteral("invoices"), id, QStringLiteral("send"));
        // The app offers the balance as it computes it: 0.30000000000000004.
        const Reply paid = act(QStringLiteral("invoices"), id, QStringLiteral("pay"),
                               {{QStringLiteral("amount"), 0.1 + 0.2}, {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}});
        QCOMPARE(paid.json().value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
    }

    // Each row is a raw create body, the error field expected, and the start of the message. An
    // empty message matches any message, because startsWith("") is always true.
    void documentValidation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message"); // the start of the message a user sees
        QTest::newRow("no items") << QByteArray(R"({"client_id":"%1"})") << "items" << "";
        QTest::newRow("empty items") << QByteArray(R"({"client_id":"%1","items":[]})") << "items" << "";
        QTest::newRow("items is an object") << QByteArray(R"({"client_id":"%1","items":{}})") << "items" << "";
        QTest::newRow("line is not an object") << QByteArray(R"({"client_id":"%1","items":[5]})") << "items[0]" << "Line 1: Each line item";
        QTest::newRow("no description") << QByteArray(R"({"client_id":"%1","items":[{"quantity":1,"unit_price":5}]})") << "items[0].description" << "Line 1: Description is required.";
        QTest::newRow("price as words")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":"five"}]})") << "items[0].unit_price" << "Line 1: Unit price must be a number.";
        QTest::newRow("tax over 100")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5,"tax_rate":101}]})") << "items[0].tax_rate" << "Line 1: Tax rate must be between 0 and 100.";
        // The first line is valid, so the error lands on the second line's path and message.
        QTest::newRow("second line")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5},{"description":"","quantity":1,"unit_price":5}]})")
            << "items[1].description" << "Line 2: Description is required.";
        QTest::newRow("date not ISO")
            << QByteArray(R"({"client_id":"%1","valid_until":"15/03/2024","items":[{"description":"A","quantity":1,"unit_price":5}]})") << "valid_until" << "";
        QTest::newRow("notes not text")
            << QByteArray(R"({"client_id":"%1","notes":5,"items":[{"description":"A","quantity":1,"unit_price":5}]})") << "notes" << "";
        QTest::newRow("no client") << QByteArray(R"({"items":[{"description":"A","quantity":1,"unit_price":5}]})") << "client_id" << "";
        QTest::newRow("quantity above the limit")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1000000000001,"unit_price":5}]})")
            << "items[0].quantity" << "Line 1: Quantity";
        // 1e200 × 1e200 overflows a double, and the error is reported on unit_price.
        QTest::newRow("price that would overflow the total")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1e200,"unit_price":1e200}]})")
            << "items[0].unit_price" << "Line 1: ";
        // Eleven components of rate 1 add up to the 11% tax_rate, so the only fault is how many
        // there are.
        QTest::newRow("too many tax components")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5,"tax_rate":11,"tax_components":[)"
                          + QByteArray(R"({"name":"T","rate":1},)").repeated(11).chopped(1) + "]}]}")
            << "items[0].tax_components" << "Line 1: A tax can have at most";
        // The first line is valid; on the second, a CGST 9 component alone does not add up to 18,
        // and the error is placed on tax_rate.
        QTest::newRow("components that do not add up")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5},{"description":"B","quantity":1,"unit_price":5,"tax_rate":18,"tax_components":[{"name":"CGST","rate":9}]}]})")
            << "items[1].tax_rate" << "Line 2: Tax rate must equal the sum";
        // The component rate 9 matches tax_rate 9, so the missing name is the only fault.
        QTest::newRow("component without a name")
            << QByteArray(R"({"client_id":"%1","items":[{"description":"A","quantity":1,"unit_price":5,"tax_rate":9,"tax_components":[{"rate":9}]}]})")
            << "items[0].tax_components[0].name" << "Line 1: Tax name is required.";
        QTest::newRow("unknown service")
            << QByteArray(R"({"client_id":"%1","items":[{"service_id":"nope","description":"A","quantity":1,"unit_price":5}]})")
            << "items[0].service_id" << "Line 1: This service does not exist.";
    }
    void documentValidation()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // The placeholder is replaced through QString before the body is sent as UTF-8.
        const Reply reply = m_server.request("POST", QStringLiteral("/api/quotations"),
                                             QString::fromUtf8(body).replace(QStringLiteral("%1"), m_client).toUtf8(), token());
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        // On failure the output shows the full reply body, so a wrong field is easy to spot.
        QVERIFY2(reply.errorFields().contains(field), reply.body.constData());
        QVERIFY2(reply.errorMessage().startsWith(message), qPrintable(reply.errorMessage()));
    }

    // Zero lines and negative lines are accepted as long as the document's total does not go below
    // zero.
    void discountsAndZeroLinesAreAccepted_data()
    {
        QTest::addColumn<QJsonArray>("items");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("total");
        QTest::newRow("zero quantity") << QJsonArray{line(QStringLiteral("A"), 0, 5), line(QStringLiteral("B"), 1, 5)} << 5.0 << 5.0;
        QTest::newRow("zero price") << QJsonArray{line(QStringLiteral("Free visit"), 1, 0, 18)} << 0.0 << 0.0;
        // 1000 − 100 = 900; tax 180 − 18 = 162; total 1062.
        QTest::newRow("discount line") << QJsonArray{line(QStringLiteral("Work"), 1, 1000, 18), line(QStringLiteral("Discount"), 1, -100, 18)}
                                       << 900.0 << 1062.0;
        // A negative quantity is allowed: 10 × 50 − 2 × 50 = 400.
        QTest::newRow("returned goods") << QJsonArray{line(QStringLiteral("Tiles"), 10, 50), line(QStringLiteral("Returned"), -2, 50)}
                                        << 400.0 << 400.0;
        // A total of exactly zero is the lowest value allowed.
        QTest::newRow("discount down to exactly zero")
            << QJsonArray{line(QStringLiteral("Work"), 1, 100), line(QStringLiteral("Waived"), 1, -100)} << 0.0 << 0.0;
    }
    void discountsAndZeroLinesAreAccepted()
    {
        QFETCH(QJsonArray, items);
        QFETCH(double, subtotal);
        QFETCH(double, total);
        const Reply reply = m_server.post(QStringLiteral("/api/quotations"), {{QStringLiteral("client_id"), m_client}, {QStringLiteral("items"), items}},
                                          token());
        QCOMPARE(reply.status, 201);
        QCOMPARE(reply.json().value(QStringLiteral("subtotal")).toDouble(), subtotal);
        QCOMPARE(reply.json().value(QStringLiteral("total")).toDouble(), total);
    }

    void negativeTotalIsRefused()
    {
        // 100 − 100.01 leaves a total of −0.01, one cent below zero.
        const QJsonArray items{line(QStringLiteral("Work"), 1, 100), line(QStringLiteral("Discount"), 1, -100.01)};
        const Reply reply = m_server.post(QStringLiteral("/api/invoices"), {{QStringLiteral("client_id"), m_client}, {QStringLiteral("items"), items}},
                                          token());
        QCOMPARE(reply.status, 422);
        // The refusal is placed on the items list as a whole, not on one line.
        QVERIFY(reply.errorFields().contains(QStringLiteral("items")));
        QVERIFY2(reply.errorMessage().contains(QStringLiteral("below zero")), qPrintable(reply.errorMessage()));
        // The total decides, tax included: the same discount under a taxed line still leaves 17.99.
        const QJsonArray taxed{line(QStringLiteral("Work"), 1, 100, 18), line(QStringLiteral("Discount"), 1, -100.01)};
        const Reply accepted = m_server.post(QStringLiteral("/api/invoices"),
                                             {{QStringLiteral("client_id"), m_client}, {QStringLiteral("items"), taxed}}, token());
        QCOMPARE(accepted.status, 201);
        // 100 + 18 tax − 100.01 = 17.99; the discount line itself carries no tax.
        QCOMPARE(accepted.json().value(QStringLiteral("total")).toDouble(), 17.99);
    }

    // A list page is kept between writes; one written by another process is not served stale.
    void listsFollowWritesOfAnotherProcess()
    {
        // Reads the first invoice on a five-item page and returns its id and status.
        const auto statusOfFirst = [&] {
            const QJsonObject first = m_server.get(QStringLiteral("/api/invoices?limit=5"), token())
                                          .json().value(QStringLiteral("data")).toArray().first().toObject();
            return qMakePair(first.value(QStringLiteral("id")).toString(), first.value(QStringLiteral("status")).toString());
        };
        const auto [id, status] = statusOfFirst();
        // A second read of the same page must give the same status as the first.
        QCOMPARE(statusOfFirst().second, status);
        // A second database connection changes the row behind the server's back, not through its
        // API.
        dorvelta::server::Database other;
        QString error;
        QVERIFY2(m_server.openOther(other, &error), qPrintable(error));
        // Always picks a value that differs from the current status: void, or draft if the invoice
        // is already void.
        const QString changed = status == QLatin1String("void") ? QStringLiteral("draft") : QStringLiteral("void");
        // The new status is written straight to the table with SQL, without going through the API.
        other.exec(QStringLiteral("UPDATE invoices SET status = ? WHERE id = ?"), {changed, id});
        // The next read of the list must show the new status, not the page kept from before.
        QCOMPARE(statusOfFirst(), qMakePair(id, changed));
        // The original status is written back so that the next test sees the documents unchanged.
        other.exec(QStringLiteral("UPDATE invoices SET status = ? WHERE id = ?"), {status, id});
        QCOMPARE(statusOfFirst(), qMakePair(id, status));
    }

    // Last on purpose: by now the documents above went through every kind of write (sent,
    // accepted, converted, paid, edited, expired), and every list must show each of them
    // exactly as its own page does.
    void listsShowDocumentsAsTheyStand()
    {
        // One document as if written before lists had stored forms.
        m_server.db().exec(QStringLiteral("UPDATE invoices SET list_json = NULL WHERE rowid = (SELECT MIN(rowid) FROM invoices)"));
        // Every row of a list must equal the full detail of the same document, and an empty list
        // fails.
        const auto compareWithDetail = [&](const QString &kind, const QJsonArray &rows) {
            QVERIFY(!rows.isEmpty());
            for (const QJsonValue &row : rows) {
                const QString id = row.toObject().value(QStringLiteral("id")).toString();
                QCOMPARE(row.toObject(), m_server.get(QStringLiteral("/api/%1/%2").arg(kind, id), token()).json());
            }
        };
        // Checks both kinds in every list view: the paged list, the dashboard's recent documents,
        // and the client's own documents.
        for (const QString &kind : {QStringLiteral("quotations"), QStringLiteral("invoices")}) {
            const QJsonObject page = m_server.get(QStringLiteral("/api/%1?limit=100").arg(kind), token()).json();
            compareWithDetail(kind, page.value(QStringLiteral("data")).toArray());
            // meta.total must equal the number of rows in the whole table.
            QCOMPARE(page.value(QStringLiteral("meta")).toObject().value(QStringLiteral("total")).toInteger(),
                     m_server.db().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(kind))->integer(QStringLiteral("n")));
            compareWithDetail(kind, m_server.get(QStringLiteral("/api/dashboard/recent?limit=50"), token()).json()
                                        .value(kind).toArray());
            compareWithDetail(kind, m_server.get(QStringLiteral("/api/clients/%1/documents").arg(m_client), token()).json()
                                        .value(kind).toArray());
        }
        // After the lists have been read, no invoice is left without a stored list form, including
        // the one set to NULL above.
        QVERIFY(m_server.db().selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM invoices WHERE list_json IS NULL"))
                    ->integer(QStringLiteral("n")) == 0);

        // The page is the stored forms copied through byte for byte, text outside ASCII too,
        // each behind its status.
        const QString accented = m_server.createClient(m_account, QStringLiteral("Café Ṭhākur ठाकुर"));
        // Non-ASCII client and line text checks that stored forms are copied without being
        // re-encoded.
        m_server.createDocument(m_account, QStringLiteral("invoices"), accented, {line(QStringLiteral("Chāy ₹"), 1, 10)});
        // Builds the array the list should contain, straight from the stored forms.
        QByteArray expected = "[";
        // Same order as the list: newest first, with rowid breaking ties between equal timestamps.
        for (const auto &row : m_server.db().select(QStringLiteral("SELECT status, list_json FROM invoices WHERE business_id = ? "
                                                                   "ORDER BY created_at DESC, rowid DESC"),
                                                    {m_account.businessId})) {
            if (expected.size() > 1)
                expected += ',';
            // Each stored list_json starts with "{"; dropping that byte lets the status key be
            // placed in front, making each entry {"status":…,<rest of the stored form>.
            expected += "{\"status\":\"" + row.text(QStringLiteral("status")).toUtf8() + "\","
                        + row.text(QStringLiteral("list_json")).toUtf8().mid(1);
        }
        expected += ']';
        const QByteArray body = m_server.get(QStringLiteral("/api/invoices?limit=100"), token()).body;
        // The reply must begin with exactly these bytes, so the limit of 100 has to cover every
        // invoice made in this run.
        QVERIFY(body.startsWith("{\"data\":" + expected + ','));
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication; the generated moc file is included
// for Q_OBJECT.
QTEST_GUILESS_MAIN(TestServerDocuments)
#include "tst_server_documents.moc"

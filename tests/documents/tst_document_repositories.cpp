// The quotation and invoice repositories and their providers: the exact requests against a scripted
// server, the failures callers see, and the whole life of a document against the real service.

#include "core/network/json_reader.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/tax_arithmetic.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/live_server.h"
#include "support/service_harness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {

// Carries the client name, which a record needs in order to be read.
QJsonObject clientJson()
{
    return QJsonObject{{"id", "c1"}, {"name", "Kapoor Residence"}};
}

// The smallest quotation the reader accepts: the required id, number, status and client, plus a
// total.
QJsonObject quotationJson(const QString &id = QStringLiteral("q1"), const QString &number = QStringLiteral("QT-0001"))
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", "draft"}, {"client", clientJson()}, {"total", 1180}};
}

QJsonObject invoiceJson(const QString &id = QStringLiteral("i1"), const QString &number = QStringLiteral("INV-0001"))
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", "unpaid"}, {"client", clientJson()}, {"total", 1180}};
}

// Wraps records in the page shape that list() reads: a data array plus meta.total.
QJsonObject pageOf(const QJsonArray &data)
{
    return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}};
}

// The second line sets only a description and a price, so it goes out with the default quantity 1
// and rate 0, as twoLinesText shows.
QList<LineItem> twoLines()
{
    LineItem a;
    a.serviceId = QStringLiteral("s1");
    a.description = QStringLiteral("Painting");
    a.quantity = Number(2.5);
    a.unitPrice = Number(100);
    a.taxRate = Number(18);
    a.taxComponents = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};
    LineItem b;
    b.description = QStringLiteral("Discount");
    b.unitPrice = Number(-50);
    return {a, b};
}

// The exact bytes the repositories must send for twoLines(): the second line has neither a
// service_id key nor a tax_components key.
const QByteArray twoLinesText = R"([{"service_id":"s1","description":"Painting","quantity":2.5,"unit_price":100,"tax_rate":18,)"
                                R"("tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}]},)"
                                R"({"description":"Discount","quantity":1,"unit_price":-50,"tax_rate":0}])";

// One repository operation, run against the harness; returns the id of the record it read back.
QString run(ServiceHarness &h, const QString &op)
{
    auto q = h.container.read(quotationsRepositoryProvider);
    auto i = h.container.read(invoicesRepositoryProvider);
    using testsupport::await;
    // Lists return a page; the first record's id shows that the reply was read.
    if (op == "quotations.list") return await(q->list()).data.first().id;
    if (op == "quotations.get") return await(q->get("q1")).id;
    // Notes made of two spaces are passed on untrimmed, and a valid-until date is given.
    if (op == "quotations.create") return await(q->create("c1", twoLines(), "  ", QDate(2024, 4, 15))).id;
    // Empty notes and no date are passed so the row can check that both keys are left out of the
    // body.
    if (op == "quotations.update") return await(q->update("q1", "c1", twoLines(), "", std::nullopt)).id;
    if (op == "quotations.updateStatus") return await(q->updateStatus("q1", "accepted")).id;
    if (op == "quotations.send") return await(q->send("q1")).id;
    // convert replies with an invoice, so the returned id comes from the invoice record.
    if (op == "quotations.convert") return await(q->convert("q1")).id;
    if (op == "invoices.list") return await(i->list()).data.first().id;
    if (op == "invoices.get") return await(i->get("i1")).id;
    if (op == "invoices.create") return await(i->create("c1", QDate(2024, 4, 1), twoLines(), "Pay by UPI")).id;
    if (op == "invoices.update") return await(i->update("i1", "c1", std::nullopt, twoLines(), "")).id;
    if (op == "invoices.addPayment") return await(i->addPayment("i1", Number(500.5), QStringLiteral("Advance"), QDate(2024, 3, 10))).id;
    // An empty note and no note at all must both produce a body without "note".
    if (op == "invoices.addPayment empty note") return await(i->addPayment("i1", Number(680), QString(), QDate(2024, 3, 10))).id;
    if (op == "invoices.addPayment no note") return await(i->addPayment("i1", Number(680), std::nullopt, QDate(2024, 3, 10))).id;
    if (op == "invoices.send") return await(i->send("i1")).id;
    // Reached only when requests_data names an op this function does not know; it aborts the run.
    qFatal("unknown operation");
}

// Registers a reply for every route run can call, so each row sees only its own request; convert
// answers with invoice i9 so that its read-back differs from q1.
void scriptEverything(ServiceHarness &h)
{
    h.server.on("GET", "/quotations", Reply::json(200, pageOf({quotationJson()})));
    h.server.on("POST", "/quotations", Reply::json(201, quotationJson()));
    for (const char *method : {"GET", "PUT"})
        h.server.on(method, "/quotations/q1", Reply::json(200, quotationJson()));
    h.server.on("PATCH", "/quotations/q1/status", Reply::json(200, quotationJson()));
    h.server.on("POST", "/quotations/q1/send", Reply::json(200, quotationJson()));
    h.server.on("POST", "/quotations/q1/convert", Reply::json(201, invoiceJson("i9")));
    h.server.on("GET", "/invoices", Reply::json(200, pageOf({invoiceJson()})));
    h.server.on("POST", "/invoices", Reply::json(201, invoiceJson()));
    for (const char *method : {"GET", "PUT"})
        h.server.on(method, "/invoices/i1", Reply::json(200, invoiceJson()));
    h.server.on("POST", "/invoices/i1/payments", Reply::json(201, invoiceJson()));
    h.server.on("POST", "/invoices/i1/send", Reply::json(200, invoiceJson()));
}

QJsonObject namedClient(const QString &name)
{
    return QJsonObject{{"name", name}};
}

} // namespace

class TestDocumentRepositories : public QObject {
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("readBack");
        // Lists send limit=100 as their only query.
        QTest::newRow("quotation list") << "quotations.list" << QByteArray("GET") << "/quotations" << "limit=100" << QByteArray() << "q1";
        QTest::newRow("quotation get") << "quotations.get" << QByteArray("GET") << "/quotations/q1" << "" << QByteArray() << "q1";
        // Create bodies put client_id first and items last; notes made of spaces are sent as
        // typed.
        QTest::newRow("quotation create: date, notes of spaces as typed")
            << "quotations.create" << QByteArray("POST") << "/quotations" << ""
            << QByteArray(R"({"client_id":"c1","valid_until":"2024-04-15","notes":"  ","items":)" + twoLinesText + "}") << "q1";
        // Update uses PUT with the full line list; with no date and empty notes, only client_id
        // and items remain.
        QTest::newRow("quotation update: no date, empty notes left out")
            << "quotations.update" << QByteArray("PUT") << "/quotations/q1" << ""
            << QByteArray(R"({"client_id":"c1","items":)" + twoLinesText + "}") << "q1";
        // A status change is a PATCH on its own sub-path and carries only the status.
        QTest::newRow("quotation status") << "quotations.updateStatus" << QByteArray("PATCH") << "/quotations/q1/status" << ""
                                          << QByteArray(R"({"status":"accepted"})") << "q1";
        // Send and convert are POSTs without a body.
        QTest::newRow("quotation send") << "quotations.send" << QByteArray("POST") << "/quotations/q1/send" << "" << QByteArray() << "q1";
        QTest::newRow("quotation convert reads the invoice")
            << "quotations.convert" << QByteArray("POST") << "/quotations/q1/convert" << "" << QByteArray() << "i9";
        QTest::newRow("invoice list") << "invoices.list" << QByteArray("GET") << "/invoices" << "limit=100" << QByteArray() << "i1";
        QTest::newRow("invoice get") << "invoices.get" << QByteArray("GET") << "/invoices/i1" << "" << QByteArray() << "i1";
        // due_date is written as an ISO date.
        QTest::newRow("invoice create") << "invoices.create" << QByteArray("POST") << "/invoices" << ""
                                        << QByteArray(R"({"client_id":"c1","due_date":"2024-04-01","notes":"Pay by UPI","items":)" + twoLinesText + "}")
                                        << "i1";
        QTest::newRow("invoice update") << "invoices.update" << QByteArray("PUT") << "/invoices/i1" << ""
                                        << QByteArray(R"({"client_id":"c1","items":)" + twoLinesText + "}") << "i1";
        // The amount keeps its fraction, 500.5, as a JSON number.
        QTest::newRow("payment with note") << "invoices.addPayment" << QByteArray("POST") << "/invoices/i1/payments" << ""
                                           << QByteArray(R"({"amount":500.5,"paid_at":"2024-03-10","note":"Advance"})") << "i1";
        QTest::newRow("payment with empty note") << "invoices.addPayment empty note" << QByteArray("POST") << "/invoices/i1/payments" << ""
                                                 << QByteArray(R"({"amount":680,"paid_at":"2024-03-10"})") << "i1";
        QTest::newRow("payment without note") << "invoices.addPayment no note" << QByteArray("POST") << "/invoices/i1/payments" << ""
                                              << QByteArray(R"({"amount":680,"paid_at":"2024-03-10"})") << "i1";
        QTest::newRow("invoice send") << "invoices.send" << QByteArray("POST") << "/invoices/i1/send" << "" << QByteArray() << "i1";
    }
    void requests()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, readBack);
        ServiceHarness h;
        // listening confirms the scripted server is up before any request is made.
        QVERIFY(h.listening);
        // Signing in leaves no recorded request, since the count below expects exactly one.
        h.signIn();
        scriptEverything(h);
        // The read-back id shows the reply was parsed into the record type the operation returns.
        QCOMPARE(run(h, op), readBack);
        // Exactly one request is allowed: no retries and no follow-up reads.
        QCOMPARE(h.server.requests().size(), 1);
        const auto &sent = h.server.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.query.toString(), query);
        QCOMPARE(sent.body, body);
        // Content-Type is checked only when a body is sent.
        if (!body.isEmpty())
            QCOMPARE(sent.header("Content-Type").value_or(""), QByteArray("application/json"));
    }

    void failures_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message"); // "" when the failure is a malformed body, not an AppException
        // An error reply's message reaches the caller unchanged, as AppException::message.
        QTest::newRow("service refusal") << Reply::error(409, "Only a sent quotation can be marked as accepted.", "INVALID_STATUS")
                                         << "Only a sent quotation can be marked as accepted.";
        QTest::newRow("not found") << Reply::error(404, "This quotation does not exist.", "NOT_FOUND") << "This quotation does not exist.";
        // An error page that is not JSON still yields an AppException; "*" accepts any message as
        // long as it is not empty.
        QTest::newRow("gateway page") << Reply::html(502) << "*";
        // A 200 reply carrying a malformed record surfaces as JsonTypeError, not as AppException.
        QTest::newRow("record without number") << Reply::json(200, QJsonObject{{"id", "q1"}, {"status", "draft"}, {"client", clientJson()}}) << "";
        QTest::newRow("items not a list") << Reply::json(200, [] { auto q = quotationJson(); q.insert("items", 5); return q; }()) << "";
        QTest::newRow("body not an object") << Reply::json(200, QJsonArray{quotationJson()}) << "";
    }
    void failures()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        ServiceHarness h;
        h.signIn();
        h.server.on("PATCH", "/quotations/q1/status", reply);
        auto repo = h.container.read(quotationsRepositoryProvider);
        // The call must fail; rethrowing then sorts the failure into the two kinds the rows
        // expect.
        const std::exception_ptr e = testsupport::failureOf(repo->updateStatus("q1", "accepted"));
        QVERIFY(e);
        try {
            std::rethrow_exception(e);
        } catch (const AppException &app) {
            // An AppException on a row that expects a malformed body fails here and prints its
            // message.
            QVERIFY2(!message.isEmpty(), qPrintable(app.message));
            if (message != QLatin1String("*"))
                QCOMPARE(app.message, message);
            QVERIFY(!app.message.isEmpty());
        } catch (const JsonTypeError &) {
            // A JsonTypeError is acceptable only on the rows that expect a malformed body.
            QVERIFY(message.isEmpty());
        }
    }

    void unreachableServiceIsAnAppException()
    {
        ServiceHarness h;
        h.signIn();
        // A refused connection must arrive as an AppException with a message, not as a raw network
        // error.
        h.server.refuseConnections();
        const auto app = testsupport::appExceptionOf(h.container.read(invoicesRepositoryProvider)->list());
        QVERIFY(app);
        QVERIFY(!app->message.isEmpty());
    }

    void malformedListFails()
    {
        ServiceHarness h;
        h.signIn();
        // A single record without number, status or client fails the whole list rather than being
        // skipped.
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({invoiceJson(), QJsonObject{{"id", "i2"}}})));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, testsupport::await(h.container.read(invoicesRepositoryProvider)->list()));
        // A data member holding an object instead of an array also fails.
        h.server.on("GET", "/quotations", Reply::json(200, QJsonObject{{"data", QJsonObject()}}));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, testsupport::await(h.container.read(quotationsRepositoryProvider)->list()));
    }

    void filteredListFollowsSearchAndLoading()
    {
        ServiceHarness h;
        h.signIn();
        const QJsonArray page{invoiceJson("i1", "INV-007"), invoiceJson("i2", "INV-100"), invoiceJson("i3", "INV-017")};
        // The reply is delayed by 300 ms so that the first value seen is the loading state.
        h.server.on("GET", "/invoices", Reply::json(200, pageOf(page)).after(300));
        QList<state::AsyncValue<QList<Invoice>>> seen;
        // The last argument delivers the current value at once, which is why seen is already
        // filled before the reply arrives.
        auto sub = h.container.listen(filteredInvoicesProvider, [&](const auto &v) { seen.append(v); }, true);
        QVERIFY(!seen.isEmpty());
        QVERIFY(seen.last().isLoading()); // no count while the list loads
        QTRY_VERIFY(seen.last().hasValue());
        QCOMPARE(seen.last().valueOrNull()->size(), 3);
        // The search is trimmed before matching, leaving INV-007 and INV-017.
        h.container.set(docSearchProvider, QStringLiteral(" INV-0 "));
        QCOMPARE(h.container.read(filteredInvoicesProvider).valueOrNull()->size(), 2);
        QCOMPARE(h.server.requests("GET", "/invoices").size(), 1); // searching never fetches
    }

    // Every action refreshes what it changed: the record, both lists, the home screen's figures and
    // recent activity (what is not watched is not fetched).
    void invalidationHelpersRefetchWhatChanged()
    {
        ServiceHarness h;
        h.signIn();
        scriptEverything(h);
        h.server.on("GET", "/dashboard/stats", Reply::json(200, QJsonObject{{"this_month", 0}}));
        h.server.on("GET", "/dashboard/recent", Reply::json(200, QJsonObject{{"invoices", QJsonArray{}}, {"quotations", QJsonArray{}}}));
        // Six listeners keep the record, both lists and both dashboard providers watched; each
        // handle is held in a local for the whole test.
        auto list = h.container.listen(invoicesListProvider, [](const auto &) {});
        auto detail = h.container.listen(invoiceDetailProvider("i1"), [](const auto &) {});
        auto quotation = h.container.listen(quotationDetailProvider("q1"), [](const auto &) {});
        auto quotations = h.container.listen(quotationsListProvider, [](const auto &) {});
        auto stats = h.container.listen(dashboardStatsProvider, [](const auto &) {});
        auto recent = h.container.listen(dashboardRecentProvider, [](const auto &) {});
        // Waits until every watched provider has loaded, so the requests counted afterwards come
        // only from invalidation.
        QTRY_VERIFY(h.container.read(invoicesListProvider).hasValue() && h.container.read(invoiceDetailProvider("i1")).hasValue()
                    && h.container.read(quotationDetailProvider("q1")).hasValue() && h.container.read(quotationsListProvider).hasValue()
                    && h.container.read(dashboardStatsProvider).hasValue() && h.container.read(dashboardRecentProvider).hasValue());
        // Drops the initial loads from the record of requests.
        h.server.clearRequests();

        // Each fetch has its own connection, so only which paths are fetched is compared, not the order.
        const auto paths = [&h]() {
            QStringList out;
            for (const auto &r : h.server.requests())
                out.append(r.path);
            out.sort();
            return out;
        };
        // A payment refetches the invoice, the invoice list, the quotations list and both
        // dashboard figures: five fetches, while the watched quotation q1 is left alone.
        afterPaymentRecorded(h.container, "i1");
        QTRY_COMPARE(h.server.requests().size(), 5);
        QCOMPARE(paths(), (QStringList{"/dashboard/recent", "/dashboard/stats", "/invoices", "/invoices/i1", "/quotations"}));
        // While it fetches again, the previous record stays visible.
        h.server.clearRequests();
        // A conversion refetches the quotation and both lists; the detail of invoice i1 is not
        // fetched this time.
        afterQuotationConverted(h.container, "q1");
        QVERIFY(h.container.read(invoicesListProvider).hasValue());
        QTRY_COMPARE(h.server.requests().size(), 5);
        QCOMPARE(paths(), (QStringList{"/dashboard/recent", "/dashboard/stats", "/invoices", "/quotations", "/quotations/q1"}));
    }

    // The whole path a user takes, against the real service.
    void lifeOfDocumentsAgainstTheService()
    {
        // An unexpected failure names itself instead of "unhandled exception".
        try {
            lifeOfDocuments();
        } catch (const AppException &e) {
            QFAIL(qPrintable(e.message));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

private:
    void lifeOfDocuments()
    {
        // Starts the real service; a QVERIFY failure in this helper returns from it and marks the
        // test as failed.
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        // A fresh account, so the list counts below start from nothing.
        QVERIFY(app.signUp());
        // The client is created through a raw call with the app's token, outside the repositories
        // under test.
        const auto client = server.call("POST", "/clients", QJsonDocument(namedClient("Kapoor Residence")), app.accessToken());
        QCOMPARE(client.status, 201);
        const QString clientId = client.object().value("id").toString();
        auto quotations = app.container.read(quotationsRepositoryProvider);
        auto invoices = app.container.read(invoicesRepositoryProvider);
        using testsupport::await;
        QList<LineItem> lines = twoLines();
        lines.first().serviceId = std::nullopt; // this business has no rate card

        // Total: 2.5 × 100 = 250, plus 18% = 45, minus 50 gives 245, the same figure totalsOf
        // computes locally.
        Quotation q = await(quotations->create(clientId, lines, "Valid for a month", QDate::currentDate().addDays(30)));
        QCOMPARE(q.status, QuotationStatus::draft);
        QCOMPARE(q.client.name, QStringLiteral("Kapoor Residence"));
        QCOMPARE(q.items.size(), 2);
        QCOMPARE(q.total.toDouble(), totalsOf(lines).total);
        // Awaits the list provider's value, which holds only the quotation just created.
        QCOMPARE(await(app.container.future(quotationsListProvider)).size(), 1);

        // Only the taxed line remains, 250 + 45 = 295; empty notes and no date clear both fields.
        q = await(quotations->update(q.id, clientId, lines.mid(0, 1), "", std::nullopt));
        QVERIFY(!q.notes && !q.validUntil);
        QCOMPARE(q.total.toDouble(), 295.0);

        // A refusal of the service arrives as its message.
        const auto early = testsupport::appExceptionOf(quotations->updateStatus(q.id, QuotationStatus::accepted));
        // Accepting before sending is refused by the service; only part of its wording is checked.
        QVERIFY(early);
        QVERIFY2(early->message.contains("sent"), qPrintable(early->message));

        // Send and then accept, the order the service allows.
        QCOMPARE(await(quotations->send(q.id)).status, QuotationStatus::sent);
        QCOMPARE(await(quotations->updateStatus(q.id, QuotationStatus::accepted)).status, QuotationStatus::accepted);
        // Conversion yields an unpaid invoice dated today, and the quotation then records the new
        // invoice's id.
        const Invoice converted = await(quotations->convert(q.id));
        QCOMPARE(converted.status, InvoiceStatus::unpaid);
        QCOMPARE(converted.invoiceDate.value_or(""), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(await(app.container.future(quotationDetailProvider(q.id))).convertedTo.value_or(""), converted.id);

        // Payments straight away on the converted invoice.
        Invoice paid = await(invoices->addPayment(converted.id, Number(95), std::nullopt, QDate::currentDate()));
        // 295 − 95 leaves 200 due, and the status becomes partial.
        QCOMPARE(paid.status, InvoiceStatus::partial);
        QCOMPARE(paid.balanceDue(), 200.0);
        // 200.01 is one cent over the 200 due and is refused with this exact message.
        const auto over = testsupport::appExceptionOf(invoices->addPayment(converted.id, Number(200.01), QStringLiteral(""), QDate::currentDate()));
        QVERIFY(over);
        QCOMPARE(over->message, QStringLiteral("Amount can't exceed the balance due."));
        // Paying exactly the balance marks the invoice paid; the payments stay in the order they
        // were recorded.
        paid = await(invoices->addPayment(converted.id, Number(200), QStringLiteral("UPI"), QDate::currentDate()));
        QCOMPARE(paid.status, InvoiceStatus::paid);
        QCOMPARE(paid.payments.size(), 2);
        QCOMPARE(paid.payments[1].note.value_or(""), QStringLiteral("UPI"));

        // An invoice of its own: a discount that takes the total below zero is refused with words.
        LineItem tooMuch;
        tooMuch.description = QStringLiteral("Discount");
        tooMuch.unitPrice = Number(-1000);
        // 295 − 1000 is below zero, so the service refuses the whole invoice.
        const auto negative = testsupport::appExceptionOf(invoices->create(clientId, std::nullopt, {lines.first(), tooMuch}, ""));
        QVERIFY(negative);
        QVERIFY2(negative->message.contains("below zero"), qPrintable(negative->message));
        // A new invoice starts as a draft; with yesterday as its due date it is already overdue at
        // the current time.
        Invoice own = await(invoices->create(clientId, QDate::currentDate().addDays(-1), lines, "Net 0"));
        QCOMPARE(own.status, InvoiceStatus::draft);
        QVERIFY(own.isOverdue()); // drafts past their due date count
        // Updating with no due date clears it.
        own = await(invoices->update(own.id, clientId, std::nullopt, lines, ""));
        QVERIFY(!own.dueDate);
        // Sending moves the draft to unpaid.
        QCOMPARE(await(invoices->send(own.id)).status, InvoiceStatus::unpaid);

        const QList<Invoice> listed = await(app.container.future(invoicesListProvider));
        // The converted invoice and this one; the refused create added nothing.
        QCOMPARE(listed.size(), 2);
        // An unknown id is reported as an AppException that carries a message.
        const auto missing = testsupport::appExceptionOf(invoices->get(QStringLiteral("no-such-id")));
        QVERIFY(missing);
        QVERIFY(!missing->message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDocumentRepositories)
#include "tst_document_repositories.moc"

// ClientsRepository and the client providers against a scripted server: the exact requests, the
// answers read into records, the failures callers see, and which providers each change refreshes.

#include "features/clients/data/clients_providers.h"
#include "features/documents/data/documents_providers.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/service_harness.h"
#include "clients_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using clientstest::clientJson;
using clientstest::page;
using testsupport::await;
using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {

// Each document embeds its client as a full record, which the editing test later renames to check
// that documents show their client as it is now.
QJsonObject quotationJson(const QString &id, const QString &number)
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", "sent"}, {"client", clientJson("c1", "Acme")}, {"total", 1180}};
}

// The fractional total checks that invoice totals keep their decimals when read.
QJsonObject invoiceJson(const QString &id, const QString &number)
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", "paid"}, {"client", clientJson("c1", "Acme")}, {"total", 2360.5}};
}

} // namespace

// Each slot builds its own ServiceHarness, signs in and registers the answers it needs, then
// drives ClientsRepository or the client providers and reads back what the scripted server
// recorded.
class TestClientsRepository : public QObject {
    Q_OBJECT

private slots:
    // The search parameter is left out when it is not given or is empty; otherwise it goes first,
    // unchanged, with blanks and reserved characters percent-encoded, e.g. "a&b=c" becomes
    // a%26b%3Dc, and limit=100 always follows. The raw target carries an /api prefix that the
    // handler paths leave out.
    void listSendsSearchOnlyWhenGivenAndUntrimmed_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("target");
        QTest::newRow("none") << false << "" << "/api/clients?limit=100";
        QTest::newRow("empty") << true << "" << "/api/clients?limit=100";
        QTest::newRow("leading blank kept") << true << " a" << "/api/clients?search=%20a&limit=100";
        QTest::newRow("reserved characters encoded") << true << "a&b=c" << "/api/clients?search=a%26b%3Dc&limit=100";
    }
    void listSendsSearchOnlyWhenGivenAndUntrimmed()
    {
        QFETCH(bool, given);
        QFETCH(QString, search);
        QFETCH(QString, target);
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/clients", Reply::json(200, page({clientJson("c1", "Acme"), clientJson("c2", "Bharat")})));
        auto repo = h.container.read(clientsRepositoryProvider);
        const Paginated<Client> result = await(given ? repo->list(search) : repo->list());
        QCOMPARE(result.data.size(), 2);
        QCOMPARE(result.data.at(1).name, QStringLiteral("Bharat"));
        QCOMPARE(h.server.requests().size(), 1);
        QCOMPARE(h.server.requests().first().rawTarget, target);
        // Decoding the sent value back shows the encoding loses nothing; with no search there is
        // no item to compare.
        if (!search.isEmpty())
            QCOMPARE(h.server.requests().first().query.queryItemValue("search", QUrl::FullyDecoded), search);
    }

    // The later checks compare request bodies byte for byte, so key order and the nulls are part
    // of what is tested.
    void getCreateUpdateRemove()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme", {{"city", "Pune"}})));
        h.server.on("POST", "/clients", Reply::json(201, clientJson("c9", "Acme")));
        h.server.on("PUT", "/clients/c1", Reply::json(200, clientJson("c1", "Acme Interiors", {{"notes", "Pays late"}})));
        // A 204 with an empty body must still resolve the remove future, since the answer carries
        // nothing to read.
        h.server.on("DELETE", "/clients/c1", Reply::raw(204, "", ""));
        auto repo = h.container.read(clientsRepositoryProvider);

        QCOMPARE(await(repo->get("c1")).city, std::optional<QString>("Pune"));

        // A default Client carries no id, and the create body checked below has no id key either;
        // the id comes only from the server's answer, c9 here.
        Client fresh;
        fresh.name = QStringLiteral("Acme");
        fresh.email = QStringLiteral("a@acme.in");
        QCOMPARE(await(repo->create(fresh)).id, QStringLiteral("c9"));
        QCOMPARE(h.server.requests("POST", "/clients").first().body,
                 QByteArray(R"({"name":"Acme","contact_name":null,"email":"a@acme.in","phone":null,"gstin":null,)"
                            R"("address":null,"city":null,"notes":null})"));

        // Every field goes out, the cleared ones as null; the answer is the client as stored.
        Client changed = await(repo->get("c1"));
        changed.name = QStringLiteral("Acme Interiors");
        // Resetting an optional clears the field: it is sent as null rather than left out, as the
        // body check below shows.
        changed.city.reset();
        changed.notes = QStringLiteral("Pays late");
        // The returned record is read from the server's reply, not copied from the edited record.
        const Client stored = await(repo->update(changed));
        QCOMPARE(stored.name, QStringLiteral("Acme Interiors"));
        QCOMPARE(stored.notes, std::optional<QString>("Pays late"));
        QCOMPARE(h.server.requests("PUT", "/clients/c1").first().body,
                 QByteArray(R"({"name":"Acme Interiors","contact_name":null,"email":null,"phone":null,"gstin":null,)"
                            R"("address":null,"city":null,"notes":"Pays late"})"));

        await(repo->remove("c1"));
        QCOMPARE(h.server.requests("DELETE", "/clients/c1").size(), 1);
    }

    void documentsReadsBothLists()
    {
        ServiceHarness h;
        h.signIn();
        // Two replies are queued on one route and served in turn, so the second documents call
        // gets the empty lists.
        h.server.on("GET", "/clients/c1/documents",
                    QList<Reply>{Reply::json(200, QJsonObject{{"quotations", QJsonArray{quotationJson("q1", "QT-1"), quotationJson("q2", "QT-2")}},
                                                              {"invoices", QJsonArray{invoiceJson("i1", "INV-1")}}}),
                                 Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}})});
        auto repo = h.container.read(clientsRepositoryProvider);
        const ClientDocuments docs = await(repo->documents("c1"));
        QCOMPARE(docs.quotations.size(), 2);
        QCOMPARE(docs.quotations.at(1).number, QStringLiteral("QT-2"));
        QCOMPARE(docs.invoices.size(), 1);
        QCOMPARE(docs.invoices.first().total.toDouble(), 2360.5);
        const ClientDocuments none = await(repo->documents("c1"));
        QVERIFY(none.quotations.isEmpty() && none.invoices.isEmpty());
    }

    // A service error (422 or 404 with a message and code) reaches callers as an AppException
    // carrying the service's message; a 200 whose body lacks a required key fails as JsonTypeError
    // instead, marked here by an empty message.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message"); // "" for a malformed answer, which is no AppException
        QTest::newRow("refused GSTIN") << QByteArray("POST") << "/clients"
                                       << Reply::error(422, "This GSTIN is not valid.", "VALIDATION_ERROR") << "This GSTIN is not valid.";
        QTest::newRow("edit refused") << QByteArray("PUT") << "/clients/c1"
                                      << Reply::error(422, "This GSTIN is not valid.", "VALIDATION_ERROR") << "This GSTIN is not valid.";
        QTest::newRow("edited after removal") << QByteArray("PUT") << "/clients/c1"
                                              << Reply::error(404, "This client does not exist.", "NOT_FOUND") << "This client does not exist.";
        QTest::newRow("removed meanwhile") << QByteArray("DELETE") << "/clients/c1"
                                           << Reply::error(404, "This client does not exist.", "NOT_FOUND") << "This client does not exist.";
        QTest::newRow("client without name") << QByteArray("GET") << "/clients/c1" << Reply::json(200, QJsonObject{{"id", "c1"}}) << "";
        QTest::newRow("documents without invoices") << QByteArray("GET") << "/clients/c1/documents"
                                                    << Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}}) << "";
        QTest::newRow("list without data") << QByteArray("GET") << "/clients" << Reply::json(200, QJsonObject{}) << "";
    }
    void failures()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        ServiceHarness h;
        h.signIn();
        h.server.on(method, path, reply);
        auto repo = h.container.read(clientsRepositoryProvider);
        std::exception_ptr e;
        // The row's method and path choose the repository call; the POST test must come before the
        // bare /clients one, which otherwise maps every other method to list.
        if (path == "/clients" && method == "POST") {
            Client c;
            c.name = QStringLiteral("Acme");
            e = testsupport::failureOf(repo->create(c));
        } else if (path == "/clients") {
            e = testsupport::failureOf(repo->list());
        } else if (method == "PUT") {
            Client c;
            c.id = QStringLiteral("c1");
            c.name = QStringLiteral("Acme");
            e = testsupport::failureOf(repo->update(c));
        } else if (method == "DELETE") {
            e = testsupport::failureOf(repo->remove("c1"));
        } else if (path.endsWith("/documents")) {
            e = testsupport::failureOf(repo->documents("c1"));
        } else {
            e = testsupport::failureOf(repo->get("c1"));
        }
        QVERIFY(e);
        // Only the two expected exception types are caught; any other type rethrown here escapes
        // the slot.
        try {
            std::rethrow_exception(e);
        } catch (const AppException &app) {
            QCOMPARE(app.message, message);
        } catch (const JsonTypeError &) {
            QVERIFY(message.isEmpty());
        }
    }

    // The record first, then its documents: never two requests at once.
    void detailAsksOneAfterTheOther()
    {
        ServiceHarness h;
        h.signIn();
        // The record answers after 150 ms, so the wait of 60 ms below ends while it is still
        // pending.
        h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme")).after(150));
        h.server.on("GET", "/clients/c1/documents", [](const testsupport::RecordedRequest &) {
            return Reply::json(200, QJsonObject{{"quotations", QJsonArray{quotationJson("q1", "QT-1")}}, {"invoices", QJsonArray{}}});
        });
        // Listening makes the provider start loading at once; the handle is kept in sub for the
        // rest of the slot.
        const auto sub = h.container.listen(clientDetailProvider("c1"), [](const auto &) {});
        QTest::qWait(60);
        // A single request at 60 ms shows the documents request is not sent until the record has
        // arrived; with both sent together this count would be 2.
        QCOMPARE(h.server.requests().size(), 1); // the documents wait for the record
        const ClientDetail d = await(h.container.future(clientDetailProvider("c1")));
        QCOMPARE(d.client.name, QStringLiteral("Acme"));
        QCOMPARE(d.documents.quotations.first().number, QStringLiteral("QT-1"));
        // The second recorded request is the documents one, which confirms the order: record
        // first, then documents.
        QCOMPARE(h.server.requests().at(1).path, QStringLiteral("/clients/c1/documents"));
    }

    void searchTextDrivesTheScreenList()
    {
        ServiceHarness h;
        h.signIn();
        // The handler answers with the search term as the only client's name, so the list shows
        // which term the provider sent; no term gives three generic clients.
        h.server.on("GET", "/clients", [](const testsupport::RecordedRequest &r) {
            const QString term = r.query.queryItemValue("search");
            return Reply::json(200, page(term.isEmpty() ? clientstest::someClients(3) : QJsonArray{clientJson("c1", term)}));
        });
        const auto sub = h.container.listen(clientsListProvider, [](const auto &) {});
        QCOMPARE(await(h.container.future(clientsListProvider)).size(), 3);
        // Changing the search text makes clientsListProvider reload; QTRY waits until it has left
        // the loading state before its value is read.
        h.container.set(clientSearchProvider, QStringLiteral("ac"));
        QTRY_VERIFY(!h.container.read(clientsListProvider).isLoading());
        QCOMPARE(h.container.read(clientsListProvider).valueOrNull()->first().name, QStringLiteral("ac"));
    }

    // A removed client leaves the pickers' list as well as the screen's, so no document can be
    // started for it; a new one appears in both.
    void changesRefreshBothLists_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::newRow("created") << false;
        QTest::newRow("removed") << true;
    }
    void changesRefreshBothLists()
    {
        QFETCH(bool, removal);
        ServiceHarness h;
        h.signIn();
        // stored is captured by reference, so every later GET answers with the count set after the
        // change.
        int stored = 2;
        h.server.on("GET", "/clients", [&stored](const testsupport::RecordedRequest &) {
            return Reply::json(200, page(clientstest::someClients(stored)));
        });
        const auto all = h.container.listen(clientsAllProvider, [](const auto &) {});
        const auto list = h.container.listen(clientsListProvider, [](const auto &) {});
        QCOMPARE(await(h.container.future(clientsAllProvider)).size(), 2);
        QCOMPARE(await(h.container.future(clientsListProvider)).size(), 2);
        stored = removal ? 1 : 3;
        if (removal)
            afterClientRemoved(h.container);
        else
            afterClientCreated(h.container);
        QCOMPARE(await(h.container.future(clientsAllProvider)).size(), stored);
        QCOMPARE(await(h.container.future(clientsListProvider)).size(), stored);
        // Two first loads plus one reload for each provider after the change make four GETs of
        // /clients, so each of afterClientRemoved and afterClientCreated refreshes both lists
        // exactly once.
        QCOMPARE(h.server.requests("GET", "/clients").size(), 4);
    }

    // An edited client is read again, and so are both lists and the documents, which show their
    // client as it is now.
    void editRefreshesTheClientAndItsDocuments()
    {
        ServiceHarness h;
        h.signIn();
        // Every handler captures name by reference, so changing it makes all later answers show
        // the renamed client.
        QString name = QStringLiteral("Acme");
        h.server.on("GET", "/clients", [&name](const testsupport::RecordedRequest &) {
            return Reply::json(200, page(QJsonArray{clientJson("c1", name)}));
        });
        h.server.on("GET", "/clients/c1", [&name](const testsupport::RecordedRequest &) { return Reply::json(200, clientJson("c1", name)); });
        h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        h.server.on("GET", "/invoices", [&name](const testsupport::RecordedRequest &) {
            QJsonObject invoice = invoiceJson("i1", "INV-1");
            invoice.insert("client", clientJson("c1", name));
            return Reply::json(200, page(QJsonArray{invoice}));
        });
        const auto all = h.container.listen(clientsAllProvider, [](const auto &) {});
        const auto list = h.container.listen(clientsListProvider, [](const auto &) {});
        const auto detail = h.container.listen(clientDetailProvider("c1"), [](const auto &) {});
        const auto invoices = h.container.listen(invoicesListProvider, [](const auto &) {});
        // These awaits finish the first loads before the rename, so each value checked afterwards
        // can only come from a request made after afterClientUpdated.
        QCOMPARE(await(h.container.future(clientDetailProvider("c1"))).client.name, QStringLiteral("Acme"));
        QCOMPARE(await(h.container.future(invoicesListProvider)).first().client.name, QStringLiteral("Acme"));
        await(h.container.future(clientsAllProvider));
        await(h.container.future(clientsListProvider));

        name = QStringLiteral("Acme Interiors");
        // This one call must refresh the detail, the invoices list and both client lists, since
        // each of them is checked for the new name below.
        afterClientUpdated(h.container, "c1");
        QCOMPARE(await(h.container.future(clientDetailProvider("c1"))).client.name, name);
        QCOMPARE(await(h.container.future(invoicesListProvider)).first().client.name, name);
        QCOMPARE(await(h.container.future(clientsAllProvider)).first().name, name);
        QCOMPARE(await(h.container.future(clientsListProvider)).first().name, name);
    }
};

QTEST_MAIN(TestClientsRepository)
#include "tst_clients_repository.moc"

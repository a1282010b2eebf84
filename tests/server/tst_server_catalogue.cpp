// Clients (search, limit, removal), services and tax rates (deactivation, several
// default rates side by side) and the checks on their fields.

#include "server_test_kit.h"

#include "domain/client_record.h"
#include "service/dorvelta_server.h"
#include "storage/database.h"
#include "storage/read_cache.h"

#include <QTest>

using namespace testkit;

// One server and account are shared by all tests, which run in declaration order. Several counts
// depend on that order: the business is back to its three initial clients whenever a test ends, up
// to and including writesChangeTheIndexInPlace.
class TestServerCatalogue : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;
    Account m_account;

    // Lists the names from GET /api/clients with the given query (which starts with "?" or is
    // empty), in the order answered. An answer with no data array gives an empty list.
    QJsonArray clientNames(const QString &query)
    {
        QJsonArray names;
        const Reply reply = m_server.get(QStringLiteral("/api/clients") + query, m_account.accessToken);
        for (const QJsonValue &client : reply.json().value(QStringLiteral("data")).toArray())
            names.append(client.toObject().value(QStringLiteral("name")));
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("catalogue@example.in"));
        // The first client's GSTIN is sent in lower case; the search rows rely on it being stored
        // upper-cased.
        const QList<QJsonObject> clients = {
            {{QStringLiteral("name"), QStringLiteral("Acme Constructions")}, {QStringLiteral("contact_name"), QStringLiteral("Rahul Mehta")},
             {QStringLiteral("email"), QStringLiteral("rahul@acme.in")}, {QStringLiteral("gstin"), QStringLiteral("22aaaaa0000a1zc")}},
            {{QStringLiteral("name"), QStringLiteral("Green Leaf Café")}, {QStringLiteral("contact_name"), QStringLiteral("Ananya Iyer")},
             {QStringLiteral("email"), QStringLiteral("hello@greenleaf.in")}, {QStringLiteral("city"), QStringLiteral("Mumbai")}},
            {{QStringLiteral("name"), QStringLiteral("Bluewave Technologies")}, {QStringLiteral("email"), QStringLiteral("it@bluewave.tech")}},
        };
        for (const QJsonObject &client : clients)
            QCOMPARE(m_server.post(QStringLiteral("/api/clients"), client, m_account.accessToken).status, 201);
    }

    // On create, the name is trimmed, an empty string and null are both stored as null, and fields
    // never sent are answered as null.
    void clientRecordShape()
    {
        const Reply created = m_server.post(QStringLiteral("/api/clients"),
                                            {{QStringLiteral("name"), QStringLiteral("  Desai Textiles  ")},
                                             {QStringLiteral("phone"), QStringLiteral("")},
                                             {QStringLiteral("email"), QJsonValue::Null}},
                                            m_account.accessToken);
        QCOMPARE(created.status, 201);
        const QJsonObject client = created.json();
        QCOMPARE(client.value(QStringLiteral("name")).toString(), QStringLiteral("Desai Textiles"));
        // Every optional field must be present and null, not left out.
        for (const char *key : {"contact_name", "email", "phone", "gstin", "address", "city", "notes"})
            QVERIFY2(client.contains(QLatin1String(key)) && client.value(QLatin1String(key)).isNull(), key);
        const Reply fetched = m_server.get(QStringLiteral("/api/clients/") + client.value(QStringLiteral("id")).toString(),
                                           m_account.accessToken);
        // Reading the client back must give exactly the object the create returned.
        QCOMPARE(fetched.json(), client);
        // Removed again so later tests see only the three initial clients.
        m_server.del(QStringLiteral("/api/clients/") + client.value(QStringLiteral("id")).toString(), m_account.accessToken);
    }

    // Each row is a query string and the names expected, in name order.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{QStringLiteral("Acme Constructions"), QStringLiteral("Bluewave Technologies"),
                              QStringLiteral("Green Leaf Café")};
        // With no search term, all clients are listed sorted by name.
        QTest::newRow("no search lists all by name") << "" << all;
        QTest::newRow("empty search") << "?search=" << all;
        QTest::newRow("name, any case") << "?search=ACME" << QStringList{QStringLiteral("Acme Constructions")};
        QTest::newRow("contact") << "?search=iyer" << QStringList{QStringLiteral("Green Leaf Café")};
        QTest::newRow("email") << "?search=bluewave.tech" << QStringList{QStringLiteral("Bluewave Technologies")};
        // The lower-case term matches the stored upper-case GSTIN, so the match ignores case.
        QTest::newRow("GSTIN, stored upper-cased") << "?search=0000a1zc" << QStringList{QStringLiteral("Acme Constructions")};
        // The percent-encoded term is the upper-case accented letter; it matches the lower-case
        // one, so case folding goes beyond ASCII.
        QTest::newRow("accented letters") << "?search=CAF%C3%89" << QStringList{QStringLiteral("Green Leaf Café")};
        // Encoded blanks around the term are trimmed before matching.
        QTest::newRow("blanks around the term") << "?search=%20leaf%20" << QStringList{QStringLiteral("Green Leaf Café")};
        QTest::newRow("city is not searched") << "?search=mumbai" << QStringList{};
        // %25 decodes to '%', which is matched as a plain character; no name contains one, so
        // nothing comes back.
        QTest::newRow("like wildcards are plain text") << "?search=%25" << QStringList{};
        QTest::newRow("limit") << "?limit=2" << all.mid(0, 2);
        // All three names contain "e", so limit 1 returns the first of them by name.
        QTest::newRow("search and limit") << "?search=e&limit=1" << all.mid(0, 1);
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Both sides become QVariantList so a QJsonArray can be compared with a QStringList.
        QCOMPARE(clientNames(query).toVariantList(), QVariant(expected).toList());
    }

    // meta.total counts every match, not just the page: 3 while data holds 1. A non-numeric limit
    // is refused with 422 on limit.
    void pageMeta()
    {
        const QJsonObject page = m_server.get(QStringLiteral("/api/clients?limit=1"), m_account.accessToken).json();
        QCOMPARE(page.value(QStringLiteral("data")).toArray().size(), 1);
        QCOMPARE(page.value(QStringLiteral("meta")).toObject().value(QStringLiteral("total")).toInt(), 3);
        const Reply bad = m_server.get(QStringLiteral("/api/clients?limit=lots"), m_account.accessToken);
        QCOMPARE(bad.status, 422);
        QVERIFY(bad.errorFields().contains(QStringLiteral("limit")));
    }

    // Removal hides the client (404 and absent from the list) but keeps it on existing documents.
    // No new document may name the removed client.
    void removedClientIsHiddenButKeptOnDocuments()
    {
        const QString id = m_server.createClient(m_account, QStringLiteral("Short-lived Client"));
        const QJsonObject invoice = m_server.createDocument(m_account, QStringLiteral("invoices"), id,
                                                            {line(QStringLiteral("Work"), 1, 100)});
        QCOMPARE(m_server.del(QStringLiteral("/api/clients/") + id, m_account.accessToken).status, 204);
        QCOMPARE(m_server.get(QStringLiteral("/api/clients/") + id, m_account.accessToken).status, 404);
        QVERIFY(!clientNames({}).contains(QStringLiteral("Short-lived Client")));
        const QJsonObject kept = m_server.get(QStringLiteral("/api/invoices/") + invoice.value(QStringLiteral("id")).toString(),
                                              m_account.accessToken).json();
        QCOMPARE(kept.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Short-lived Client"));
        // No new documents for a removed client.
        const Reply refused = m_server.post(QStringLiteral("/api/quotations"),
                                            {{QStringLiteral("client_id"), id}, {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Work"), 1, 1)}}},
                                            m_account.accessToken);
        QCOMPARE(refused.status, 422);
    }

    void writesFromAnotherProcessAreSeen()
    {
        QVERIFY(!clientNames({}).contains(QStringLiteral("Written Elsewhere")));
        // A second connection to the same file stands in for another server process.
        dorvelta::server::Database other;
        QString error;
        QVERIFY2(m_server.openOther(other, &error), qPrintable(error));
        // The row is written directly, so sort_key and search_text are filled in by hand in the
        // lower-case form the service would store.
        other.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, sort_key, search_text, created_at, updated_at) "
                                  "VALUES ('elsewhere', ?, 'Written Elsewhere', 'written elsewhere', 'written elsewhere', "
                                  "'2024-03-15T12:00:00.000Z', '2024-03-15T12:00:00.000Z')"),
                   {m_account.businessId});
        // Load count before the outside writes; only compared on one database kind below.
        const qint64 loads = m_server.server().context().cache.loads();
        // The outside insert shows up in the next search.
        QVERIFY(clientNames(QStringLiteral("?search=elsewhere")).contains(QStringLiteral("Written Elsewhere")));
        other.exec(QStringLiteral("UPDATE clients SET name = 'Renamed Elsewhere', search_text = 'renamed elsewhere', "
                                  "sort_key = 'renamed elsewhere' WHERE id = 'elsewhere'"));
        // An outside rename replaces the old name in search results.
        QCOMPARE(clientNames(QStringLiteral("?search=elsewhere")), QJsonArray{QStringLiteral("Renamed Elsewhere")});
        other.exec(QStringLiteral("UPDATE clients SET deleted_at = '2024-03-15T12:00:00.000Z' WHERE id = 'elsewhere'"));
        // Setting deleted_at from outside drops the client from search.
        QVERIFY(clientNames(QStringLiteral("?search=elsewhere")).isEmpty());
        // On PostgreSQL the index catches up with the changed clients instead of reading the
        // business again; SQLite reads it again.
        if (TestServer::onPostgres())
            QCOMPARE(m_server.server().context().cache.loads(), loads);
    }

    void writesChangeTheIndexInPlace()
    {
        // Adding and removing clients, and writes that were refused, never send the business
        // back to the database for its whole list.
        dorvelta::server::ReadCache &cache = m_server.server().context().cache;
        // This search loads the business first if needed, so the load count taken next measures
        // only what the writes cause.
        QCOMPARE(clientNames(QStringLiteral("?search=zephyr")), QJsonArray{});
        const qint64 loads = cache.loads();
        const QString id = m_server.createClient(m_account, QStringLiteral("Zephyr Bakers"));
        QCOMPARE(clientNames(QStringLiteral("?search=zephyr")), QJsonArray{QStringLiteral("Zephyr Bakers")});
        // Matching is by substring in any case, including a prefix.
        QCOMPARE(clientNames(QStringLiteral("?search=ZEP")), QJsonArray{QStringLiteral("Zephyr Bakers")});
        // In its place by name, not at the end.
        const QString second = m_server.createClient(m_account, QStringLiteral("Bakery Corner"));
        // Both names contain "bake", and they come back ordered by name.
        QCOMPARE(clientNames(QStringLiteral("?search=bake")),
                 (QJsonArray{QStringLiteral("Bakery Corner"), QStringLiteral("Zephyr Bakers")}));
        // A blank name is refused, and the refusal changes nothing in the index.
        QCOMPARE(m_server.post(QStringLiteral("/api/clients"), {{QStringLiteral("name"), QStringLiteral(" ")}},
                               m_account.accessToken).status, 422);
        QCOMPARE(m_server.del(QStringLiteral("/api/clients/") + id, m_account.accessToken).status, 204);
        QCOMPARE(clientNames(QStringLiteral("?search=zephyr")), QJsonArray{});
        QCOMPARE(clientNames(QStringLiteral("?search=bake")), QJsonArray{QStringLiteral("Bakery Corner")});
        QCOMPARE(m_server.del(QStringLiteral("/api/clients/") + second, m_account.accessToken).status, 204);
        // Back to the three initial clients.
        QCOMPARE(clientNames({}).size(), 3);
        // The load count is unchanged, so every write above updated the index in place.
        QCOMPARE(cache.loads(), loads);
    }

    // A second server started on the same database must have loaded its index by the time start
    // returns, before any request reaches it.
    void aStartingServerBuildsItsIndexBeforeItListens()
    {
        // A second server over the same database, as after a restart (or another process).
        dorvelta::server::ServerConfig config = m_server.server().context().config;
        // Port 0 keeps it from asking for the port the running server already uses.
        config.port = 0;
        dorvelta::server::DorveltaServer restarted(config);
        QString error;
        QVERIFY2(restarted.start(&error), qPrintable(error));
        dorvelta::server::ReadCache &cache = restarted.context().cache;
        const qint64 loads = cache.loads();
        // At least one load has happened right after start, before any request.
        QVERIFY(loads >= 1);
        // Listed through the running server, for comparison.
        const QJsonArray listed = clientNames(QStringLiteral("?limit=100"));
        // Asks the restarted server's cache directly: empty term, offset 0, up to 100 rows.
        const auto page = cache.search(m_account.businessId, QString(), 0, 100);
        // Total and first row must match what the running server lists.
        QCOMPARE(page.total, qint64(listed.size()));
        QCOMPARE(QJsonDocument::fromJson(page.rows.first()).object().value(QStringLiteral("name")), listed.first());
        // Searching caused no further load; the index was already complete.
        QCOMPARE(cache.loads(), loads);
    }

    // Terms cover single letters, accented and Devanagari text, digits with leading zeros, a blank
    // between words, an embedded newline and a trailing one, an email fragment, and terms that
    // match nothing.
    void indexAnswersLikeAScan_data()
    {
        QTest::addColumn<QString>("term");
        for (const char *term : {"a", "e", "é", "ca", "caf", "café", "ठा", "ठाकुर", "sharma", "arma tr", "01", "017",
                                 "0175", "@ex", "r\nc", "zz", "zzzz", "a a", "ers", "in", ".i", "n\n"})
            QTest::newRow(term) << QString::fromUtf8(term);
    }
    void indexAnswersLikeAScan()
    {
        // A business of a few hundred clients written straight to the file (as an import or
        // another process would), then changed through the service, so that both the loaded
        // index and the one changed in place are compared with a plain scan of the table.
        static Account business = m_server.signUp(QStringLiteral("many-clients@example.in"));
        // Fills the business only on the first row.
        static bool filled = false;
        if (!filled) {
            filled = true;
            dorvelta::server::Database other;
            QString error;
            QVERIFY2(m_server.openOther(other, &error), qPrintable(error));
            const QStringList first = {QStringLiteral("Sharma"), QStringLiteral("Café"), QStringLiteral("ठाकुर"),
                                       QStringLiteral("Caffè"), QStringLiteral("Iyer")};
            const QStringList second = {QStringLiteral("Traders"), QStringLiteral("Kumar"), QStringLiteral("Arts"),
                                        QStringLiteral("Zone")};
            for (int i = 0; i < 300; ++i) {
                // Example names: i = 0 gives "Sharma Traders 0000"; i = 41 gives "Café Kumar
                // 0004", because 41 % 5 = 1, 41 % 4 = 1 and 41 % 37 = 4.
                const QString name = QStringLiteral("%1 %2 %3").arg(first.at(i % 5), second.at(i % 4)).arg(i % 37, 4, 10, QChar(u'0'));
                // Every third client (i % 3 == 0) has no contact. Otherwise the contact is a first
                // word plus "Kumar"; i = 7 gives "Café Kumar", because (7 / 5) % 5 = 1.
                const QString contact = i % 3 ? QStringLiteral("%1 Kumar").arg(first.at((i / 5) % 5)) : QString();
                const QString email = QStringLiteral("c%1@example.in").arg(i);
                // sort_key and search_text are computed with the service's own clientSearchText,
                // so raw rows look like service-written ones.
                other.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, sort_key, search_text, "
                                          "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("bulk-%1").arg(i), business.businessId, name, dorvelta::server::textOrNull(contact),
                            email, name.toLower(), dorvelta::server::clientSearchText(name, contact, email, {}),
                            QStringLiteral("2024-01-01T00:00:00.000Z"), QStringLiteral("2024-01-01T00:00:00.000Z")});
            }
            // One search makes the server load this business, bulk rows included. The changes
            // below are then applied to an index already in memory.
            QCOMPARE(m_server.get(QStringLiteral("/api/clients?search=a"), business.accessToken).status, 200);
            for (int i = 0; i < 20; ++i)
                m_server.createClient(business, QStringLiteral("%1 Arts %2").arg(first.at(i % 5)).arg(i % 7, 4, 10, QChar(u'0')));
            // Removes every seventh bulk row, 0, 7, …, 294: 43 rows.
            for (int i = 0; i < 300; i += 7)
                QCOMPARE(m_server.del(QStringLiteral("/api/clients/bulk-%1").arg(i), business.accessToken).status, 204);
        }

        QFETCH(QString, term);
        // The term is lowered once and used for both the SQL scan and the API query.
        const QString lowered = term.toLower();
        const dorvelta::server::SqlDialect &dialect = m_server.db().dialect();
        // The reference scan: a plain contains test on search_text, written in the current dialect
        // and ordered by sort_key, then rowid for equal keys.
        const dorvelta::server::SqlRows rows = m_server.db().select(
            QStringLiteral("SELECT name FROM clients WHERE business_id = ? AND deleted_at IS NULL AND %1 "
                           "ORDER BY sort_key, rowid").arg(dialect.contains(QStringLiteral("search_text"))),
            {business.businessId, dialect.containsValue(lowered)});
        QJsonArray expected;
        for (const dorvelta::server::SqlRow &row : rows)
            expected.append(row.text(QStringLiteral("name")));
        // Offsets 0, 3 and 100 test paging; the expected page is the same slice of the scan, and
        // offset 100 may give an empty page.
        for (const int offset : {0, 3, 100}) {
            const Reply reply = m_server.get(QStringLiteral("/api/clients?limit=100&offset=%1&search=%2")
                                                 .arg(offset)
                                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(lowered))),
                                             business.accessToken);
            QCOMPARE(reply.status, 200);
            QJsonArray names;
            for (const QJsonValue &client : reply.json().value(QStringLiteral("data")).toArray())
                names.append(client.toObject().value(QStringLiteral("name")));
            QCOMPARE(names, QJsonArray::fromVariantList(expected.toVariantList().mid(offset, 100)));
            // total is the full number of matches whatever the offset.
            QCOMPARE(reply.json().value(QStringLiteral("meta")).toObject().value(QStringLiteral("total")).toInt(), expected.size());
        }
    }

    void clientValidation_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("no name") << QJsonObject{{QStringLiteral("email"), QStringLiteral("a@b.in")}} << "name";
        QTest::newRow("blank name") << QJsonObject{{QStringLiteral("name"), QStringLiteral("   ")}} << "name";
        QTest::newRow("name is a number") << QJsonObject{{QStringLiteral("name"), 7}} << "name";
        QTest::newRow("bad email") << QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("email"), QStringLiteral("x@")}} << "email";
        // Fifteen characters, but a final character the server refuses.
        QTest::newRow("GSTIN check character")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("gstin"), QStringLiteral("22AAAAA0000A1Z5")}} << "gstin";
        // One character short of fifteen.
        QTest::newRow("GSTIN length")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}, {QStringLiteral("gstin"), QStringLiteral("22AAAAA0000A1Z")}} << "gstin";
    }
    // Adding and changing a client follow the same rules; a refused change leaves it as it was.
    void clientValidation()
    {
        // Each row is tried both as a new client and as a change to an existing one.
        QFETCH(QJsonObject, body);
        QFETCH(QString, field);
        // static, so the client is created once and shared by all rows; it remains in the business
        // afterwards.
        static const QString existing = m_server.createClient(m_account, QStringLiteral("Validated Client"));
        const QString path = QStringLiteral("/api/clients/") + existing;
        const QJsonObject before = m_server.get(path, m_account.accessToken).json();
        // Both the create and the full update must give 422 on the same field.
        for (const Reply &reply : {m_server.post(QStringLiteral("/api/clients"), body, m_account.accessToken),
                                   m_server.put(path, body, m_account.accessToken)}) {
            QCOMPARE(reply.status, 422);
            QCOMPARE(reply.errorCode(), QStringLiteral("VALIDATION_ERROR"));
            QVERIFY2(reply.errorFields().contains(field), reply.body.constData());
        }
        // A refused update leaves the stored client exactly as it was.
        QCOMPARE(m_server.get(path, m_account.accessToken).json(), before);
    }

    // A changed client is what every answer shows from then on: its own, the search (under its
    // new name only, in its new place), and its documents', including their lists.
    void editedClientIsSeenEverywhere()
    {
        // Renames a client that has an invoice. The new name must show everywhere, with no reload
        // of the business.
        dorvelta::server::ReadCache &cache = m_server.server().context().cache;
        const QString id = m_server.post(QStringLiteral("/api/clients"),
                                         {{QStringLiteral("name"), QStringLiteral("Zenith Tiles")},
                                          {QStringLiteral("gstin"), QStringLiteral("29ABCDE1234F1ZW")},
                                          {QStringLiteral("city"), QStringLiteral("Pune")}},
                                         m_account.accessToken).json().value(QStringLiteral("id")).toString();
        QVERIFY(!id.isEmpty());
        // One invoice for the client, used to check every place the client's name appears.
        const QString invoice = m_server.createDocument(m_account, QStringLiteral("invoices"), id, {line(QStringLiteral("Tiles"), 1, 100)})
                                    .value(QStringLiteral("id")).toString();
        // Finds the invoice in a document list and returns its client name, or an empty string if
        // it is not listed.
        const auto listedClientName = [&](const QString &path) {
            for (const QJsonValue &doc : m_server.get(path, m_account.accessToken).json().value(QStringLiteral("data")).toArray())
                if (doc.toObject().value(QStringLiteral("id")).toString() == invoice)
                    return doc.toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString();
            return QString();
        };
        QCOMPARE(listedClientName(QStringLiteral("/api/invoices")), QStringLiteral("Zenith Tiles"));
        QCOMPARE(clientNames(QStringLiteral("?search=zenith")), QJsonArray{QStringLiteral("Zenith Tiles")});
        // Load count taken after the index is known to hold the old name.
        const qint64 loads = cache.loads();

        // A full replacement: city is left out and the GSTIN is sent in lower case.
        const Reply edited = m_server.put(QStringLiteral("/api/clients/") + id,
                                          {{QStringLiteral("name"), QStringLiteral("Apex Tiles")},
                                           {QStringLiteral("gstin"), QStringLiteral("27aaaaa0000a1z2")}},
                                          m_account.accessToken);
        QCOMPARE(edited.status, 200);
        const QJsonObject client = edited.json();
        QCOMPARE(client.value(QStringLiteral("id")).toString(), id);
        QCOMPARE(client.value(QStringLiteral("name")).toString(), QStringLiteral("Apex Tiles"));
        // The GSTIN is stored upper-cased.
        QCOMPARE(client.value(QStringLiteral("gstin")).toString(), QStringLiteral("27AAAAA0000A1Z2"));
        QVERIFY(client.value(QStringLiteral("city")).isNull()); // left out, so cleared
        QCOMPARE(m_server.get(QStringLiteral("/api/clients/") + id, m_account.accessToken).json(), client);

        // The old name no longer matches anything.
        QCOMPARE(clientNames(QStringLiteral("?search=zenith")), QJsonArray{});
        QCOMPARE(clientNames(QStringLiteral("?search=apex")), QJsonArray{QStringLiteral("Apex Tiles")});
        // The new GSTIN is searchable by a lower-case prefix.
        QCOMPARE(clientNames(QStringLiteral("?search=27aaaaa")), QJsonArray{QStringLiteral("Apex Tiles")});
        QCOMPARE(clientNames({}).first().toString(), QStringLiteral("Acme Constructions"));
        // The renamed client moves to second place by name, right after the first initial client.
        QCOMPARE(clientNames({}).at(1).toString(), QStringLiteral("Apex Tiles"));
        // All of the above came from updating the index in place.
        QCOMPARE(cache.loads(), loads);

        QCOMPARE(m_server.get(QStringLiteral("/api/invoices/") + invoice, m_account.accessToken)
                     .json().value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Apex Tiles"));
        QCOMPARE(listedClientName(QStringLiteral("/api/invoices")), QStringLiteral("Apex Tiles"));
        // The client's documents endpoint answers with an invoices array whose entries carry the
        // current client name.
        const QJsonArray ofClient = m_server.get(QStringLiteral("/api/clients/%1/documents").arg(id), m_account.accessToken)
                                        .json().value(QStringLiteral("invoices")).toArray();
        QCOMPARE(ofClient.size(), 1);
        QCOMPARE(ofClient.first().toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Apex Tiles"));

        // A removed client cannot be changed.
        QCOMPARE(m_server.del(QStringLiteral("/api/clients/") + id, m_account.accessToken).status, 204);
        // Changing a removed client answers 404, and nothing under the attempted name becomes
        // searchable.
        QCOMPARE(m_server.put(QStringLiteral("/api/clients/") + id, {{QStringLiteral("name"), QStringLiteral("Back Again")}},
                              m_account.accessToken).status, 404);
        QVERIFY(clientNames(QStringLiteral("?search=back again")).isEmpty());
    }

    // A rate sent as numeric text is answered as a number; tax components are kept as sent.
    void servicesKeepNumbersAndDeactivate()
    {
        const Reply created = m_server.post(QStringLiteral("/api/services"),
                                            {{QStringLiteral("name"), QStringLiteral("False ceiling")},
                                             {QStringLiteral("description"), QJsonValue::Null},
                                             {QStringLiteral("rate"), QStringLiteral("95.50")},
                                             {QStringLiteral("unit"), QStringLiteral("Sqft")},
                                             {QStringLiteral("tax_rate"), 18},
                                             {QStringLiteral("tax_components"), components({{"CGST", 9}, {"SGST", 9}})},
                                             {QStringLiteral("hsn_sac"), QStringLiteral("995472")}},
                                            m_account.accessToken);
        QCOMPARE(created.status, 201);
        const QJsonObject service = created.json();
        QCOMPARE(service.value(QStringLiteral("rate")).toDouble(), 95.5);
        QVERIFY(service.value(QStringLiteral("rate")).isDouble()); // numeric text answered as a number
        QCOMPARE(service.value(QStringLiteral("tax_components")).toArray(), components({{"CGST", 9}, {"SGST", 9}}));
        QVERIFY(service.value(QStringLiteral("is_active")).toBool());
        const QString path = QStringLiteral("/api/services/") + service.value(QStringLiteral("id")).toString();

        // PUT replaces the whole service: the tax_components and hsn_sac it leaves out come back
        // empty and null.
        const Reply updated = m_server.put(path, {{QStringLiteral("name"), QStringLiteral("Gypsum ceiling")},
                                                  {QStringLiteral("rate"), 110}, {QStringLiteral("unit"), QStringLiteral("Sqft")},
                                                  {QStringLiteral("tax_rate"), 12}},
                                           m_account.accessToken);
        QCOMPARE(updated.status, 200);
        QVERIFY(updated.json().value(QStringLiteral("tax_components")).toArray().isEmpty());
        QVERIFY(updated.json().value(QStringLiteral("hsn_sac")).isNull());
        // Checks the raw bytes: the rate is written as the integer 110 (not 110.0), and the
        // pattern occurs exactly once.
        QCOMPARE(updated.body.count("\"rate\":110,"), 1); // an integer stays an integer

        // Deleting a service deactivates it; it stays listed with is_active false.
        QCOMPARE(m_server.del(path, m_account.accessToken).status, 204);
        const QJsonArray list = m_server.get(QStringLiteral("/api/services?limit=100"), m_account.accessToken)
                                    .json().value(QStringLiteral("data")).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value(QStringLiteral("is_active")).toBool(), false);
    }

    // Starts from a valid body and changes one thing per row; field is the key the error must
    // name.
    void serviceValidation_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("field");
        const QJsonObject base{{QStringLiteral("name"), QStringLiteral("Tiling")}, {QStringLiteral("rate"), 60},
                               {QStringLiteral("tax_rate"), 18}};
        auto with = [base](const char *key, const QJsonValue &value) { QJsonObject o = base; o.insert(QLatin1String(key), value); return o; };
        QTest::newRow("rate is text") << with("rate", QStringLiteral("sixty")) << "rate";
        QTest::newRow("negative rate") << with("rate", -1) << "rate";
        // The components add up to 9 while tax_rate is 18, and the error is reported on tax_rate.
        QTest::newRow("components do not add up") << with("tax_components", components({{"CGST", 9}})) << "tax_rate";
        // A component missing its name is reported under an indexed key.
        QTest::newRow("component without name")
            << with("tax_components", QJsonArray{QJsonObject{{QStringLiteral("rate"), 18}}}) << "tax_components[0].name";
        QTest::newRow("HSN with letters") << with("hsn_sac", QStringLiteral("99A4")) << "hsn_sac";
        QTest::newRow("rate above the limit") << with("rate", 2e12) << "rate";
        QJsonArray eleven;
        for (int i = 0; i < 11; ++i)
            eleven.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Part %1").arg(i)}, {QStringLiteral("rate"), 1}});
        // Eleven components of rate 1 add up to the tax_rate of 11. Only their number, more than
        // ten, is wrong.
        QJsonObject tooManyParts = with("tax_rate", 11);
        tooManyParts.insert(QStringLiteral("tax_components"), eleven);
        QTest::newRow("eleven tax components") << tooManyParts << "tax_components";
        QJsonObject noRate = base;
        noRate.remove(QStringLiteral("rate"));
        // rate is required.
        QTest::newRow("missing rate") << noRate << "rate";
    }
    void serviceValidation()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, field);
        const Reply reply = m_server.post(QStringLiteral("/api/services"), body, m_account.accessToken);
        QCOMPARE(reply.status, 422);
        QVERIFY2(reply.errorFields().contains(field), reply.body.constData());
    }

    void severalDefaultTaxRates()
    {
        // Creates a tax rate and returns its id, or an empty string if the create is refused.
        const auto create = [this](const char *name, const QJsonValue &rate, bool isDefault) {
            return m_server.post(QStringLiteral("/api/tax-rates"),
                                 {{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("rate"), rate},
                                  {QStringLiteral("is_default"), isDefault}},
                                 m_account.accessToken).json().value(QStringLiteral("id")).toString();
        };
        const QString cgst = create("CGST", 9, true);
        const QString sgst = create("SGST", 2.5, false);
        const QString igst = create("IGST", 18, true);
        // Ids of the rates marked default, in list order; the checks expect that order to be
        // creation order.
        const auto defaults = [this] {
            QStringList out;
            for (const QJsonValue &rate : m_server.get(QStringLiteral("/api/tax-rates?limit=100"), m_account.accessToken)
                                              .json().value(QStringLiteral("data")).toArray()) {
                if (rate.toObject().value(QStringLiteral("is_default")).toBool())
                    out.append(rate.toObject().value(QStringLiteral("id")).toString());
            }
            return out;
        };
        // Marking one rate default leaves the others as they were, in either direction.
        QCOMPARE(defaults(), (QStringList{cgst, igst}));
        // Making SGST default leaves CGST and IGST as they were.
        QCOMPARE(m_server.put(QStringLiteral("/api/tax-rates/") + sgst,
                              {{QStringLiteral("name"), QStringLiteral("SGST")}, {QStringLiteral("rate"), 9}, {QStringLiteral("is_default"), true}},
                              m_account.accessToken).status, 200);
        QCOMPARE(defaults(), (QStringList{cgst, sgst, igst}));
        // Clearing IGST's default touches no other rate.
        QCOMPARE(m_server.put(QStringLiteral("/api/tax-rates/") + igst,
                              {{QStringLiteral("name"), QStringLiteral("IGST")}, {QStringLiteral("rate"), 18}, {QStringLiteral("is_default"), false}},
                              m_account.accessToken).status, 200);
        QCOMPARE(defaults(), (QStringList{cgst, sgst}));

        // Deactivated rates stay listed, flagged, and stop being the default.
        QCOMPARE(m_server.del(QStringLiteral("/api/tax-rates/") + sgst, m_account.accessToken).status, 204);
        // A deactivated rate can still be read, and it is no longer the default.
        const QJsonObject deactivated = m_server.get(QStringLiteral("/api/tax-rates/") + sgst, m_account.accessToken).json();
        QCOMPARE(deactivated.value(QStringLiteral("is_active")).toBool(), false);
        QCOMPARE(deactivated.value(QStringLiteral("is_default")).toBool(), false);
        QCOMPARE(defaults(), QStringList{cgst});
        // Without a limit, all three rates are listed, including the deactivated one.
        QCOMPARE(m_server.get(QStringLiteral("/api/tax-rates"), m_account.accessToken).json()
                     .value(QStringLiteral("data")).toArray().size(), 3);

        // A switched-off rate can be edited but not made the default again.
        const Reply revived = m_server.put(QStringLiteral("/api/tax-rates/") + sgst,
                                           {{QStringLiteral("name"), QStringLiteral("SGST")}, {QStringLiteral("rate"), 9},
                                            {QStringLiteral("is_default"), true}},
                                           m_account.accessToken);
        // Making an inactive rate the default is refused on is_default, and the defaults stay the
        // same.
        QCOMPARE(revived.status, 422);
        QVERIFY(revived.errorFields().contains(QStringLiteral("is_default")));
        QCOMPARE(defaults(), QStringList{cgst});
        // An inactive rate can still be renamed, and it stays inactive.
        const Reply renamed = m_server.put(QStringLiteral("/api/tax-rates/") + sgst,
                                           {{QStringLiteral("name"), QStringLiteral("SGST old")}, {QStringLiteral("rate"), 9},
                                            {QStringLiteral("is_default"), false}},
                                           m_account.accessToken);
        QCOMPARE(renamed.status, 200);
        QCOMPARE(renamed.json().value(QStringLiteral("is_active")).toBool(), false);

        // A rate of 120 and a non-boolean is_default are both reported in one answer, not only the
        // first error found.
        const Reply bad = m_server.post(QStringLiteral("/api/tax-rates"),
                                        {{QStringLiteral("name"), QStringLiteral("VAT")}, {QStringLiteral("rate"), 120},
                                         {QStringLiteral("is_default"), QStringLiteral("yes")}},
                                        m_account.accessToken);
        QCOMPARE(bad.status, 422);
        QVERIFY(bad.errorFields().contains(QStringLiteral("rate")));
        QVERIFY(bad.errorFields().contains(QStringLiteral("is_default")));
    }
};

// Runs on a console application; the event loop it starts carries the test's HTTP exchanges.
QTEST_GUILESS_MAIN(TestServerCatalogue)
#include "tst_server_catalogue.moc"

// Every record belongs to one business: naming another business's record answers
// exactly what naming a record that does not exist answers.

#include "server_test_kit.h"

#include <QTest>
#include <QUuid>

using namespace testkit;

// The owner's records are made once in initTestCase and their ids are kept in m_ids. Each slot
// then acts with the intruder's token, against those ids or against fresh random ids, and compares
// the two answers.
class TestServerIsolation : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;
    Account m_owner;    // holds the records
    Account m_intruder; // asks for them
    // Keyed by "client", "service", "tax-rate", "quotation" and "invoice". The resource column of
    // each data row must use exactly these keys, because an unknown key gives an empty id and the
    // path would then name no record.
    QHash<QString, QString> m_ids;
    // The intruder's own client keeps document bodies valid, so the record in the path is the only
    // foreign thing in an update.
    QString m_intruderClient;

    // The path is taken by value, so replacing every "{id}" changes a copy and leaves the data
    // row's template as it was.
    QString fill(QString path, const QString &id) const
    {
        return path.replace(QStringLiteral("{id}"), id);
    }
    // Names the intruder's client, so the body would be acceptable if the path named a record of
    // the intruder's own.
    QJsonObject documentBody() const
    {
        return {{QStringLiteral("client_id"), m_intruderClient},
                {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Visit"), 1, 100)}}};
    }

private slots:
    // Both accounts sign up before any records are made. The owner's client id is then used for
    // both documents.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_owner = m_server.signUp(QStringLiteral("owner@example.in"));
        m_intruder = m_server.signUp(QStringLiteral("intruder@example.in"));
        m_intruderClient = m_server.createClient(m_intruder, QStringLiteral("Intruder's own client"));
        const QString client = m_server.createClient(m_owner, QStringLiteral("Owner's client"));
        m_ids.insert(QStringLiteral("client"), client);
        m_ids.insert(QStringLiteral("service"),
                     m_server.post(QStringLiteral("/api/services"),
                                   {{QStringLiteral("name"), QStringLiteral("Painting")}, {QStringLiteral("rate"), 20},
                                    {QStringLiteral("unit"), QStringLiteral("Sqft")}, {QStringLiteral("tax_rate"), 18}},
                                   m_owner.accessToken).json().value(QStringLiteral("id")).toString());
        m_ids.insert(QStringLiteral("tax-rate"),
                     m_server.post(QStringLiteral("/api/tax-rates"),
                                   {{QStringLiteral("name"), QStringLiteral("IGST")}, {QStringLiteral("rate"), 18}},
                                   m_owner.accessToken).json().value(QStringLiteral("id")).toString());
        // One line used for both the quotation and the invoice: 10 units at 20 with tax rate 18.
        const QJsonArray items{line(QStringLiteral("Painting"), 10, 20, 18)};
        m_ids.insert(QStringLiteral("quotation"),
                     m_server.createDocument(m_owner, QStringLiteral("quotations"), client, items).value(QStringLiteral("id")).toString());
        m_ids.insert(QStringLiteral("invoice"),
                     m_server.createDocument(m_owner, QStringLiteral("invoices"), client, items).value(QStringLiteral("id")).toString());
        // Every stored id must be non-empty, and a failure names its key, because an empty id
        // would turn a path such as "/api/clients/{id}" into one that names no record.
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    }

    // Rows are built after initTestCase, so bodies can name the intruder's own client.
    void foreignIdsAreNotFound_data()
    {
        // The resource column chooses the owner's id from m_ids, the path holds "{id}" to replace,
        // and an empty body means no bytes are sent.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        // Bodies are complete, so the answer depends on the id in the path rather than on a
        // missing field.
        const QJsonObject service{{QStringLiteral("name"), QStringLiteral("Taken")}, {QStringLiteral("rate"), 1},
                                  {QStringLiteral("tax_rate"), 0}};
        const QJsonObject rate{{QStringLiteral("name"), QStringLiteral("Taken")}, {QStringLiteral("rate"), 5}};
        QTest::newRow("get client") << QByteArray("GET") << "client" << "/api/clients/{id}" << QJsonObject();
        QTest::newRow("client documents") << QByteArray("GET") << "client" << "/api/clients/{id}/documents" << QJsonObject();
        QTest::newRow("update client") << QByteArray("PUT") << "client" << "/api/clients/{id}"
                                       << QJsonObject{{QStringLiteral("name"), QStringLiteral("Taken")}};
        QTest::newRow("delete client") << QByteArray("DELETE") << "client" << "/api/clients/{id}" << QJsonObject();
        QTest::newRow("get service") << QByteArray("GET") << "service" << "/api/services/{id}" << QJsonObject();
        QTest::newRow("update service") << QByteArray("PUT") << "service" << "/api/services/{id}" << service;
        QTest::newRow("deactivate service") << QByteArray("DELETE") << "service" << "/api/services/{id}" << QJsonObject();
        QTest::newRow("get tax rate") << QByteArray("GET") << "tax-rate" << "/api/tax-rates/{id}" << QJsonObject();
        QTest::newRow("update tax rate") << QByteArray("PUT") << "tax-rate" << "/api/tax-rates/{id}" << rate;
        QTest::newRow("deactivate tax rate") << QByteArray("DELETE") << "tax-rate" << "/api/tax-rates/{id}" << QJsonObject();
        QTest::newRow("get quotation") << QByteArray("GET") << "quotation" << "/api/quotations/{id}" << QJsonObject();
        QTest::newRow("update quotation") << QByteArray("PUT") << "quotation" << "/api/quotations/{id}" << documentBody();
        // Actions that change state, such as status changes, sending, converting and paying, must
        // also answer as though the record does not exist.
        QTest::newRow("quotation status") << QByteArray("PATCH") << "quotation" << "/api/quotations/{id}/status"
                                          << QJsonObject{{QStringLiteral("status"), QStringLiteral("accepted")}};
        QTest::newRow("send quotation") << QByteArray("POST") << "quotation" << "/api/quotations/{id}/send" << QJsonObject();
        QTest::newRow("convert quotation") << QByteArray("POST") << "quotation" << "/api/quotations/{id}/convert" << QJsonObject();
        QTest::newRow("get invoice") << QByteArray("GET") << "invoice" << "/api/invoices/{id}" << QJsonObject();
        QTest::newRow("update invoice") << QByteArray("PUT") << "invoice" << "/api/invoices/{id}" << documentBody();
        QTest::newRow("send invoice") << QByteArray("POST") << "invoice" << "/api/invoices/{id}/send" << QJsonObject();
        QTest::newRow("pay invoice") << QByteArray("POST") << "invoice" << "/api/invoices/{id}/payments"
                                     << QJsonObject{{QStringLiteral("amount"), 1}, {QStringLiteral("paid_at"), QStringLiteral("2024-03-15")}};
    }
    // Each row is sent twice with the intruder's token, once at the owner's record and once at a
    // random UUID that names nothing. The foreign reply must be a 404 NOT_FOUND and byte-for-byte
    // the same as the missing reply, so nothing shows that the record exists.
    void foreignIdsAreNotFound()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, resource);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // An empty body sends no bytes at all, rather than an empty JSON object.
        const QByteArray bytes = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson();
        const Reply foreign = m_server.request(method, fill(path, m_ids.value(resource)), bytes, m_intruder.accessToken);
        const Reply missing = m_server.request(method, fill(path, QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                               bytes, m_intruder.accessToken);
        QCOMPARE(foreign.status, 404);
        QCOMPARE(foreign.errorCode(), QStringLiteral("NOT_FOUND"));
        // Because the two ids differ, the bodies can be equal only if the error body does not echo
        // the id.
        QCOMPARE(foreign.body, missing.body);
    }

    // Declared after foreignIdsAreNotFound, so this runs after every foreign PUT, DELETE, PATCH
    // and POST. Names are unchanged, the tax rate is still active after the deactivate attempt,
    // the quotation is still a draft after the status, send and convert attempts, and the invoice
    // is still a draft with no payments.
    void ownerRecordsAreUntouched()
    {
        const QString token = m_owner.accessToken;
        QCOMPARE(m_server.get(QStringLiteral("/api/clients/") + m_ids.value(QStringLiteral("client")), token)
                     .json().value(QStringLiteral("name")).toString(), QStringLiteral("Owner's client"));
        QCOMPARE(m_server.get(QStringLiteral("/api/services/") + m_ids.value(QStringLiteral("service")), token)
                     .json().value(QStringLiteral("name")).toString(), QStringLiteral("Painting"));
        QVERIFY(m_server.get(QStringLiteral("/api/tax-rates/") + m_ids.value(QStringLiteral("tax-rate")), token)
                    .json().value(QStringLiteral("is_active")).toBool());
        QCOMPARE(m_server.get(QStringLiteral("/api/quotations/") + m_ids.value(QStringLiteral("quotation")), token)
                     .json().value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
        const QJsonObject invoice = m_server.get(QStringLiteral("/api/invoices/") + m_ids.value(QStringLiteral("invoice")), token).json();
        QCOMPARE(invoice.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
        QVERIFY(invoice.value(QStringLiteral("payments")).toArray().isEmpty());
    }

    void listsHoldOnlyOwnRecords_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("clients") << "/api/clients";
        QTest::newRow("services") << "/api/services";
        QTest::newRow("tax rates") << "/api/tax-rates";
        QTest::newRow("quotations") << "/api/quotations";
        QTest::newRow("invoices") << "/api/invoices";
    }
    // The intruder does own a client, so lists need not be empty; no record in them may carry one
    // of the owner's ids.
    void listsHoldOnlyOwnRecords()
    {
        QFETCH(QString, path);
        const QJsonArray data = m_server.get(path, m_intruder.accessToken).json().value(QStringLiteral("data")).toArray();
        for (const QJsonValue &record : data)
            QVERIFY(!m_ids.values().contains(record.toObject().value(QStringLiteral("id")).toString()));
    }

    // At this point in the slot order the intruder has one client and no documents, so both recent
    // lists must be empty and the client count must be exactly 1.
    void dashboardCountsOnlyOwnRecords()
    {
        const QJsonObject recent = m_server.get(QStringLiteral("/api/dashboard/recent"), m_intruder.accessToken).json();
        QVERIFY(recent.value(QStringLiteral("quotations")).toArray().isEmpty());
        QVERIFY(recent.value(QStringLiteral("invoices")).toArray().isEmpty());
        QCOMPARE(m_server.get(QStringLiteral("/api/dashboard/stats"), m_intruder.accessToken)
                     .json().value(QStringLiteral("clients_count")).toInt(), 1);
    }

    // The reference column is an m_ids key, and the field column is the error field path expected
    // for it, including the item index for a service on a line.
    void foreignReferencesInBodiesAreUnknown_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("field");
        QTest::newRow("client") << "client" << "client_id";
        QTest::newRow("service on a line") << "service" << "items[0].service_id";
    }
    void foreignReferencesInBodiesAreUnknown()
    {
        QFETCH(QString, reference);
        QFETCH(QString, field);
        // Builds an invoice for the intruder's client with one line, then puts the given id either
        // in client_id, replacing the intruder's client, or in service_id on that line.
        const auto body = [&](const QString &id) {
            QJsonObject item = line(QStringLiteral("Painting"), 1, 20);
            QJsonObject document{{QStringLiteral("client_id"), m_intruderClient}};
            if (reference == QLatin1String("client"))
                document.insert(QStringLiteral("client_id"), id);
            else
                item.insert(QStringLiteral("service_id"), id);
            document.insert(QStringLiteral("items"), QJsonArray{item});
            return document;
        };
        // The owner's id and a made-up id must both be refused with 422, naming the same field and
        // with the same body, so a foreign reference cannot be told apart from an unknown one.
        const Reply foreign = m_server.post(QStringLiteral("/api/invoices"), body(m_ids.value(reference)), m_intruder.accessToken);
        const Reply missing = m_server.post(QStringLiteral("/api/invoices"), body(QStringLiteral("no-such-id")), m_intruder.accessToken);
        QCOMPARE(foreign.status, 422);
        QVERIFY2(foreign.errorFields().contains(field), foreign.body.constData());
        QCOMPARE(foreign.body, missing.body);
    }
};

// Runs without a GUI application, and the .moc include below is needed for the Q_OBJECT class in
// this file.
QTEST_GUILESS_MAIN(TestServerIsolation)
#include "tst_server_isolation.moc"

// Endpoint paths, media addresses and list pages.

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "core/network/paginated.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/service_harness.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using testsupport::Reply;
using testsupport::ServiceHarness;

// Registers std::optional<QString> with the meta-type system so that a QTest column can hold it.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestApiEndpoints : public QObject {
    Q_OBJECT

private slots:
    void pathBuilders();
    void idIsOneSegment_data();
    void idIsOneSegment();
    void craftedIdNeverReachesAnotherPath();
    void baseUrlProblem_data();
    void baseUrlProblem();
    void resolveMediaUrl_data();
    void resolveMediaUrl();
    void paginated();
};

// Ids made of characters allowed in a path segment ('-', '_', '~') pass into the path unchanged.
void TestApiEndpoints::pathBuilders()
{
    const QString id = "7f3c2a10-9b1e-4c1e-8f00-1a2b3c4d5e6f";
    QCOMPARE(ApiEndpoints::client(id), "/clients/" + id);
    QCOMPARE(ApiEndpoints::clientDocuments(id), "/clients/" + id + "/documents");
    QCOMPARE(ApiEndpoints::service("42"), QString("/services/42"));
    QCOMPARE(ApiEndpoints::taxRate("42"), QString("/tax-rates/42"));
    QCOMPARE(ApiEndpoints::quotation("q_1"), QString("/quotations/q_1"));
    QCOMPARE(ApiEndpoints::quotationStatus("q_1"), QString("/quotations/q_1/status"));
    QCOMPARE(ApiEndpoints::quotationSend("q_1"), QString("/quotations/q_1/send"));
    QCOMPARE(ApiEndpoints::quotationConvert("q_1"), QString("/quotations/q_1/convert"));
    QCOMPARE(ApiEndpoints::invoice("i~1"), QString("/invoices/i~1"));
    QCOMPARE(ApiEndpoints::invoiceSend("i~1"), QString("/invoices/i~1/send"));
    QCOMPARE(ApiEndpoints::invoicePayments("i~1"), QString("/invoices/i~1/payments"));
}

// Each id must stay a single path segment. '/', '?', '#', '%' and blanks are percent-encoded (for
// example "50%" becomes "50%25"), but a bare ".." is left as written.
void TestApiEndpoints::idIsOneSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path");
    QTest::newRow("slash") << "a/b" << "/clients/a%2Fb";
    QTest::newRow("question mark") << "x?y=1" << "/clients/x%3Fy%3D1";
    QTest::newRow("hash") << "x#y" << "/clients/x%23y";
    QTest::newRow("dot dot") << ".." << "/clients/..";
    QTest::newRow("climb out") << "../business" << "/clients/..%2Fbusiness";
    QTest::newRow("percent") << "50%" << "/clients/50%25";
    QTest::newRow("blank") << "a b" << "/clients/a%20b";
}

void TestApiEndpoints::idIsOneSegment()
{
    QFETCH(QString, id);
    QFETCH(QString, path);
    QCOMPARE(ApiEndpoints::client(id), path);
}

// Four crafted ids are deleted. The two that contain a slash go out encoded and get a 404, while
// "." and ".." form dot segments that never reach the server.
void TestApiEndpoints::craftedIdNeverReachesAnotherPath()
{
    ServiceHarness h;
    h.server.on("DELETE", "/business", Reply::json(200, QJsonObject{}));
    auto client = h.client();
    for (const QString &id : {QString("../business"), QString("../../api/business"), QString(".."), QString(".")}) {
        const auto e = testsupport::appExceptionOf(guarded(client->remove(ApiEndpoints::client(id))));
        QVERIFY(e); // a 404 for the encoded ones; the dot segments are never sent
    }
    QCOMPARE(h.server.requests("DELETE", "/business").size(), 0);
    // Two requests: only the ids containing a slash were sent, and each stayed under /clients as
    // one encoded segment.
    QCOMPARE(h.server.requests().size(), 2);
    for (const auto &r : h.server.requests())
        QVERIFY2(r.path.startsWith("/clients/..%2F"), qPrintable(r.rawTarget));
}

// Tokens go with every request: https anywhere, plain http only to this machine.
void TestApiEndpoints::baseUrlProblem_data()
{
    // Rows: an address and whether it is accepted as a base URL.
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://api.dorvelta.in/api" << true;
    QTest::newRow("https, upper case") << "HTTPS://api.dorvelta.in/api" << true;
    QTest::newRow("local server") << "http://127.0.0.1:8787/api" << true;
    // Every 127.x address counts as loopback, not only 127.0.0.1.
    QTest::newRow("other loopback") << "http://127.0.0.2:8787/api" << true;
    QTest::newRow("localhost") << "http://localhost:8787/api" << true;
    QTest::newRow("ipv6 loopback") << "http://[::1]:8787/api" << true;
    QTest::newRow("http to a host") << "http://api.dorvelta.in/api" << false;
    QTest::newRow("http to the LAN") << "http://192.168.1.20:8787/api" << false;
    // The host must be exactly localhost or a loopback address; beginning with one is not enough.
    QTest::newRow("localhost as a prefix") << "http://localhost.example.com/api" << false;
    QTest::newRow("loopback as a prefix") << "http://127.0.0.1.example.com/api" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/api" << false;
    // https without a host is rejected even though the scheme is right.
    QTest::newRow("no host") << "https:///api" << false;
    QTest::newRow("empty") << "" << false;
}

void TestApiEndpoints::baseUrlProblem()
{
    QFETCH(QString, baseUrl);
    QFETCH(bool, allowed);
    const QString problem = ApiEndpoints::baseUrlProblem(baseUrl);
    QCOMPARE(problem.isEmpty(), allowed);
    if (!allowed)
        QVERIFY2(problem.contains("https://") && problem.contains(baseUrl), qPrintable(problem));
    // The build's own default is the local server.
    QVERIFY(ApiEndpoints::baseUrlProblem(ApiEndpoints::baseUrl()).isEmpty());
}

void TestApiEndpoints::resolveMediaUrl_data()
{
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    const QString base = "https://api.example.in/api";
    QTest::newRow("absent") << std::optional<QString>() << base << "";
    QTest::newRow("empty") << std::optional<QString>("") << base << "";
    QTest::newRow("https address") << std::optional<QString>("https://cdn.example.in/l.png") << base << "https://cdn.example.in/l.png";
    QTest::newRow("http address") << std::optional<QString>("http://x/l.png") << base << "http://x/l.png";
    QTest::newRow("path") << std::optional<QString>("/uploads/logo.png") << base << "https://api.example.in/uploads/logo.png";
    QTest::newRow("base with slash") << std::optional<QString>("/uploads/logo.png") << "https://api.example.in/api/"
                                     << "https://api.example.in/uploads/logo.png";
    // "/apiary" does not end in "/api", so nothing is removed and the path is appended to the full
    // base.
    QTest::newRow("api only at the end") << std::optional<QString>("/u/l.png") << "https://api.example.in/apiary"
                                         << "https://api.example.in/apiary/u/l.png";
    // No '/' is inserted, so a relative path is glued directly onto the host.
    QTest::newRow("no separator added") << std::optional<QString>("uploads/l.png") << base << "https://api.example.inuploads/l.png";
}

void TestApiEndpoints::resolveMediaUrl()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(ApiEndpoints::resolveMediaUrl(input, base), expected);
}

// fromJson maps each element of "data" through the given function and keeps their order ("b"
// before "a"). It takes total from meta.total, leaves total empty without "meta", and throws
// JsonTypeError when "data" is missing.
void TestApiEndpoints::paginated()
{
    auto name = [](const QJsonValue &v) { return v.toObject().value("name").toString(); };
    const QJsonObject withMeta{{"data", QJsonArray{QJsonObject{{"name", "b"}}, QJsonObject{{"name", "a"}}}},
                               {"meta", QJsonObject{{"total", 57}}}};
    const auto page = Paginated<QString>::fromJson(withMeta, name);
    QCOMPARE(page.data, QStringList({"b", "a"}));
    QCOMPARE(page.total, std::optional<qint64>(57));

    const auto bare = Paginated<QString>::fromJson(QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "x"}}}}}, name);
    QCOMPARE(bare.data, QStringList({"x"}));
    QVERIFY(!bare.total);

    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Paginated<QString>::fromJson(QJsonObject{{"items", QJsonArray{}}}, name));
}

QTEST_GUILESS_MAIN(TestApiEndpoints)
#include "tst_api_endpoints.moc"

// The business profile and logo upload against a scripted server.

#include "features/settings/data/business_repository.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/service_harness.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {

// The one part of a multipart/form-data body: its headers and its bytes.
struct Part {
    // These are the part's raw header lines, without the blank line that ends them.
    QByteArray headers;
    QByteArray data;
};
// The body is split on the boundary from Content-Type. The result is nullopt unless exactly two
// delimiters appear: the opening one and the closing one. For example, with boundary abc and body
// "--abc\r\nH\r\n\r\nD\r\n--abc--", first is 0 and second is 15. The chunk starts at 7 and is 8
// long, giving "H\r\n\r\nD\r\n". Chopping the trailing CRLF and splitting at the blank line gives
// headers "H" and data "D".
std::optional<Part> onlyPart(const RecordedRequest &r)
{
    const QByteArray type = r.header("Content-Type").value_or("");
    const int at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    // Nine is the length of "boundary=", so the boundary value starts right after it.
    QByteArray boundary = type.mid(at + 9);
    // A quoted boundary has its surrounding quotes stripped.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    const int first = r.body.indexOf(delimiter);
    const int second = r.body.indexOf(delimiter, first + delimiter.size());
    // The closing "--abc--" begins with the delimiter, so it is found as the second match. Any
    // third match means more than one part.
    if (first < 0 || second < 0 || r.body.indexOf(delimiter, second + delimiter.size()) >= 0)
        return std::nullopt;
    QByteArray chunk = r.body.mid(first + delimiter.size() + 2, second - first - delimiter.size() - 2);
    chunk.chop(2); // the line break before the next delimiter
    const int split = chunk.indexOf("\r\n\r\n");
    return Part{chunk.left(split), chunk.mid(split + 4)};
}

} // namespace

class TestBusinessRepository : public QObject {
    Q_OBJECT

private slots:
    void updateSendsProfileInOrder();
    void uploadLogoSendsOneFilePart();
    void uploadLogoIsRepeatedWholeAfterRefresh();
    void contentTypeByExtension_data();
    void contentTypeByExtension();
};

// The service's reply, not the record that was sent, becomes the result. That is why the logo URL
// comes back even though toJson never sends it.
void TestBusinessRepository::updateSendsProfileInOrder()
{
    ServiceHarness h;
    h.signIn();
    const QJsonObject stored{{"id", "b1"}, {"name", "Rao Interiors"}, {"owner_name", "Anil Rao"}, {"email", "anil@rao.in"},
                             {"city", "Pune"}, {"logo_url", "/uploads/l.png"}, {"currency", "INR"}};
    h.server.on("PUT", "/business", Reply::json(200, stored));
    auto repo = h.container.read(businessRepositoryProvider);

    Business b = Business::fromJson(stored);
    b.city = "Pune";
    const Business answer = testsupport::await(repo->update(b));
    QCOMPARE(answer.logoUrl.value_or(""), QString("/uploads/l.png"));
    const auto sent = h.server.requests("PUT", "/business");
    QCOMPARE(sent.size(), 1);
    // The body matches toJsonText byte for byte, so key order and nulls are exactly as that form
    // writes them.
    QCOMPARE(sent[0].body, b.toJsonText());
    QCOMPARE(sent[0].header("Content-Type").value_or(""), QByteArray("application/json"));
}

void TestBusinessRepository::uploadLogoSendsOneFilePart()
{
    QTemporaryDir dir;
    // The space in the file name checks that the name reaches the part's filename unchanged.
    const QString path = dir.filePath("shop logo.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bytes("\x89PNG\r\n\x1a\nfake", 12);
    f.write(bytes);
    f.close();

    ServiceHarness h;
    h.signIn("access-1");
    h.server.on("POST", "/business/logo", Reply::json(200, QJsonObject{{"logo_url", "/uploads/b1/logo.png"}}));
    auto repo = h.container.read(businessRepositoryProvider);
    QCOMPARE(testsupport::await(repo->uploadLogo(path)), QString("/uploads/b1/logo.png"));

    const auto sent = h.server.requests("POST", "/business/logo");
    QCOMPARE(sent.size(), 1);
    // The token from signIn is sent as a bearer header on the upload.
    QCOMPARE(sent[0].header("Authorization").value_or(""), QByteArray("Bearer access-1"));
    const auto part = onlyPart(sent[0]);
    // On failure, the first 300 bytes of the body are printed.
    QVERIFY2(part, sent[0].body.left(300));
    QVERIFY2(part->headers.contains("name=\"file\""), part->headers);
    QVERIFY2(part->headers.contains("filename=\"shop logo.png\""), part->headers);
    QVERIFY2(part->headers.toLower().contains("content-type: image/png"), part->headers);
    QCOMPARE(part->data, bytes);
}

// The first upload is refused with 401 until the refresh has handed out access-2. The repository
// must then refresh and send the upload again.
void TestBusinessRepository::uploadLogoIsRepeatedWholeAfterRefresh()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("logo.jpg");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("jpeg-bytes");
    f.close();

    ServiceHarness h;
    h.signIn("access-1", "refresh-1");
    h.server.on("POST", "/business/logo", [](const RecordedRequest &r) {
        // Only the refreshed token is accepted; every other request gets a 401.
        return r.header("Authorization") == "Bearer access-2" ? Reply::json(200, QJsonObject{{"logo_url", "/l.jpg"}})
                                                               : Reply::error(401, "expired");
    });
    h.server.on("POST", "/auth/refresh", Reply::json(200, QJsonObject{{"access_token", "access-2"}, {"refresh_token", "refresh-2"}}));
    auto repo = h.container.read(businessRepositoryProvider);
    QCOMPARE(testsupport::await(repo->uploadLogo(path)), QString("/l.jpg"));

    const auto sent = h.server.requests("POST", "/business/logo");
    // Two uploads are recorded: the refused one and the retry.
    QCOMPARE(sent.size(), 2);
    const auto part = onlyPart(sent[1]);
    QVERIFY(part);
    // The retry carries the whole file again, not an empty or partial body.
    QCOMPARE(part->data, QByteArray("jpeg-bytes"));
}

// The extension decides the type regardless of case. An unknown extension, or none at all, falls
// back to application/octet-stream.
void TestBusinessRepository::contentTypeByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("png") << "logo.png" << QByteArray("image/png");
    QTest::newRow("jpg upper case") << "LOGO.JPG" << QByteArray("image/jpeg");
    QTest::newRow("svg") << "mark.svg" << QByteArray("image/svg+xml");
    QTest::newRow("unknown") << "logo.qqzz" << QByteArray("application/octet-stream");
    QTest::newRow("none") << "logo" << QByteArray("application/octet-stream");
}

void TestBusinessRepository::contentTypeByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, type);
    QCOMPARE(BusinessRepository::contentTypeFor(name), type);
}

// The repository needs no widgets, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestBusinessRepository)
#include "tst_business_repository.moc"

// What any client can get wrong at the HTTP level: unknown routes and methods, bodies
// that are not JSON or too large, logo uploads, media paths, plus support requests and
// deleting the account.

#include "server_test_kit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkReply>
#include <QTest>
#include <QtEndian>

using namespace testkit;

namespace {

// Bitwise CRC-32 with the standard reflected polynomial, the checksum that ends every PNG chunk.
// It starts from all ones and inverts the result at the end. png() runs it over a chunk's type and
// data together.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    // Each byte is XORed into the low bits. Eight shifts then fold the polynomial back in whenever
    // a 1 bit drops out.
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Encodes the image in memory: the QBuffer writes straight into the returned array, so no file is
// involved. The format string picks the encoder, such as "PNG" or "JPEG".
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A real PNG of exactly this many bytes: a small picture, padded with a private ancillary
// chunk (which decoders skip) just before the end.
QByteArray png(int size)
{
    // A flat 8x8 colour keeps the encoded picture small, so the padding can make up almost any
    // requested size above it.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0x12, 0x88, 0xcc));
    QByteArray bytes = encoded(image, "PNG");
    // A PNG ends with a 12-byte chunk that has no data: length, type and CRC. This offset is where
    // that end chunk starts, so the padding is inserted before it.
    const qsizetype iend = bytes.size() - 12;
    // The padding chunk adds 12 bytes of framing to its data, so the data is size minus the
    // picture minus 12. For example, a 100-byte picture asked to reach 4096 bytes gets 3984 bytes
    // of padding. Size must therefore be at least the picture plus 12.
    const QByteArray data(size - bytes.size() - 12, 'p');
    QByteArray chunk(4, '\0');
    // PNG chunk lengths are big-endian and count only the data, not the type or CRC.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray typed = "prVt" + data;
    QByteArray crc(4, '\0');
    // The CRC covers the type tag and the data, but not the length field, which is why it is
    // computed over typed.
    qToBigEndian<quint32>(crc32(typed), crc.data());
    // The final layout is picture chunks, then length, type and data, then CRC, then the original
    // end chunk. Its total size is exactly the requested size.
    bytes.insert(iend, chunk + typed + crc);
    return bytes;
}

// A small valid JPEG. It is used to check that a second logo replaces the first and takes its
// extension from its content.
QByteArray jpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return encoded(image, "JPEG");
}

} // namespace

// Each test shares one running server and one signed-up account, so data created in one slot, such
// as clients or the logo, is still there in later slots. Qt Test runs the private slots in
// declaration order.
class TestServerHttp : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and used by every test. It builds the URLs, sends requests and
    // gives direct database access.
    TestServer m_server;
    // The account from initTestCase. Its access token is the default credential for requests that
    // need a sign-in.
    Account m_account;

    // Through QHttpMultiPart, as the app sends it.
    Reply upload(const QByteArray &bytes, const QByteArray &partName = "file", const QString &token = {})
    {
        // The manager is local, so each upload uses its own connection.
        QNetworkAccessManager network;
        // The part always claims a PNG named logo.png, even when the bytes are a JPEG. The server
        // must therefore judge the file by its content.
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"") + partName + "\"; filename=\"logo.png\"");
        part.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
        part.setBody(bytes);
        multipart->append(part);
        QNetworkRequest request(m_server.url(QStringLiteral("/api/business/logo")));
        // An empty token argument falls back to the shared account, so the deletion test can
        // upload a logo for a different account.
        request.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? m_account.accessToken : token).toLatin1());
        QNetworkReply *reply = network.post(request, multipart);
        // Parenting the multipart to the reply frees it together with the reply.
        multipart->setParent(reply);
        // On a timeout this only warns. The reply then has no HTTP status, so the status attribute
        // reads 0 and the caller's comparison fails instead.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            qWarning("upload got no answer");
        // The status, body and headers are copied out before the reply is scheduled for deletion,
        // so the returned Reply does not depend on it.
        Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeaderPairs()};
        reply->deleteLater();
        return out;
    }

    // A real HEAD (QNetworkAccessManager would wait for a body after a custom "HEAD").
    Reply headRequest(const QString &path, const QString &token = {})
    {
        QNetworkAccessManager network;
        QNetworkRequest request(m_server.url(path));
        // With no token the request is sent without an Authorization header. This is how the
        // unauthorised HEAD case is produced.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        QNetworkReply *reply = network.head(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            qWarning("HEAD got no answer");
        Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->rawHeaderPairs()};
        reply->deleteLater();
        return out;
    }

    // The same form built by hand: QHttpMultiPart feeds large bodies slowly, and these
    // tests are about the server.
    Reply uploadRaw(const QByteArray &bytes, const QByteArray &partName = "file")
    {
        // The multipart framing is written out by hand with the fixed boundary b0undary. The
        // closing delimiter is the boundary with two trailing dashes, and the Content-Type below
        // must name the same boundary.
        const QByteArray body = "--b0undary\r\nContent-Disposition: form-data; name=\"" + partName
                                + "\"; filename=\"logo.png\"\r\nContent-Type: image/png\r\n\r\n" + bytes
                                + "\r\n--b0undary--\r\n";
        // This always uses the shared account's token.
        return m_server.request("POST", QStringLiteral("/api/business/logo"), body, m_account.accessToken,
                                "multipart/form-data; boundary=b0undary");
    }

private slots:
    void initTestCase()
    {
        // A failure here aborts the whole run, since every other slot needs the server.
        QVERIFY(m_server.start());
        // One account for the whole file. The deletion test signs up its own accounts, so this one
        // is never deleted.
        m_account = m_server.signUp(QStringLiteral("http@example.in"));
    }

    void routing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // A 404 covers paths that match no route, whether or not they are under /api, and paths
        // with more segments than any route has.
        QTest::newRow("unknown API path") << QByteArray("GET") << "/api/widgets" << 404 << "NOT_FOUND";
        QTest::newRow("outside the API") << QByteArray("GET") << "/index.html" << 404 << "NOT_FOUND";
        QTest::newRow("too deep") << QByteArray("GET") << "/api/clients/a/b/c" << 404 << "NOT_FOUND";
        // A 405 means the path exists but not for this method. An unrecognised verb such as BREW
        // is counted as a method error, not as an unknown route.
        QTest::newRow("wrong method on a list") << QByteArray("DELETE") << "/api/clients" << 405 << "METHOD_NOT_ALLOWED";
        QTest::newRow("a client is replaced, not patched") << QByteArray("PATCH") << "/api/clients/x" << 405 << "METHOD_NOT_ALLOWED";
        QTest::newRow("unknown method") << QByteArray("BREW") << "/api/clients" << 405 << "METHOD_NOT_ALLOWED";
        QTest::newRow("status is PATCH only") << QByteArray("POST") << "/api/quotations/x/status" << 405 << "METHOD_NOT_ALLOWED";
    }
    // Every refusal, whether 404 or 405, must still be a JSON error body carrying the expected
    // code. A 405 must also list the allowed methods in Allow.
    void routing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, code);
        // The body is empty because only routing is under test. No route here should get as far as
        // reading a body.
        const Reply reply = m_server.request(method, path, QByteArray(), m_account.accessToken);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.errorCode(), code);
        QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
        if (status == 405)
            QVERIFY(!reply.header("Allow").isEmpty());
    }

    void healthNeedsNoSignIn()
    {
        // No token is passed, so this checks that the health route skips authentication.
        const Reply reply = m_server.get(QStringLiteral("/api/health"));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    }

    void headAnswersLikeGetWithoutBody()
    {
        // Creating a client makes the list non-empty, so the GET body cannot be empty and the
        // Content-Length comparison means something.
        m_server.createClient(m_account);
        const Reply get = m_server.get(QStringLiteral("/api/clients"), m_account.accessToken);
        const Reply head = headRequest(QStringLiteral("/api/clients"), m_account.accessToken);
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        QVERIFY(!get.body.isEmpty());
        // HEAD must announce the length that a GET body would have, while sending no body at all.
        QCOMPARE(head.header("Content-Length"), QByteArray::number(get.body.size()));
        QCOMPARE(head.header("Content-Type"), QByteArray("application/json"));
        // Refusals of a HEAD carry no body either.
        const Reply unauthorised = headRequest(QStringLiteral("/api/clients"));
        QCOMPARE(unauthorised.status, 401);
        QVERIFY(unauthorised.body.isEmpty());

        const Reply refused = m_server.request("DELETE", QStringLiteral("/api/clients"), QByteArray(), m_account.accessToken);
        QCOMPARE(refused.status, 405);
        // Compared as an exact string, so the method list and its order are fixed.
        QCOMPARE(refused.header("Allow"), QByteArray("GET, HEAD, POST"));
    }

    void jsonRoutesNeedJsonContentType_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 415;
        QTest::newRow("text") << QByteArray("text/plain") << 415;
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded") << 415;
        QTest::newRow("multipart") << QByteArray("multipart/form-data; boundary=x") << 415;
        // A type that only starts with application/json must be refused. Matching therefore needs
        // the whole media type, not a prefix.
        QTest::newRow("JSON look-alike") << QByteArray("application/jsonp") << 415;
        QTest::newRow("JSON") << QByteArray("application/json") << 201;
        // The media type is compared without regard to case, and parameters after the semicolon
        // are ignored.
        QTest::newRow("JSON with charset, any case") << QByteArray("Application/JSON; charset=utf-8") << 201;
    }
    // Each accepted row creates another client with the same name, so duplicate client names must
    // be allowed.
    void jsonRoutesNeedJsonContentType()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        const Reply reply = m_server.request("POST", QStringLiteral("/api/clients"), R"({"name":"Typed Traders"})",
                                             m_account.accessToken, contentType);
        QCOMPARE(reply.status, status);
        if (status == 415)
            QCOMPARE(reply.errorCode(), QStringLiteral("UNSUPPORTED_MEDIA_TYPE"));
    }

    void serviceWithoutUnitHasAnEmptyOne_data()
    {
        QTest::addColumn<QJsonValue>("unit");
        // Undefined stands for a field that is left out altogether. The test only inserts the
        // field when the row is not Undefined.
        QTest::newRow("left out") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }
    void serviceWithoutUnitHasAnEmptyOne()
    {
        QFETCH(QJsonValue, unit);
        QJsonObject body{{QStringLiteral("name"), QStringLiteral("Site visit")}, {QStringLiteral("rate"), 500},
                         {QStringLiteral("tax_rate"), 18}};
        if (!unit.isUndefined())
            body.insert(QStringLiteral("unit"), unit);
        const Reply created = m_server.post(QStringLiteral("/api/services"), body, m_account.accessToken);
        QCOMPARE(created.status, 201);
        const QString id = created.json().value(QStringLiteral("id")).toString();
        const QString path = QStringLiteral("/api/services/") + id;
        // A service created without a unit must read back as an empty string, not null, for both
        // rows.
        QCOMPARE(m_server.get(path, m_account.accessToken).json().value(QStringLiteral("unit")), QJsonValue(QString()));

        // Replacing a service that had a unit, without one, empties it.
        body.insert(QStringLiteral("unit"), QStringLiteral("hour"));
        // The PUT answers with the updated service, so its unit is checked straight from the
        // reply.
        QCOMPARE(m_server.put(path, body, m_account.accessToken).json().value(QStringLiteral("unit")).toString(), QStringLiteral("hour"));
        // The replacement body drops the unit again in the same way as the row: it is either left
        // out or sent as null.
        if (unit.isUndefined())
            body.remove(QStringLiteral("unit"));
        else
            body.insert(QStringLiteral("unit"), unit);
        const Reply replaced = m_server.put(path, body, m_account.accessToken);
        QCOMPARE(replaced.status, 200);
        // A PUT replaces the whole resource, so a missing or null unit clears the stored one
        // instead of keeping "hour".
        QCOMPARE(replaced.json().value(QStringLiteral("unit")), QJsonValue(QString()));
    }

    // Every optional field left out, or sent as null, takes its default: never a 500.
    void optionalFieldsTakeTheirDefaults_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // The smallest body each route accepts, to which the optional fields are then added as
        // nulls.
        QTest::addColumn<QJsonObject>("required");
        QTest::addColumn<QStringList>("optional");
        QTest::newRow("client") << QByteArray("POST") << "/api/clients" << QJsonObject{{QStringLiteral("name"), QStringLiteral("Bare Traders")}}
                                << QStringList{QStringLiteral("contact_name"), QStringLiteral("email"), QStringLiteral("phone"),
                                               QStringLiteral("gstin"), QStringLiteral("address"), QStringLiteral("city"),
                                               QStringLiteral("notes")};
        QTest::newRow("service") << QByteArray("POST") << "/api/services"
                                 << QJsonObject{{QStringLiteral("name"), QStringLiteral("Bare work")}, {QStringLiteral("rate"), 10},
                                                {QStringLiteral("tax_rate"), 5}}
                                 << QStringList{QStringLiteral("description"), QStringLiteral("unit"), QStringLiteral("hsn_sac"),
                                                QStringLiteral("tax_components")};
        QTest::newRow("tax rate") << QByteArray("POST") << "/api/tax-rates"
                                  << QJsonObject{{QStringLiteral("name"), QStringLiteral("Bare 7")}, {QStringLiteral("rate"), 7}}
                                  << QStringList{QStringLiteral("is_default")};
        // The business row reuses the shared account's sign-up email. It also renames the shared
        // business, which later tests replace again.
        QTest::newRow("business") << QByteArray("PUT") << "/api/business"
                                  << QJsonObject{{QStringLiteral("name"), QStringLiteral("Bare Works")}, {QStringLiteral("owner_name"), QStringLiteral("Asha")},
                                                 {QStringLiteral("email"), QStringLiteral("http@example.in")}}
                                  << QStringList{QStringLiteral("phone"), QStringLiteral("address"), QStringLiteral("city"),
                                                 QStringLiteral("gstin"), QStringLiteral("pan"), QStringLiteral("currency"),
                                                 QStringLiteral("tax_label"), QStringLiteral("invoice_prefix"), QStringLiteral("quote_prefix")};
    }
    void optionalFieldsTakeTheirDefaults()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, required);
        QFETCH(QStringList, optional);
        // A copy of the required fields with every optional field added as an explicit null.
        QJsonObject nulls = required;
        for (const QString &key : optional)
            nulls.insert(key, QJsonValue::Null);
        // The route must accept both the bare body and the all-null body.
        for (const QJsonObject &body : {required, nulls}) {
            const Reply reply = m_server.request(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                 m_account.accessToken);
            // The business PUT answers 200 and the POSTs answer 201, so either status passes. On
            // failure the server's body is printed.
            QVERIFY2(reply.status == 200 || reply.status == 201, reply.body.constData());
        }
    }

    void badBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // A 400 with INVALID_JSON covers anything that is not a JSON object: broken syntax, an
        // empty body, an array or a bare string.
        QTest::newRow("malformed JSON") << QByteArray(R"({"name": "Acme",)") << 400 << "INVALID_JSON";
        QTest::newRow("empty body") << QByteArray("") << 400 << "INVALID_JSON";
        QTest::newRow("array, not object") << QByteArray(R"([{"name":"Acme"}])") << 400 << "INVALID_JSON";
        QTest::newRow("text, not object") << QByteArray(R"("Acme")") << 400 << "INVALID_JSON";
        // A 422 with VALIDATION_ERROR is for a well-formed object whose fields have the wrong
        // types.
        QTest::newRow("wrong type") << QByteArray(R"({"name":["Acme"]})") << 422 << "VALIDATION_ERROR";
        QTest::newRow("nested nonsense") << QByteArray(R"({"name":{"first":"A"},"email":false})") << 422 << "VALIDATION_ERROR";
    }
    void badBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Reply reply = m_server.request("POST", QStringLiteral("/api/clients"), body, m_account.accessToken);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.errorCode(), code);
        // Every refusal must carry a message as well as a code.
        QVERIFY(!reply.errorMessage().isEmpty());
    }

    void validationNamesEveryField()
    {
        // Every field in this body is expected to fail its own check. The reply must report all of
        // them, not stop at the first.
        const Reply reply = m_server.put(QStringLiteral("/api/business"),
                                         {{QStringLiteral("name"), QString()}, {QStringLiteral("owner_name"), 5},
                                          {QStringLiteral("email"), QStringLiteral("nope")}, {QStringLiteral("gstin"), QStringLiteral("22AAAAA0000A1Z5")},
                                          {QStringLiteral("pan"), QStringLiteral("ABC")}, {QStringLiteral("currency"), QStringLiteral("rupees")}},
                                         m_account.accessToken);
        QCOMPARE(reply.status, 422);
        // The error fields are a map keyed by field name, so the test only needs to check that
        // each name is present.
        const QStringList fields = reply.errorFields().keys();
        for (const char *field : {"name", "owner_name", "email", "gstin", "pan", "currency"})
            QVERIFY2(fields.contains(QLatin1String(field)), field);
        // The first problem found is also the message, and comes first in "fields".
        QCOMPARE(reply.errorMessage(), QStringLiteral("Business name is required."));
        // The quotes in the search stop "name" from matching inside "owner_name". The two keys
        // must appear in the order in which the fields were checked.
        QVERIFY(reply.body.indexOf("\"name\"") < reply.body.indexOf("\"owner_name\""));
    }

    void businessProfileUpdate()
    {
        // The input is given in mixed case so that the server's normalisation shows in the reply:
        // email in lower case, GSTIN and PAN in upper case. The null phone and address are valid
        // inputs.
        QJsonObject profile{{QStringLiteral("name"), QStringLiteral("Rao Works")}, {QStringLiteral("owner_name"), QStringLiteral("Asha")},
                            {QStringLiteral("email"), QStringLiteral("Billing@Rao.in")}, {QStringLiteral("phone"), QJsonValue::Null},
                            {QStringLiteral("address"), QJsonValue::Null}, {QStringLiteral("city"), QStringLiteral("Pune")},
                            {QStringLiteral("gstin"), QStringLiteral("22aaaaa0000a1zc")}, {QStringLiteral("pan"), QStringLiteral("aaaaa0000a")},
                            {QStringLiteral("currency"), QStringLiteral("USD")}, {QStringLiteral("tax_label"), QStringLiteral("VAT")},
                            {QStringLiteral("invoice_prefix"), QStringLiteral("RW-")}, {QStringLiteral("quote_prefix"), QStringLiteral("RQ-")}};
        const Reply reply = m_server.put(QStringLiteral("/api/business"), profile, m_account.accessToken);
        QCOMPARE(reply.status, 200);
        const QJsonObject business = reply.json();
        QCOMPARE(business.value(QStringLiteral("email")).toString(), QStringLiteral("billing@rao.in"));
        QCOMPARE(business.value(QStringLiteral("gstin")).toString(), QStringLiteral("22AAAAA0000A1ZC"));
        QCOMPARE(business.value(QStringLiteral("pan")).toString(), QStringLiteral("AAAAA0000A"));
        QCOMPARE(business.value(QStringLiteral("tax_label")).toString(), QStringLiteral("VAT"));
        // A null sent for an optional field stays null in the reply rather than becoming an empty
        // string.
        QVERIFY(business.value(QStringLiteral("phone")).isNull());
        // The business embedded in /api/auth/me must match the profile that the PUT returned.
        QCOMPARE(m_server.get(QStringLiteral("/api/auth/me"), m_account.accessToken).json().value(QStringLiteral("business")).toObject(),
                 business);
    }

    void oversizedBodies()
    {
        // Over the JSON limit, sent in full: answered after reading.
        const QByteArray big = "{\"name\":\"" + QByteArray(1024 * 1024 + 10, 'a') + "\"}";
        // The whole oversized body is sent, so the server reads it and only then answers 413.
        const Reply reply = m_server.request("POST", QStringLiteral("/api/clients"), big, m_account.accessToken);
        QCOMPARE(reply.status, 413);
        QCOMPARE(reply.errorCode(), QStringLiteral("PAYLOAD_TOO_LARGE"));

        // Announcing far more than the hard limit: refused before the body is read.
        const QByteArray answer = m_server.raw("POST /api/clients HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                               "Content-Length: 4000000000\r\n\r\n{\"name\":");
        QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());
        QVERIFY(answer.contains("PAYLOAD_TOO_LARGE"));

        // The server is still fine afterwards.
        QCOMPARE(m_server.get(QStringLiteral("/api/clients"), m_account.accessToken).status, 200);
    }

    void logoUploadAndDownload()
    {
        // 4096 bytes is well under the upload limit, and png() pads the file to exactly that size.
        const QByteArray image = png(4096);
        const Reply reply = upload(image);
        QCOMPARE(reply.status, 200);
        const QString logoUrl = reply.json().value(QStringLiteral("logo_url")).toString();
        // The URL is relative to the server, not absolute. It must point into the logos media
        // folder.
        QVERIFY2(logoUrl.startsWith(QStringLiteral("/media/logos/")), qPrintable(logoUrl));
        QCOMPARE(m_server.get(QStringLiteral("/api/business"), m_account.accessToken).json().value(QStringLiteral("logo_url")).toString(),
                 logoUrl);

        // Served without a token, as the app downloads it.
        const Reply file = m_server.get(logoUrl);
        QCOMPARE(file.status, 200);
        // The served bytes must equal the upload byte for byte, padding chunk included, so the
        // file is stored as sent.
        QCOMPARE(file.body, image);
        QCOMPARE(file.header("Content-Type"), QByteArray("image/png"));
        // A query string must not change which file is served.
        QCOMPARE(m_server.get(logoUrl + QStringLiteral("?v=1710504000000")).body, image); // the app's cache buster

        // A new logo replaces the old file.
        const QString second = upload(jpeg()).json().value(QStringLiteral("logo_url")).toString();
        QVERIFY(second.endsWith(QStringLiteral(".jpg")));
        // The old URL returns 404, so the replaced file is deleted rather than kept beside the new
        // one.
        QCOMPARE(m_server.get(logoUrl).status, 404);
        QCOMPARE(m_server.get(second).header("Content-Type"), QByteArray("image/jpeg"));
    }

    void logoRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<int>("status");
        // One byte over 2 MiB must be refused with 413. logoRefusals then checks that exactly 2
        // MiB is accepted.
        QTest::newRow("just over 2 MiB") << png(2 * 1024 * 1024 + 1) << QByteArray("file") << 413;
        QTest::newRow("text named .png") << QByteArray("definitely not an image") << QByteArray("file") << 415;
        QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << QByteArray("file") << 415;
        // A valid image in a part named "logo" gives 422: the form is readable, but the expected
        // "file" part is missing.
        QTest::newRow("wrong part name") << png(100) << QByteArray("logo") << 422;
        QByteArray brokenPixels = png(100);
        // The offset points just past the IDAT type tag, at the start of the chunk's compressed
        // data.
        const qsizetype pixels = brokenPixels.indexOf("IDAT") + 4;
        // Overwriting those 8 bytes keeps the signature and chunk layout but spoils the pixel
        // data. The file must be decoded to be caught.
        brokenPixels.replace(pixels, 8, QByteArray(8, 'x'));
        QTest::newRow("PNG signature, garbage inside") << brokenPixels << QByteArray("file") << 415;
        QTest::newRow("PNG signature, garbage after it")
            << QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(200, 'g') + QByteArray::fromHex("0000000049454E44AE426082")
            << QByteArray("file") << 415;
        // A valid PNG followed by extra bytes is refused, so the check also covers what comes
        // after the image ends.
        QTest::newRow("PNG with a page glued on") << png(100) + "<html><script>alert(1)</script></html>" << QByteArray("file") << 415;
        QTest::newRow("JPEG start, nothing else") << QByteArray::fromHex("FFD8FFE0") + QByteArray(100, 'j') + QByteArray::fromHex("FFD9")
                                                 << QByteArray("file") << 415;
    }
    // Uses the hand-built form, because the 2 MiB bodies are slow to send through QHttpMultiPart.
    void logoRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, part);
        QFETCH(int, status);
        const Reply reply = uploadRaw(bytes, part);
        QCOMPARE(reply.status, status);
        // Each refusal, whatever its status, must carry an error code.
        QVERIFY(!reply.errorCode().isEmpty());
        if (status == 413)
            QCOMPARE(uploadRaw(png(2 * 1024 * 1024)).status, 200); // exactly 2 MiB is fine
    }

    void mediaPathsStayInTheirFolder_data()
    {
        QTest::addColumn<QByteArray>("target");
        // Each target tries to reach a file outside the logos folder, or something in it that is
        // not a stored logo. Encoded dots, slashes, backslashes, an absolute path and a NUL byte
        // are all covered.
        QTest::newRow("dot dot") << QByteArray("/media/logos/../../dorvelta.sqlite");
        QTest::newRow("encoded dot dot") << QByteArray("/media/logos/%2e%2e/%2e%2e/dorvelta.sqlite");
        QTest::newRow("encoded slash") << QByteArray("/media/logos/..%2f..%2fdorvelta.sqlite");
        QTest::newRow("backslash") << QByteArray("/media/logos/..%5c..%5cdorvelta.sqlite");
        QTest::newRow("absolute") << QByteArray("/media/logos/%2fetc%2fpasswd");
        // The folder itself must not be listed or served.
        QTest::newRow("the folder itself") << QByteArray("/media/logos/");
        QTest::newRow("outbox") << QByteArray("/media/../outbox");
        QTest::newRow("nul byte") << QByteArray("/media/logos/aaaaaaaaaaaaaaaaaaaa.png%00.txt");
        // A name inside the folder that the server never stored must not be served either.
        QTest::newRow("not one of ours") << QByteArray("/media/logos/dorvelta.sqlite");
    }
    void mediaPathsStayInTheirFolder()
    {
        QFETCH(QByteArray, target);
        // Put a file right next to the logos that must never be served.
        QFile secret(QDir(m_server.dataDir()).filePath(QStringLiteral("media/logos/../secret-looking-file.png")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("SECRET");
        secret.close();
        // Sent raw so the client library cannot normalise or re-encode the path before it reaches
        // the server.
        const QByteArray answer = m_server.raw("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // A 404, a 400, or the connection closed with no answer all count as a refusal. On failure
        // only the first 200 bytes are printed.
        QVERIFY2(answer.startsWith("HTTP/1.1 404") || answer.startsWith("HTTP/1.1 400") || answer.isEmpty(), answer.left(200).constData());
        // SQLite database files start with the text "SQLite format", so this catches the database
        // being served under any status.
        QVERIFY(!answer.contains("SQLite format"));
        QVERIFY(!answer.contains("SECRET"));
        // "root:" is how a Unix password file starts, which catches the absolute-path row.
        QVERIFY(!answer.contains("root:"));
    }

    void supportRequests()
    {
        const Reply stored = m_server.post(QStringLiteral("/api/support"),
                                           {{QStringLiteral("title"), QStringLiteral("  PDF logo missing ")},
                                            {QStringLiteral("description"), QStringLiteral("The logo does not show.")}},
                                           m_account.accessToken);
        QCOMPARE(stored.status, 201);
        // The title is stored with its surrounding spaces trimmed.
        QCOMPARE(stored.json().value(QStringLiteral("title")).toString(), QStringLiteral("PDF logo missing"));
        // Checked in the database directly, so the request is known to be stored and not just
        // echoed back.
        const auto row = m_server.db().selectOne(QStringLiteral("SELECT title FROM support_requests WHERE business_id = ?"),
                                                 {m_account.businessId});
        QVERIFY(row.has_value());
        const Reply blank = m_server.post(QStringLiteral("/api/support"),
                                          {{QStringLiteral("title"), QStringLiteral("   ")}, {QStringLiteral("description"), QStringLiteral("x")}},
                                          m_account.accessToken);
        // A title of only spaces counts as blank once trimmed, and the error names the title
        // field.
        QCOMPARE(blank.status, 422);
        QVERIFY(blank.errorFields().contains(QStringLiteral("title")));
        // No token is passed, so support requests need a signed-in user.
        QCOMPARE(m_server.post(QStringLiteral("/api/support"), {{QStringLiteral("title"), QStringLiteral("x")}}).status, 401);
    }

    void deletingTheAccountRemovesEverything()
    {
        // A fresh account is used, so the shared account survives for the rest of the run.
        const Account doomed = m_server.signUp(QStringLiteral("leaving@example.in"));
        // A second account that must come through the deletion untouched.
        const Account other = m_server.signUp(QStringLiteral("staying@example.in"));
        // Client, quotation, logo and support request give the doomed account rows in each table
        // that is checked below, plus a file on disk.
        const QString client = m_server.createClient(doomed);
        const QString quotation = m_server.createDocument(doomed, QStringLiteral("quotations"), client, {line(QStringLiteral("A"), 1, 1)})
                                      .value(QStringLiteral("id")).toString();
        const QString logo = upload(png(200), "file", doomed.accessToken).json().value(QStringLiteral("logo_url")).toString();
        m_server.post(QStringLiteral("/api/support"), {{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("description"), QStringLiteral("d")}},
                      doomed.accessToken);
        const QString otherClient = m_server.createClient(other);

        // Deleting the business deletes the whole account and answers 204 with no content.
        QCOMPARE(m_server.del(QStringLiteral("/api/business"), doomed.accessToken).status, 204);
        // The existing access token stops working at once.
        QCOMPARE(m_server.get(QStringLiteral("/api/auth/me"), doomed.accessToken).status, 401);
        // The refresh token is revoked too.
        QCOMPARE(m_server.post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), doomed.refreshToken}}).status, 401);
        // The logo file is deleted from disk as well as from the database.
        QCOMPARE(m_server.get(logo).status, 404);
        // Asking for a sign-in code for the deleted email reports that the account does not exist.
        QCOMPARE(m_server.post(QStringLiteral("/api/auth/otp/request"),
                               {{QStringLiteral("email"), doomed.email}, {QStringLiteral("purpose"), QStringLiteral("login")}}).errorCode(),
                 QStringLiteral("ACCOUNT_NOT_FOUND"));
        for (const QString &table : {QStringLiteral("clients"), QStringLiteral("quotations"), QStringLiteral("line_items"),
                                     QStringLiteral("support_requests"), QStringLiteral("sessions")}) {
            // The WHERE column depends on the table. Line items belong to the quotation, sessions
            // to the user, and every other table to the business, so each table gets the matching
            // id.
            const auto row = m_server.db().selectOne(
                QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table,
                    table == QLatin1String("line_items") ? QStringLiteral("quotation_id = ?")
                    : table == QLatin1String("sessions") ? QStringLiteral("user_id = ?")
                                                         : QStringLiteral("business_id = ?")),
                {table == QLatin1String("line_items") ? quotation
                 : table == QLatin1String("sessions") ? doomed.userId : doomed.businessId});
            // COUNT(*) returns one row even when nothing matches, so n is 0 once every row is
            // gone.
            QVERIFY2(row->integer(QStringLiteral("n")) == 0, qPrintable(table));
        }
        // The other account's client must still be readable by its owner.
        QCOMPARE(m_server.get(QStringLiteral("/api/clients/") + otherClient, other.accessToken).status, 200);
        // The address can sign up afresh.
        QVERIFY(!m_server.signUp(doomed.email).accessToken.isEmpty());
    }
};

// Creates the application object without a GUI and runs each private slot in declaration order.
QTEST_GUILESS_MAIN(TestServerHttp)
#include "tst_server_http.moc"

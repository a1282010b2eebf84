// The service's pure helpers: money rounding, number reading, identifiers and formats,
// multipart framing, image recognition and the error envelope.

#include "domain/document_store.h"
#include "domain/money.h"
#include "domain/validation.h"
#include "http/api_types.h"
#include "http/multipart.h"
#include "storage/media_store.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace dorvelta::server;

// Pure checks with no server or widgets. Each slot ending in _data fills a table of named rows,
// and the slot of the same name without the suffix runs once per row, reading the columns back
// with QFETCH.
class TestServerUnits : public QObject
{
    Q_OBJECT

private slots:
    void roundToCents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so it is a true half and is expected to go up to 0.13. The
        // next row expects the mirror image, -0.13, so halves go away from zero rather than to
        // even.
        QTest::newRow("half cent up") << 0.125 << 0.13;
        QTest::newRow("half cent away from zero") << -0.125 << -0.13;
        // The double nearest 1.005 lies just below it, so its cents fall under half and the
        // expected result is 1.0, not 1.01.
        QTest::newRow("1.005 is below half in binary") << 1.005 << 1.0;
        // The double nearest 2.675 is also a hair under it, yet multiplying by 100 gives exactly
        // 267.5, and this row expects that product to decide: 2.68.
        QTest::newRow("2.675 times 100 is exactly half") << 2.675 << 2.68;
        QTest::newRow("integer unchanged") << 7.0 << 7.0;
        // Infinity has no cents to round, so this row expects 0 instead of the value passed
        // through.
        QTest::newRow("not finite gives 0") << std::numeric_limits<double>::infinity() << 0.0;
    }
    void roundToCents()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(dorvelta::server::roundToCents(value), expected);
    }

    // Line a: 2.5 × 99.99 = 249.975, expected as 249.98. Its 18% tax, about 44.996, is expected as
    // 45.00. Lines b and c leave taxRate unset, and the total check expects them to add no tax.
    void totalsAreSumsOfRoundedLines()
    {
        LineInput a;
        a.quantity = Number::real(2.5);
        a.unitPrice = Number::real(99.99);
        a.taxRate = Number::integer(18);
        LineInput b;
        b.quantity = Number::integer(1);
        b.unitPrice = Number::real(0.1);
        LineInput c = b;
        c.unitPrice = Number::real(0.2);
        const DocumentTotals totals = computeTotals({a, b, c});
        QCOMPARE(totals.lines.at(0).lineTotal, 249.98);
        QCOMPARE(totals.lines.at(0).tax, 45.0);
        // Not rounded again: the float sum is kept exactly as the app computes it.
        QCOMPARE(totals.subtotal, 249.98 + 0.1 + 0.2);
        // The total is expected to be the unrounded subtotal plus the summed line tax, with no
        // further rounding.
        QCOMPARE(totals.total, totals.subtotal + 45.0);
    }

    void numberFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QByteArray("[18]") << true << true << 18.0;
        QTest::newRow("real") << QByteArray("[2.5]") << true << false << 2.5;
        // Text is accepted with surrounding blanks, and text without a fraction counts as an
        // integer. "2.50" stays real.
        QTest::newRow("integral text") << QByteArray(R"([" 1500 "])") << true << true << 1500.0;
        QTest::newRow("decimal text") << QByteArray(R"(["2.50"])") << true << false << 2.5;
        QTest::newRow("negative text") << QByteArray(R"(["-3"])") << true << true << -3.0;
        // A grouping comma and a comma used as the decimal mark are both refused, as are inf, nan
        // and an exponent past the double range.
        QTest::newRow("grouped text") << QByteArray(R"(["1,500"])") << false << false << 0.0;
        QTest::newRow("comma decimal") << QByteArray(R"(["1,5"])") << false << false << 0.0;
        QTest::newRow("inf text") << QByteArray(R"(["inf"])") << false << false << 0.0;
        QTest::newRow("nan text") << QByteArray(R"(["nan"])") << false << false << 0.0;
        QTest::newRow("huge exponent") << QByteArray(R"(["1e999"])") << false << false << 0.0;
        // A JSON boolean and empty text give no value.
        QTest::newRow("boolean") << QByteArray("[true]") << false << false << 0.0;
        QTest::newRow("empty text") << QByteArray(R"([""])") << false << false << 0.0;
    }
    void numberFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(bool, isInteger);
        QFETCH(double, value);
        // Each text is wrapped in an array because QJsonDocument::fromJson parses only an object
        // or an array at the top level.
        const auto number = Number::fromJson(QJsonDocument::fromJson(json).array().first());
        QCOMPARE(number.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(number->isInteger(), isInteger);
        QCOMPARE(number->toDouble(), value);
        // A round trip through QVariant must keep the integer-or-real kind, not just the value.
        QCOMPARE(Number::fromVariant(number->toVariant()).isInteger(), isInteger);
    }

    void numbersAreBounded_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        // The bound is inclusive at 1e12 on both signs. The next rows step past it as an integer,
        // a real, a negative, text and the largest double, and each is refused.
        QTest::newRow("the limit") << QJsonValue(1e12) << true;
        QTest::newRow("minus the limit") << QJsonValue(-1e12) << true;
        QTest::newRow("integer just above") << QJsonValue(qint64(1000000000001)) << false;
        QTest::newRow("real above") << QJsonValue(2.5e12) << false;
        QTest::newRow("negative above") << QJsonValue(-1e13) << false;
        QTest::newRow("text above") << QJsonValue(QStringLiteral("1e300")) << false;
        QTest::newRow("largest double") << QJsonValue(std::numeric_limits<double>::max()) << false;
    }
    void numbersAreBounded()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        const QJsonObject body{{QStringLiteral("n"), value}};
        FieldErrors errors;
        BodyReader reader(body, errors);
        // The second argument is the label put into the message, so a value past the bound reads
        // "Amount is too large." and is recorded under the key "n".
        const auto number = reader.requiredNumber(QStringLiteral("n"), QStringLiteral("Amount"));
        QCOMPARE(number.has_value(), accepted);
        QCOMPARE(errors.has(QStringLiteral("n")), !accepted);
        if (!accepted)
            QCOMPARE(errors.problems().first().second, QStringLiteral("Amount is too large."));
    }

    void fieldErrorsKeepTheFirstProblemPerField()
    {
        FieldErrors errors;
        // Many distinct fields, as a hostile body can name: each add stays cheap.
        for (int i = 0; i < 200000; ++i)
            errors.add(QStringLiteral("items[%1]").arg(i), QStringLiteral("first"));
        // A second problem for a field already listed is dropped: the count stays 200000 and
        // items[7] keeps "first" in its insertion place.
        errors.add(QStringLiteral("items[7]"), QStringLiteral("second"));
        QCOMPARE(errors.problems().size(), 200000);
        QCOMPARE(errors.problems().at(7), qMakePair(QStringLiteral("items[7]"), QStringLiteral("first")));
        QCOMPARE(errors.problems().last().first, QStringLiteral("items[199999]"));
        QVERIFY(errors.has(QStringLiteral("items[199999]")));
        QVERIFY(!errors.has(QStringLiteral("items[200000]")));
    }

    void gstin_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "22AAAAA0000A1ZC" << true;
        QTest::newRow("valid, check digit") << "29AAGCB7383J1Z4" << true;
        QTest::newRow("the example the app shows") << "27AABCU9603R1ZN" << true;
        // Same as the first valid row except for the last character, so this row is refused on the
        // check character alone.
        QTest::newRow("placeholder with a made-up check character") << "22AAAAA0000A1Z5" << false;
        QTest::newRow("one character changed") << "22AAAAA0001A1ZC" << false;
        QTest::newRow("too short") << "22AAAAA0000A1Z" << false;
        QTest::newRow("lower case") << "22aaaaa0000a1zc" << false;
        QTest::newRow("letters in the state code") << "AAAAAAA0000A1ZC" << false;
        // Differs from the first row at the thirteenth character, which is 0 here.
        QTest::newRow("zero entity number") << "22AAAAA0000A0ZC" << false;
    }
    void gstin()
    {
        QFETCH(QString, gstin);
        QFETCH(bool, valid);
        QCOMPARE(isValidGstin(gstin), valid);
    }

    void formats()
    {
        QVERIFY(isValidPan(QStringLiteral("AAAAA0000A")));
        QVERIFY(!isValidPan(QStringLiteral("AAAA00000A")));
        QVERIFY(!isValidPan(QStringLiteral("AAAAA0000")));
        // The rejected emails lack a dot after the @, hold a space, or have nothing before the @.
        QVERIFY(isValidEmail(QStringLiteral("asha@example.co.in")));
        QVERIFY(!isValidEmail(QStringLiteral("asha@example")));
        QVERIFY(!isValidEmail(QStringLiteral("asha example@x.in")));
        QVERIFY(!isValidEmail(QStringLiteral("@example.in")));
        QCOMPARE(parseApiDate(QStringLiteral("2024-03-05")), QDate(2024, 3, 5));
        // A timestamp is accepted and cut to its date as written. An impossible day, another field
        // order, or junk after the T gives no date.
        QCOMPARE(parseApiDate(QStringLiteral("2024-03-05T20:00:00Z")), QDate(2024, 3, 5));
        QVERIFY(!parseApiDate(QStringLiteral("2024-02-30")));
        QVERIFY(!parseApiDate(QStringLiteral("05/03/2024")));
        QVERIFY(!parseApiDate(QStringLiteral("2024-03-05Tnonsense")));
    }

    void multipart()
    {
        // The file bytes hold a CR LF and two dashes that are not followed by the boundary, so the
        // parser must match the whole delimiter, not just its start.
        const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray("\r\n--not-the-end", 14);
        const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nvalue\r\n"
                                "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"logo.png\"\r\n"
                                "Content-Type: image/png\r\n\r\n" + png + "\r\n--XyZ--\r\n";
        QList<MultipartPart> parts;
        // The boundary parameter is quoted here, so the quotes must be stripped before matching.
        QVERIFY(parseMultipart("multipart/form-data; boundary=\"XyZ\"", body, &parts));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1).name, QStringLiteral("file"));
        QCOMPARE(parts.at(1).fileName, QStringLiteral("logo.png"));
        // The data must equal png byte for byte, so the CR LF before the closing delimiter belongs
        // to the framing, not the file.
        QCOMPARE(parts.at(1).data, png);
        QVERIFY(!parseMultipart("application/json", body, &parts));
        QVERIFY(!parseMultipart("multipart/form-data; boundary=XyZ", "no framing here", &parts));
    }

    void imageKinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("mimeType");
        // Each format's encoding of this 12 by 12 image gives three rows. The whole file is
        // recognised, but the same bytes with 8 dropped from the end, or with 4 bytes appended,
        // are not. So recognition checks where the file ends as well as how it starts.
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const auto encoded = [&image](const char *format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        for (const auto &[format, mime] : {std::pair{"PNG", "image/png"}, {"JPEG", "image/jpeg"}, {"WEBP", "image/webp"}}) {
            const QByteArray bytes = encoded(format);
            QTest::newRow(format) << bytes << QByteArray(mime);
            QTest::newRow(QByteArray(format) + " cut short") << bytes.chopped(8) << QByteArray();
            QTest::newRow(QByteArray(format) + " with more after it") << bytes + "PK\x03\x04" << QByteArray();
        }
        QTest::newRow("PNG signature alone") << QByteArray::fromHex("89504E470D0A1A0A0000") << QByteArray();
        QTest::newRow("JPEG start alone") << QByteArray::fromHex("FFD8FFE000104A464946FFD9") << QByteArray();
        QTest::newRow("WebP header alone") << QByteArray("RIFF\x08\0\0\0WEBPVP8 ", 16) << QByteArray();
        QTest::newRow("GIF") << encoded("GIF") << QByteArray();
        QTest::newRow("SVG") << QByteArray("<svg xmlns=...>") << QByteArray();
    }
    void imageKinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, mimeType);
        const auto kind = sniffImage(bytes);
        // No result maps to an empty QByteArray, so it compares equal to the rows that expect
        // none.
        QCOMPARE(kind ? kind->mimeType : QByteArray(), mimeType);
    }

    void envelopeKeepsFieldOrder()
    {
        const ApiError error = ApiError::validation({{QStringLiteral("name"), QStringLiteral("Name is required.")},
                                                     {QStringLiteral("email"), QStringLiteral("Enter a \"valid\" email.")}});
        const QByteArray body = errorEnvelope(error);
        // QJsonObject keeps its keys sorted, which would put "email" before "name", so the order
        // is checked on the raw bytes. The body is printed on failure.
        QVERIFY2(body.indexOf("\"name\"") < body.indexOf("\"email\""), body.constData());
        const QJsonObject parsed = QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject();
        QCOMPARE(parsed.value(QStringLiteral("code")).toString(), QStringLiteral("VALIDATION_ERROR"));
        // The top-level message is expected to be the first field's message.
        QCOMPARE(parsed.value(QStringLiteral("message")).toString(), QStringLiteral("Name is required."));
        QCOMPARE(parsed.value(QStringLiteral("fields")).toObject().value(QStringLiteral("email")).toString(),
                 QStringLiteral("Enter a \"valid\" email."));
    }
};

QTEST_GUILESS_MAIN(TestServerUnits)
#include "tst_server_units.moc"

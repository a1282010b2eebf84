// Sign-in by one-time code and the token pair, over real HTTP with the code read from
// the outbox and the clock moved by hand.

#include "server_test_kit.h"

#include "storage/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QTest>

using namespace testkit;

namespace {

// Builds the body for /api/auth/otp/request. Only the "signup" purpose adds business_name and
// owner_name, which the server uses to create the business. A "login" body carries just email and
// purpose. codeRequestValidation expects a signup without the names to be refused on
// business_name.
QJsonObject codeRequest(const QString &email, const QString &purpose)
{
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), purpose}};
    if (purpose == QLatin1String("signup")) {
        body.insert(QStringLiteral("business_name"), QStringLiteral("Rao Fabrication"));
        body.insert(QStringLiteral("owner_name"), QStringLiteral("Asha Rao"));
    }
    return body;
}

// Body for /api/auth/otp/verify. The purpose must be the one the code was requested for, or the
// code is refused (codeOnlyForItsPurpose).
QJsonObject verifyBody(const QString &email, const QString &code, const QString &purpose)
{
    return {{QStringLiteral("email"), email}, {QStringLiteral("code"), code}, {QStringLiteral("purpose"), purpose}};
}

// Returns a six-digit code that cannot equal the real one. It gives "000000" unless the real code
// is "000000", in which case it gives "111111". Example: real "482913" gives "000000"; real
// "000000" gives "111111".
QString wrongCode(const QString &code)
{
    return code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
}

} // namespace

// init runs before each test function and each data row, and cleanup runs after, so every case
// starts from a new TestServer. Accounts, mail counts, the moved clock and rate-limit counters
// from one case therefore never reach the next.
class TestServerAuth : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init can replace the whole server before each case. s() dereferences it
    // and is valid only between init and cleanup.
    std::unique_ptr<TestServer> m_server;
    TestServer &s() { return *m_server; }

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->start());
    }
    void cleanup() { m_server.reset(); }

    // Walks the whole sign-up path: request a code, read it back with latestCode, verify it for
    // the token pair and user, then read /api/auth/me with the access token. A spent code is
    // reported as CODE_EXPIRED rather than INVALID_CODE.
    void signUpThenLogIn()
    {
        const QString email = QStringLiteral("asha@example.in");
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup"))).status, 200);
        const QString code = s().latestCode(email);
        // wrongCode depends on codes being six characters long.
        QCOMPARE(code.size(), 6);

        const Reply verified = s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, code, QStringLiteral("signup")));
        QCOMPARE(verified.status, 200);
        const QJsonObject json = verified.json();
        QVERIFY(!json.value(QStringLiteral("access_token")).toString().isEmpty());
        QVERIFY(!json.value(QStringLiteral("refresh_token")).toString().isEmpty());
        const QJsonObject user = json.value(QStringLiteral("user")).toObject();
        // Each of id, business_id and email must be a JSON string; the key name doubles as the
        // failure message.
        for (const char *key : {"id", "business_id", "email"})
            QVERIFY2(user.value(QLatin1String(key)).isString(), key);

        // The business was made from the sign-up names, with the document defaults.
        const Reply me = s().get(QStringLiteral("/api/auth/me"), json.value(QStringLiteral("access_token")).toString());
        QCOMPARE(me.status, 200);
        const QJsonObject business = me.json().value(QStringLiteral("business")).toObject();
        QCOMPARE(business.value(QStringLiteral("name")).toString(), QStringLiteral("Rao Fabrication"));
        QCOMPARE(business.value(QStringLiteral("owner_name")).toString(), QStringLiteral("Asha Rao"));
        QCOMPARE(business.value(QStringLiteral("email")).toString(), email);
        // The request sent no currency, tax label or prefixes, so these values come from the
        // server's defaults for a new business.
        QCOMPARE(business.value(QStringLiteral("currency")).toString(), QStringLiteral("INR"));
        QCOMPARE(business.value(QStringLiteral("tax_label")).toString(), QStringLiteral("GST"));
        QCOMPARE(business.value(QStringLiteral("invoice_prefix")).toString(), QStringLiteral("INV-"));
        QCOMPARE(business.value(QStringLiteral("quote_prefix")).toString(), QStringLiteral("QT-"));
        // isNull is false for a missing key, so phone and logo_url must be present and null, not
        // absent.
        QVERIFY(business.value(QStringLiteral("phone")).isNull());
        QVERIFY(business.value(QStringLiteral("logo_url")).isNull());
        // /me must give the same user object, field for field, as the verify answer.
        QCOMPARE(me.json().value(QStringLiteral("user")).toObject(), user);

        // A code is used once; a later log-in needs a fresh one. Address case does not matter.
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, code, QStringLiteral("signup"))).errorCode(),
                 QStringLiteral("CODE_EXPIRED"));
        // logIn makes its own request/verify round trip. The matching userId shows no second
        // account was made for the differently cased address.
        const Account again = s().logIn(QStringLiteral("Asha@Example.IN"));
        QCOMPARE(again.userId, user.value(QStringLiteral("id")).toString());
    }

    // A login code needs an existing account (404 ACCOUNT_NOT_FOUND). A signup code needs an
    // unused address (409 ACCOUNT_EXISTS).
    void accountChecks()
    {
        const Reply unknown = s().post(QStringLiteral("/api/auth/otp/request"),
                                       codeRequest(QStringLiteral("nobody@example.in"), QStringLiteral("login")));
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));
        // No mail reached the unknown address, so the refusal comes before any code is sent.
        QCOMPARE(s().mailCount(QStringLiteral("nobody@example.in")), 0);

        // The helper completes a sign-up, so the following signup request collides with it.
        s().signUp(QStringLiteral("taken@example.in"));
        const Reply taken = s().post(QStringLiteral("/api/auth/otp/request"),
                                     codeRequest(QStringLiteral("taken@example.in"), QStringLiteral("signup")));
        QCOMPARE(taken.status, 409);
        QCOMPARE(taken.errorCode(), QStringLiteral("ACCOUNT_EXISTS"));
    }

    // Bodies are raw bytes rather than QJsonObject, so wrongly typed values such as a numeric
    // email reach the server exactly as written. field names the key that must appear in the
    // error's fields.
    void codeRequestValidation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("no email") << QByteArray(R"({"purpose":"login"})") << "email";
        QTest::newRow("not an address") << QByteArray(R"({"email":"asha@","purpose":"login"})") << "email";
        QTest::newRow("email is a number") << QByteArray(R"({"email":42,"purpose":"login"})") << "email";
        QTest::newRow("unknown purpose") << QByteArray(R"({"email":"a@b.in","purpose":"reset"})") << "purpose";
        // A signup body without business or owner name is flagged under business_name.
        QTest::newRow("signup without names") << QByteArray(R"({"email":"a@b.in","purpose":"signup"})") << "business_name";
    }
    void codeRequestValidation()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        // request() sends the raw bytes without an access token.
        const Reply reply = s().request("POST", QStringLiteral("/api/auth/otp/request"), body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        QVERIFY2(reply.errorFields().contains(field), reply.body.constData());
        // The top-level message must repeat the message of the first field listed in the error.
        QCOMPARE(reply.errorMessage(), reply.errorFields().begin()->toString());
    }

    // Five wrong guesses spend the code for good.
    void wrongCodesUseUpTheCode()
    {
        const QString email = QStringLiteral("guess@example.in");
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        const QString code = s().latestCode(email);
        // Guesses one to four are each answered 400 INVALID_CODE.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            const Reply reply = s().post(QStringLiteral("/api/auth/otp/verify"),
                                         verifyBody(email, wrongCode(code), QStringLiteral("signup")));
            QCOMPARE(reply.status, 400);
            QCOMPARE(reply.errorCode(), QStringLiteral("INVALID_CODE"));
        }
        // The fifth wrong guess switches the answer to TOO_MANY_ATTEMPTS.
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, wrongCode(code), QStringLiteral("signup")))
                     .errorCode(),
                 QStringLiteral("TOO_MANY_ATTEMPTS"));
        // Even the right code no longer works after five wrong ones.
        const Reply late = s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, code, QStringLiteral("signup")));
        // isUndefined checks that access_token is absent altogether, not merely empty.
        QCOMPARE(late.status, 400);
        QVERIFY(late.json().value(QStringLiteral("access_token")).isUndefined());
    }

    // Moving the clock exactly 600 seconds is already too late, so a code is accepted only while
    // it is younger than 600 seconds.
    void codeExpiresAfterTenMinutes()
    {
        const QString email = QStringLiteral("slow@example.in");
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        const QString code = s().latestCode(email);
        s().advance(10 * 60);
        const Reply reply = s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, code, QStringLiteral("signup")));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.errorCode(), QStringLiteral("CODE_EXPIRED"));
    }

    // A code requested for signup and presented as a login code is refused with 400.
    void codeOnlyForItsPurpose()
    {
        const QString email = QStringLiteral("mixed@example.in");
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        const Reply reply = s().post(QStringLiteral("/api/auth/otp/verify"),
                                     verifyBody(email, s().latestCode(email), QStringLiteral("login")));
        QCOMPARE(reply.status, 400);
    }

    // A second request issues a new code, and the new one still verifies.
    void newCodeReplacesTheOldOne()
    {
        const QString email = QStringLiteral("twice@example.in");
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        const QString first = s().latestCode(email);
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        const QString second = s().latestCode(email);
        // Codes are random, so two requests can produce the same six digits. The old code is tried
        // only when it differs, because trying it when equal would spend the new one as well.
        if (first != second)
            QCOMPARE(s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, first, QStringLiteral("signup"))).status, 400);
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/verify"), verifyBody(email, second, QStringLiteral("signup"))).status, 200);
    }

    // One address may request five codes; the sixth is answered 429.
    void codeRequestsAreRateLimited()
    {
        const QString email = QStringLiteral("busy@example.in");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup"))).status, 200);
        const Reply limited = s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup")));
        QCOMPARE(limited.status, 429);
        QCOMPARE(limited.errorCode(), QStringLiteral("TOO_MANY_REQUESTS"));
        // The refused sixth request sent no mail, so the count stays at five.
        QCOMPARE(s().mailCount(email), 5);
        // Another address is not affected, and the window slides.
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(QStringLiteral("calm@example.in"), QStringLiteral("signup"))).status, 200);
        // All five requests were made at the same clock reading. After 3601 seconds every one is
        // over an hour old, so a new request from the busy address is accepted again.
        s().advance(3601);
        QCOMPARE(s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(email, QStringLiteral("signup"))).status, 200);
    }

    // Access token, refresh token and one-time code must never sit on disk in a form that can be
    // read straight back.
    void secretsAreStoredOnlyAsDigests()
    {
        const Account account = s().signUp(QStringLiteral("vault@example.in"));
        s().post(QStringLiteral("/api/auth/otp/request"), codeRequest(account.email, QStringLiteral("login")));
        const QString code = s().latestCode(account.email);

        // Nothing on disk holds a token in clear.
        const QByteArray stored = s().storedBytes();
        // A non-empty dump is checked first; otherwise the contains checks below would pass on
        // nothing.
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(account.accessToken.toLatin1()));
        QVERIFY(!stored.contains(account.refreshToken.toLatin1()));

        // The code is kept salted: neither in clear nor as its bare digest.
        const auto row = s().db().selectOne(QStringLiteral("SELECT code_hash, salt FROM otp_codes WHERE email = ? "
                                                           "AND spent = 0"), {account.email});
        // The row for the live (unspent) code of this address must exist before its hash can be
        // compared.
        QVERIFY(row.has_value());
        // bare is the hex SHA-256 of the code alone. code_hash must differ from both the clear
        // code and this digest, so the stored hash is not a plain unsalted digest of the code.
        const QString bare = QString::fromLatin1(QCryptographicHash::hash(code.toLatin1(), QCryptographicHash::Sha256).toHex());
        QVERIFY(row->text(QStringLiteral("code_hash")) != code);
        QVERIFY(row->text(QStringLiteral("code_hash")) != bare);
    }

    // An access token lives 15 minutes. It is accepted at 899 seconds and refused at 900.
    void accessTokenExpires()
    {
        const Account account = s().signUp(QStringLiteral("clock@example.in"));
        QCOMPARE(s().get(QStringLiteral("/api/clients"), account.accessToken).status, 200);
        // 899 seconds after sign-up the token is still accepted.
        s().advance(15 * 60 - 1);
        QCOMPARE(s().get(QStringLiteral("/api/clients"), account.accessToken).status, 200);
        // One more second makes 900, the first moment it is refused.
        s().advance(1);
        const Reply expired = s().get(QStringLiteral("/api/clients"), account.accessToken);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.errorCode(), QStringLiteral("UNAUTHORIZED"));
        // A 401 still carries a non-empty error message.
        QVERIFY(!expired.errorMessage().isEmpty());

        // The refresh token outlives the access token, and the access token it returns works at
        // once.
        const Reply refreshed = s().post(QStringLiteral("/api/auth/refresh"),
                                         {{QStringLiteral("refresh_token"), account.refreshToken}});
        QCOMPARE(refreshed.status, 200);
        QCOMPARE(s().get(QStringLiteral("/api/clients"), refreshed.json().value(QStringLiteral("access_token")).toString()).status, 200);
    }

    // Each refresh spends the refresh token it was given. Presenting a spent one again ends the
    // whole session it came from.
    void refreshRotatesAndReuseEndsTheSession()
    {
        const Account account = s().signUp(QStringLiteral("rotate@example.in"));
        const Reply first = s().post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), account.refreshToken}});
        QCOMPARE(first.status, 200);
        const QString access2 = first.json().value(QStringLiteral("access_token")).toString();
        const QString refresh2 = first.json().value(QStringLiteral("refresh_token")).toString();
        // Each refresh hands out a different refresh token.
        QVERIFY(refresh2 != account.refreshToken);
        QCOMPARE(s().get(QStringLiteral("/api/clients"), account.accessToken).status, 401); // replaced
        // Only the newest access token of the session is accepted, even though the first is well
        // under 15 minutes old.
        QCOMPARE(s().get(QStringLiteral("/api/clients"), access2).status, 200);

        // The old refresh token comes back: somebody kept a copy, so the session ends.
        const Reply reused = s().post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), account.refreshToken}});
        // The reused token is refused with UNAUTHORIZED.
        QCOMPARE(reused.status, 401);
        QCOMPARE(reused.errorCode(), QStringLiteral("UNAUTHORIZED"));
        // The reuse also revokes what the session issued after it: the newer access token and the
        // newer refresh token both stop working.
        QCOMPARE(s().get(QStringLiteral("/api/clients"), access2).status, 401);
        QCOMPARE(s().post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), refresh2}}).status, 401);

        // Another session of the same user is not touched.
        const Account other = s().logIn(account.email);
        // logIn opens a separate session whose tokens keep working.
        QCOMPARE(s().get(QStringLiteral("/api/clients"), other.accessToken).status, 200);
    }

    // At exactly 30 × 86400 = 2,592,000 seconds the refresh token is refused, so it is only good
    // while younger than 30 days.
    void refreshTokenExpiresAfterThirtyDays()
    {
        const Account account = s().signUp(QStringLiteral("month@example.in"));
        s().advance(30 * 86400);
        QCOMPARE(s().post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), account.refreshToken}}).status, 401);
    }

    // Logout takes the refresh token and answers 204 with no body. Both tokens of that session
    // stop working.
    void logoutRevokes()
    {
        const Account account = s().signUp(QStringLiteral("bye@example.in"));
        QCOMPARE(s().post(QStringLiteral("/api/auth/logout"), {{QStringLiteral("refresh_token"), account.refreshToken}}).status, 204);
        // The access token is cut off too, well before its 15 minutes are up.
        QCOMPARE(s().get(QStringLiteral("/api/clients"), account.accessToken).status, 401);
        QCOMPARE(s().post(QStringLiteral("/api/auth/refresh"), {{QStringLiteral("refresh_token"), account.refreshToken}}).status, 401);
        // Logging out twice, or with a made-up token, is not an error.
        QCOMPARE(s().post(QStringLiteral("/api/auth/logout"), {{QStringLiteral("refresh_token"), account.refreshToken}}).status, 204);
        // An unknown token also gets 204, so logout never reveals whether a token existed.
        QCOMPARE(s().post(QStringLiteral("/api/auth/logout"), {{QStringLiteral("refresh_token"), QStringLiteral("made-up")}}).status, 204);
    }

    // An empty header value means no Authorization header is set at all (see the isEmpty check in
    // badAuthorization).
    void badAuthorization_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("scheme only") << QByteArray("Bearer ");
        QTest::newRow("basic") << QByteArray("Basic YTpi");
        // A well-formed Bearer header whose token the server never issued.
        QTest::newRow("unknown token") << QByteArray("Bearer 8d2f0c6e1b");
    }
    // Uses a bare QNetworkAccessManager instead of the kit's helpers so the exact header bytes,
    // including none, are under the test's control.
    void badAuthorization()
    {
        QFETCH(QByteArray, header);
        QNetworkAccessManager network;
        QNetworkRequest request(s().url(QStringLiteral("/api/dashboard/stats")));
        if (!header.isEmpty())
            request.setRawHeader("Authorization", header);
        QNetworkReply *reply = network.get(request);
        // QTRY_VERIFY runs the event loop until the reply finishes or its timeout passes.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        // The error code sits under error.code in the JSON body.
        const QJsonObject error = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("error")).toObject();
        QCOMPARE(error.value(QStringLiteral("code")).toString(), QStringLiteral("UNAUTHORIZED"));
        // Frees the reply object once control returns to the event loop.
        reply->deleteLater();
    }

    // forgot-password gives the same status and byte-identical body for known and unknown
    // addresses, so the answer reveals nothing. Only the known address receives a mail.
    void forgotPasswordNeverTells()
    {
        s().signUp(QStringLiteral("known@example.in"));
        // Sign-up already sent mail to this address, so the count is taken first and the check
        // looks for exactly one more.
        const int mailsBefore = s().mailCount(QStringLiteral("known@example.in"));
        const Reply known = s().post(QStringLiteral("/api/auth/forgot-password"), {{QStringLiteral("email"), QStringLiteral("known@example.in")}});
        const Reply unknown = s().post(QStringLiteral("/api/auth/forgot-password"), {{QStringLiteral("email"), QStringLiteral("ghost@example.in")}});
        QCOMPARE(known.status, 200);
        QCOMPARE(unknown.status, known.status);
        QCOMPARE(unknown.body, known.body);
        QCOMPARE(s().mailCount(QStringLiteral("known@example.in")), mailsBefore + 1);
        QCOMPARE(s().mailCount(QStringLiteral("ghost@example.in")), 0);
    }

    // Values are QJsonValue so one row can be Undefined, which means the email key is left out
    // entirely.
    void forgotPasswordRefusesWhatIsNoAddress_data()
    {
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<QString>("message");
        const QString required = QStringLiteral("Email is required.");
        const QString invalid = QStringLiteral("Enter a valid email address.");
        QTest::newRow("empty") << QJsonValue(QString()) << required;
        // A value of blanks only counts as missing, so it gets the "required" message, not the
        // "invalid" one.
        QTest::newRow("blanks only") << QJsonValue(QStringLiteral("   ")) << required;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << required;
        QTest::newRow("no at-sign") << QJsonValue(QStringLiteral("asha.example.in")) << invalid;
        QTest::newRow("no dot after the at-sign") << QJsonValue(QStringLiteral("asha@example")) << invalid;
        // A blank inside the address makes it invalid even though it has an at-sign and a dot.
        QTest::newRow("blank inside") << QJsonValue(QStringLiteral("asha rao@example.in")) << invalid;
    }
    void forgotPasswordRefusesWhatIsNoAddress()
    {
        QFETCH(QJsonValue, email);
        QFETCH(QString, message);
        QJsonObject body;
        // An Undefined row leaves the key out rather than sending null.
        if (!email.isUndefined())
            body.insert(QStringLiteral("email"), email);
        const Reply reply = s().post(QStringLiteral("/api/auth/forgot-password"), body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.errorCode(), QStringLiteral("VALIDATION_ERROR"));
        // The same message appears both at the top level and under fields.email.
        QCOMPARE(reply.errorMessage(), message);
        const QJsonObject fields = reply.json().value(QStringLiteral("error")).toObject().value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("email")).toString(), message);
    }
};

// Runs on a console application; the event loop it starts is what QTRY_VERIFY and the network
// replies depend on.
QTEST_GUILESS_MAIN(TestServerAuth)
#include "tst_server_auth.moc"

// The session controller through the app's own providers against a scripted server.

#include "core/network/api_client.h"
#include "core/network/guarded.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "features/auth/presentation/auth_controller.h"
#include "support/test_data.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/service_harness.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using testsupport::Reply;
using testsupport::ServiceHarness;

// Registering AuthStatus as a metatype lets it serve as a QTest data column, which restore_data
// adds and restore reads with QFETCH.
Q_DECLARE_METATYPE(AuthStatus)

namespace {

// Shared by every test; after a successful restore or sign-in the tests expect this record's id to
// come back as "u1".
const QJsonObject user = testsupport::record(QStringLiteral("user"));
// Without currency, tax label and prefixes: the record's defaults fill them in.
const QJsonObject business = testsupport::record(QStringLiteral("business"));

// A 200 answer for /auth/me carrying both the user and the business; the "unreadable answer" row
// sends only the user and expects the session to stay signed out.
Reply meAnswer()
{
    return Reply::json(200, QJsonObject{{"user", user}, {"business", business}});
}

// Fetching the notifier from the harness container starts the controller, so each test first waits
// for the status to settle before acting on it.
std::shared_ptr<AuthController> controller(ServiceHarness &h)
{
    return h.container.notifier(authControllerProvider);
}

} // namespace

class TestAuthController : public QObject {
    Q_OBJECT

private slots:
    void restore_data();
    void restore();
    void verifyOtpStoresTokensAndSignsIn();
    void verifyOtpFailureKeepsState();
    void requestOtpBody_data();
    void requestOtpBody();
    void requestOtpFailureReachesCaller();
    void logoutTellsServiceAndForgetsTokens();
    void logoutWithoutRefreshTokenSendsNothing();
    void logoutWithServiceDown();
    void deleteAccount();
    void lostSessionSignsOutWhileSignedIn();
    void lostSessionWhileSignedOutChangesNothing();
    void updateBusinessNotifiesWatchers();
};

// Each row gives whether a token is stored, the /auth/me reply, and the expected status, request
// count and token survival. For example, "no token" expects zero requests, while "500" signs out
// but still keeps the stored token.
void TestAuthController::restore_data()
{
    QTest::addColumn<bool>("token");
    QTest::addColumn<Reply>("me");
    QTest::addColumn<AuthStatus>("status");
    QTest::addColumn<int>("meRequests");
    QTest::addColumn<bool>("tokenKept");

    QTest::newRow("no token") << false << meAnswer() << AuthStatus::unauthenticated << 0 << false;
    QTest::newRow("valid token") << true << meAnswer() << AuthStatus::authenticated << 1 << true;
    QTest::newRow("500") << true << Reply::error(500, "Database down") << AuthStatus::unauthenticated << 1 << true;
    QTest::newRow("unreadable answer") << true << Reply::json(200, QJsonObject{{"user", user}}) << AuthStatus::unauthenticated
                                       << 1 << true;
}

// Restores the session from whatever the token store holds at start-up and checks what the
// controller makes of each reply.
void TestAuthController::restore()
{
    QFETCH(bool, token);
    QFETCH(Reply, me);
    QFETCH(AuthStatus, status);
    QFETCH(int, meRequests);
    QFETCH(bool, tokenKept);
    // A fresh harness per row keeps tokens and recorded requests from leaking between rows.
    ServiceHarness h;
    if (token)
        h.tokens->insert("access_token", "access-1");
    h.server.on("GET", "/auth/me", me);

    auto c = controller(h);
    // Restoring is asynchronous, so this polls until the status leaves checking before comparing
    // it.
    QTRY_VERIFY(c->state().status != AuthStatus::checking);
    QCOMPARE(c->state().status, status);
    QCOMPARE(h.server.requests("GET", "/auth/me").size(), meRequests);
    QCOMPARE(h.tokens->contains("access_token"), tokenKept);
    // On success the business has currency "INR" and invoice prefix "INV-" even though the record
    // omits them, and the /auth/me call carried the stored token as a Bearer header.
    if (status == AuthStatus::authenticated) {
        QCOMPARE(c->state().user->id, QString("u1"));
        QCOMPARE(c->state().business->name, QString("Rao Interiors"));
        QCOMPARE(c->state().business->currency, QString("INR"));
        QCOMPARE(c->state().business->invoicePrefix, QString("INV-"));
        QCOMPARE(h.server.requests("GET", "/auth/me").at(0).header("Authorization").value_or(""), QByteArray("Bearer access-1"));
    } else {
        QVERIFY(!c->state().user && !c->state().business);
    }
}

// The /auth/me request must carry the new "access-9" token, which shows the tokens from the verify
// reply are stored before the profile is fetched.
void TestAuthController::verifyOtpStoresTokensAndSignsIn()
{
    ServiceHarness h;
    h.server.on("POST", "/auth/otp/verify",
                Reply::json(200, QJsonObject{{"access_token", "access-9"}, {"refresh_token", "refresh-9"}, {"user", user}}));
    h.server.on("GET", "/auth/me", meAnswer());
    auto c = controller(h);
    // No token is stored, so restoring ends in unauthenticated without calling /auth/me.
    QTRY_COMPARE(c->state().status, AuthStatus::unauthenticated);

    testsupport::await(c->verifyOtp({.code = "123456", .email = "anil@rao.in", .purpose = "signup"}));
    QCOMPARE(c->state().status, AuthStatus::authenticated);
    QCOMPARE(h.tokens->value("access_token"), QString("access-9"));
    QCOMPARE(h.tokens->value("refresh_token"), QString("refresh-9"));
    QCOMPARE(h.server.requests("POST", "/auth/otp/verify").at(0).json(),
             QJsonValue(QJsonObject{{"email", "anil@rao.in"}, {"code", "123456"}, {"purpose", "signup"}}));
    QCOMPARE(h.server.requests("GET", "/auth/me").at(0).header("Authorization").value_or(""), QByteArray("Bearer access-9"));
}

// A 400 from verify reaches the caller as an exception carrying the server's message. The
// controller stays signed out and writes no tokens.
void TestAuthController::verifyOtpFailureKeepsState()
{
    ServiceHarness h;
    h.server.on("POST", "/auth/otp/verify", Reply::error(400, "The code is not valid", "INVALID_CODE"));
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::unauthenticated);
    const auto e = testsupport::appExceptionOf(c->verifyOtp({.code = "000000", .email = "a@b.in", .purpose = "login"}));
    QVERIFY(e);
    QCOMPARE(e->message, QString("The code is not valid"));
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QVERIFY(h.tokens->isEmpty());
}

// The login row expects exactly two keys; the signup row adds business_name and owner_name.
void TestAuthController::requestOtpBody_data()
{
    QTest::addColumn<QString>("purpose");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("login omits the names") << "login" << QJsonObject{{"email", "anil@rao.in"}, {"purpose", "login"}};
    QTest::newRow("signup sends them")
        << "signup"
        << QJsonObject{{"email", "anil@rao.in"}, {"purpose", "signup"}, {"business_name", "Rao Interiors"}, {"owner_name", "Anil Rao"}};
}

void TestAuthController::requestOtpBody()
{
    QFETCH(QString, purpose);
    QFETCH(QJsonObject, expected);
    ServiceHarness h;
    h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{{"sent", true}}));
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::unauthenticated);

    // The names are set only for signup, so the login body must not carry them at all.
    OtpRequest request{.email = "anil@rao.in", .purpose = purpose};
    if (purpose == "signup") {
        request.businessName = "Rao Interiors";
        request.ownerName = "Anil Rao";
    }
    testsupport::await(c->requestOtp(request));
    // Compared as whole objects: a name sent as null would show up as an extra key.
    QCOMPARE(h.server.requests("POST", "/auth/otp/request").at(0).json().toObject(), expected);
    // Asking for a code does not change the session status.
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
}

// The server's error code, not just its message, is passed on to the caller of requestOtp.
void TestAuthController::requestOtpFailureReachesCaller()
{
    ServiceHarness h;
    h.server.on("POST", "/auth/otp/request", Reply::error(404, "No account with this email", "ACCOUNT_NOT_FOUND"));
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::unauthenticated);
    const auto e = testsupport::appExceptionOf(c->requestOtp({.email = "x@y.in", .purpose = "login"}));
    QVERIFY(e);
    QCOMPARE(e->code.value_or(""), QString("ACCOUNT_NOT_FOUND"));
}

// Logout sends the stored refresh token in the body, then signs out, clears the business and
// empties the token store.
void TestAuthController::logoutTellsServiceAndForgetsTokens()
{
    ServiceHarness h;
    h.signIn("access-1", "refresh-1");
    h.server.on("GET", "/auth/me", meAnswer());
    h.server.on("POST", "/auth/logout", Reply::json(200, QJsonObject{}));
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);

    testsupport::await(c->logout());
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QVERIFY(!c->state().business);
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.server.requests("POST", "/auth/logout").at(0).json(), QJsonValue(QJsonObject{{"refresh_token", "refresh-1"}}));
}

// With only an access token stored, logout makes no request but still signs out and clears the
// store.
void TestAuthController::logoutWithoutRefreshTokenSendsNothing()
{
    ServiceHarness h;
    h.tokens->insert("access_token", "access-1");
    h.server.on("GET", "/auth/me", meAnswer());
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);
    // Counted after restoring, so the /auth/me call made during restore is not mistaken for a
    // logout request.
    const int before = h.server.requests().size();

    testsupport::await(c->logout());
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QCOMPARE(h.server.requests().size(), before);
    QVERIFY(h.tokens->isEmpty());
}

// Even when the server refuses connections, logout completes and signs out locally with the tokens
// cleared.
void TestAuthController::logoutWithServiceDown()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/auth/me", meAnswer());
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);

    h.server.refuseConnections();
    testsupport::await(c->logout());
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QVERIFY(h.tokens->isEmpty());
}

// The two replies for DELETE /business are used in order. The first call gets the 500 and must
// leave the session and both tokens alone. The second gets 200 and signs out with the store
// emptied.
void TestAuthController::deleteAccount()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/auth/me", meAnswer());
    h.server.on("DELETE", "/business", QList<Reply>{Reply::error(500, "Could not delete"), Reply::json(200, QJsonObject{})});
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);

    const auto e = testsupport::appExceptionOf(c->deleteAccount());
    QVERIFY(e);
    QCOMPARE(e->message, QString("Could not delete"));
    QCOMPARE(c->state().status, AuthStatus::authenticated);
    QVERIFY(h.tokens->contains(SecureStorage::accessTokenKey) && h.tokens->contains(SecureStorage::refreshTokenKey));

    testsupport::await(c->deleteAccount());
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QVERIFY(h.tokens->isEmpty());
}

// A 401 on /clients leads to a POST /auth/refresh, which is also refused. The controller then
// signs out and emits sessionExpired once with the message. The caller still receives the original
// "Token expired" error.
void TestAuthController::lostSessionSignsOutWhileSignedIn()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/auth/me", meAnswer());
    h.server.on("GET", "/clients", Reply::error(401, "Token expired"));
    h.server.on("POST", "/auth/refresh", Reply::error(401, "Refresh token revoked"));
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);
    // The spy is attached only after authentication, so only emissions from the lost session are
    // counted.
    QSignalSpy expired(c.get(), &AuthController::sessionExpired);

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/clients")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Token expired")); // the screen's own failure still shows
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QVERIFY(!c->state().user);
    QCOMPARE(expired.size(), 1);
    QCOMPARE(expired.at(0).at(0).toString(), QString("Your session has expired. Please log in again."));
}

// A 401 while already signed out still bumps sessionExpiredProvider to 1, but the controller
// neither changes state nor emits sessionExpired.
void TestAuthController::lostSessionWhileSignedOutChangesNothing()
{
    ServiceHarness h;
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::unauthenticated);
    QSignalSpy expired(c.get(), &AuthController::sessionExpired);
    // Inserted after restoring has settled, so the controller stays unauthenticated while requests
    // still carry a token.
    h.tokens->insert("access_token", "stale"); // left from an earlier run
    h.server.on("POST", "/auth/otp/verify", Reply::error(401, "Wrong code"));

    const auto e = testsupport::appExceptionOf(c->verifyOtp({.code = "111111", .email = "a@b.in", .purpose = "login"}));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Wrong code"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
    QCOMPARE(c->state().status, AuthStatus::unauthenticated);
    QCOMPARE(expired.size(), 0);
}

// updateBusiness pushes the new business through the container. The listener registered afterwards
// sees exactly one state, and the user is left unchanged.
void TestAuthController::updateBusinessNotifiesWatchers()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/auth/me", meAnswer());
    auto c = controller(h);
    QTRY_COMPARE(c->state().status, AuthStatus::authenticated);
    QStringList seen;
    auto sub = h.container.listen(authControllerProvider, [&seen](const AuthState &s) { seen << s.business->name; });

    // copyWith changes only the name and keeps the rest of the current business.
    c->updateBusiness(c->state().business->copyWith({.name = "Rao & Daughters"}));
    QCOMPARE(seen, QStringList({"Rao & Daughters"}));
    QCOMPARE(h.container.read(authControllerProvider).business->name, QString("Rao & Daughters"));
    QCOMPARE(c->state().user->id, QString("u1"));
}

// No widgets are used, so the test runs without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAuthController)
#include "tst_auth_controller.moc"

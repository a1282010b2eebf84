// The bearer token and the single-flight refresh, through the app's own client wiring against a
// scripted server.

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/guarded.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/service_harness.h"

#include <QJsonObject>
#include <QTest>

using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {

const QString accessKey = "access_token";
const QString refreshKey = "refresh_token";

// Answers 200 to the new token and 401 (with `message`) to anything else.
testsupport::ScriptedServer::Handler acceptsOnly(const QByteArray &token, const QString &message)
{
    return [token, message](const RecordedRequest &r) {
        if (r.header("Authorization") == "Bearer " + token)
            return Reply::json(200, QJsonObject{{"path", r.path}});
        return Reply::error(401, message, "UNAUTHORIZED");
    };
}

Reply newPair(int delayMs = 0)
{
    return Reply::json(200, QJsonObject{{"access_token", "access-2"}, {"refresh_token", "refresh-2"}}).after(delayMs);
}

// Runs a request to its end in the background; `out` receives the response or the failure.
struct Outcome {
    bool done = false;
    std::optional<ApiResponse> response;
    std::exception_ptr failure;
};
QCoro::Task<> run(QCoro::Task<ApiResponse> request, Outcome &out)
{
    try {
        out.response = co_await guarded(std::move(request));
    } catch (...) {
        out.failure = std::current_exception();
    }
    out.done = true;
}

} // namespace

class TestAuthInterceptor : public QObject {
    Q_OBJECT

private slots:
    void storedTokenIsSentAsBearer();
    void authFreePathsCarryNoToken();
    void otpVerifyCarriesOldTokenAndLosesSessionOn401();
    void concurrent401sShareOneRefresh();
    void refreshAnswerWithoutRefreshTokenFails();
    void failedRepeatOfFirstRequest_data();
    void failedRepeatOfFirstRequest();
    void failedRepeatOfWaitingRequest();
    void otherStatusesNeverRefresh_data();
    void otherStatusesNeverRefresh();
    void authFree401IsPassedOn();
};

void TestAuthInterceptor::storedTokenIsSentAsBearer()
{
    ServiceHarness h;
    h.signIn("tok-123");
    h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{}));
    testsupport::await(guarded(h.client()->get("/auth/me")));
    QCOMPARE(h.server.requests("GET", "/auth/me").at(0).header("Authorization").value_or(""), QByteArray("Bearer tok-123"));
}

void TestAuthInterceptor::authFreePathsCarryNoToken()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("POST", "/auth/forgot-password", Reply::json(200, QJsonObject{}));
    h.server.on("POST", "/auth/otp/request", Reply::json(200, QJsonObject{}));
    auto client = h.client();
    testsupport::await(guarded(client->post("/auth/forgot-password", QJsonObject{{"email", "a@b.in"}})));
    testsupport::await(guarded(client->post("/auth/otp/request", QJsonObject{{"email", "a@b.in"}})));
    QVERIFY(!h.server.requests("POST", "/auth/forgot-password").at(0).hasHeader("Authorization"));
    // The one-time-code paths are not auth-free.
    QVERIFY(h.server.requests("POST", "/auth/otp/request").at(0).hasHeader("Authorization"));
}

void TestAuthInterceptor::otpVerifyCarriesOldTokenAndLosesSessionOn401()
{
    ServiceHarness h;
    h.tokens->insert(accessKey, "stale");
    h.server.on("POST", "/auth/otp/verify", Reply::error(401, "Invalid or expired code", "INVALID_CODE"));

    const auto e = testsupport::appExceptionOf(guarded(h.client()->post("/auth/otp/verify", QJsonObject{{"code", "123456"}})));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Invalid or expired code"));
    QCOMPARE(h.server.requests("POST", "/auth/otp/verify").at(0).header("Authorization").value_or(""), QByteArray("Bearer stale"));
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 0);
}

void TestAuthInterceptor::concurrent401sShareOneRefresh()
{
    ServiceHarness h;
    h.signIn("access-1", "refresh-1");
    for (const QString path : {"/a", "/b", "/c"})
        h.server.on("GET", path, acceptsOnly("access-2", "expired"));
    h.server.on("POST", "/auth/refresh", newPair(200)); // slow enough for all three 401s to arrive
    auto client = h.client();

    Outcome a, b, c;
    auto ta = run(client->get("/a"), a);
    auto tb = run(client->get("/b"), b);
    auto tc = run(client->get("/c"), c);
    QTRY_VERIFY(a.done && b.done && c.done);

    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").at(0).json().toObject().value("refresh_token").toString(), QString("refresh-1"));
    QVERIFY(!h.server.requests("POST", "/auth/refresh").at(0).hasHeader("Authorization"));
    for (const QString path : {"/a", "/b", "/c"}) {
        const auto sent = h.server.requests("GET", path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("Authorization").value_or(""), QByteArray("Bearer access-1"));
        QCOMPARE(sent[1].header("Authorization").value_or(""), QByteArray("Bearer access-2"));
    }
    for (Outcome *o : {&a, &b, &c}) {
        QVERIFY(!o->failure);
        QVERIFY(o->response);
        QCOMPARE(o->response->statusCode, 200);
    }
    QCOMPARE(h.tokens->value(accessKey), QString("access-2"));
    QCOMPARE(h.tokens->value(refreshKey), QString("refresh-2"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

void TestAuthInterceptor::refreshAnswerWithoutRefreshTokenFails()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/clients", Reply::error(401, "Token expired", "TOKEN_EXPIRED"));
    h.server.on("POST", "/auth/refresh", Reply::json(200, QJsonObject{{"access_token", "access-2"}}));
    auto client = h.client();

    const auto e = testsupport::appExceptionOf(guarded(client->get("/clients")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Token expired"));
    QCOMPARE(e->code.value_or(""), QString("TOKEN_EXPIRED"));
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
    QCOMPARE(h.server.requests("GET", "/clients").size(), 1); // not repeated

    // The next request goes out bare.
    testsupport::failureOf(guarded(client->get("/clients")));
    QCOMPARE(h.server.requests("GET", "/clients").size(), 2);
    QVERIFY(!h.server.requests("GET", "/clients").at(1).hasHeader("Authorization"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 2); // lost again: no refresh token left
}

void TestAuthInterceptor::failedRepeatOfFirstRequest_data()
{
    QTest::addColumn<Reply>("repeatAnswer");
    QTest::newRow("401 again") << Reply::error(401, "Still expired");
    QTest::newRow("500") << Reply::error(500, "Database down");
}

void TestAuthInterceptor::failedRepeatOfFirstRequest()
{
    QFETCH(Reply, repeatAnswer);
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/first", QList<Reply>{Reply::error(401, "First expired", "TOKEN_EXPIRED"), repeatAnswer});
    h.server.on("POST", "/auth/refresh", newPair());

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/first")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("First expired"));
    QCOMPARE(h.server.requests("GET", "/first").size(), 2);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1); // never a second refresh
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
}

void TestAuthInterceptor::failedRepeatOfWaitingRequest()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/first", acceptsOnly("access-2", "First expired"));
    h.server.on("GET", "/second", QList<Reply>{Reply::error(401, "Second expired").after(50), Reply::error(403, "Forbidden")});
    h.server.on("POST", "/auth/refresh", newPair(300));
    auto client = h.client();

    Outcome first, second;
    auto t1 = run(client->get("/first"), first);
    QTRY_COMPARE(h.server.requests("POST", "/auth/refresh").size(), 1); // the first started the refresh
    auto t2 = run(client->get("/second"), second);
    QTRY_VERIFY(first.done && second.done);

    QVERIFY(first.response);
    QCOMPARE(errorMessage(second.failure), QString("Second expired"));
    QCOMPARE(h.server.requests("GET", "/second").size(), 2);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    QCOMPARE(h.tokens->value(accessKey), QString("access-2")); // the tokens stay
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

void TestAuthInterceptor::otherStatusesNeverRefresh_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("403") << 403;
    QTest::newRow("500") << 500;
}

void TestAuthInterceptor::otherStatusesNeverRefresh()
{
    QFETCH(int, status);
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/thing", Reply::error(status, "No"));
    h.server.on("POST", "/auth/refresh", newPair());
    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/thing")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("No"));
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 0);
    QCOMPARE(h.server.requests("GET", "/thing").size(), 1);
    QCOMPARE(h.tokens->size(), 2);
}

void TestAuthInterceptor::authFree401IsPassedOn()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("POST", "/auth/forgot-password", Reply::error(401, "Nope"));
    h.server.on("POST", "/auth/refresh", newPair());
    const auto e = testsupport::appExceptionOf(guarded(h.client()->post("/auth/forgot-password", QJsonObject{})));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Nope"));
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 0);
    QCOMPARE(h.tokens->size(), 2);
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

QTEST_GUILESS_MAIN(TestAuthInterceptor)
#include "tst_auth_interceptor.moc"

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
#include <QTimer>

using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ServiceHarness;

namespace {

// Keys under which the token store holds the pair; the tests read them back to see what was kept
// or forgotten.
const QString accessKey = "access_token";
const QString refreshKey = "refresh_token";

// Answers 200 to the new token and 401 (with `message`) to anything else.
testsupport::ScriptedServer::Handler acceptsOnly(const QByteArray &token, const QString &message)
{
    // header() yields an optional, which compares equal only when the header is present and
    // matches. A request without a token therefore gets the 401 as well.
    return [token, message](const RecordedRequest &r) {
        if (r.header("Authorization") == "Bearer " + token)
            return Reply::json(200, QJsonObject{{"path", r.path}});
        return Reply::error(401, message, "UNAUTHORIZED");
    };
}

// The refresh answer carrying the new pair. The delay keeps a refresh in flight while other
// requests arrive.
Reply newPair(int delayMs = 0)
{
    return Reply::json(200, QJsonObject{{"access_token", "access-2"}, {"refresh_token", "refresh-2"}}).after(delayMs);
}

// Runs a request to its end in the background; `out` receives the response or the failure.
struct Outcome {
    // done is set only after response or failure has been stored, so a test that polls done sees
    // the final state. Each test declares its Outcome before the task that writes to it, so the
    // Outcome outlives the task.
    bool done = false;
    std::optional<ApiResponse> response;
    std::exception_ptr failure;
};
// Takes the request task by value and finishes it inside a coroutine. The caller must keep the
// returned task alive until done is set.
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

// Each test signs in through the harness where needed and then checks headers, refresh calls, the
// stored tokens and the count in sessionExpiredProvider.
class TestAuthInterceptor : public QObject {
    Q_OBJECT

private slots:
    void storedTokenIsSentAsBearer();
    void authFreePathsCarryNoToken();
    void otpVerifyCarriesOldTokenAndLosesSessionOn401();
    void concurrent401sShareOneRefresh();
    void refreshAnswerWithoutRefreshTokenFails();
    void repeatRefusedEndsSession();
    void repeatFailsForItsOwnReasons_data();
    void repeatFailsForItsOwnReasons();
    void refreshRefused_data();
    void refreshRefused();
    void refreshUnreachable_data();
    void refreshUnreachable();
    void waitersShareUnreachableRefresh();
    void failedRepeatOfWaitingRequest();
    void otherStatusesNeverRefresh_data();
    void otherStatusesNeverRefresh();
    void authFree401IsPassedOn();
    void noTokenOverPlainHttpToAnotherHost();
};

void TestAuthInterceptor::storedTokenIsSentAsBearer()
{
    ServiceHarness h;
    // Stores "tok-123" as the access token, which must go out as "Bearer tok-123".
    h.signIn("tok-123");
    h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{}));
    testsupport::await(guarded(h.client()->get("/auth/me")));
    QCOMPARE(h.server.requests("GET", "/auth/me").at(0).header("Authorization").value_or(""), QByteArray("Bearer tok-123"));
}

// Signed in, one request goes to forgot-password, which must carry no token, and one to the code
// request, which must.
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

// Only a stale access token is stored. A 401 on the code check must surface with its own message,
// clear the store and count one lost session, with no refresh call.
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
    // The value counts lost sessions: 0 none, 1 one; a later test reaches 2.
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 0);
}

// Three GETs answered 401 for access-1. The single refresh is delayed 200 ms so that all three
// 401s arrive while it is pending, and each GET is then repeated once with access-2.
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
    // The refresh sends the old refresh token in its JSON body and carries no Authorization
    // header.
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
    // A successful refresh stores the new pair and counts no lost session.
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

// A refresh answer without a refresh_token counts as a failed refresh: the original 401 surfaces,
// the request is not repeated and both tokens are forgotten.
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
    // With the store empty the next request goes out bare, and its 401 counts a second lost
    // session.
    QCOMPARE(h.server.requests("GET", "/clients").size(), 2);
    QVERIFY(!h.server.requests("GET", "/clients").at(1).hasHeader("Authorization"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 2); // lost again: no refresh token left
}

// The new token is refused as well: the session is gone.
void TestAuthInterceptor::repeatRefusedEndsSession()
{
    ServiceHarness h;
    h.signIn();
    // The list answers in turn: the first 401 goes to the original request, the second to its
    // repeat. The caller must see the first message, not "Still expired".
    h.server.on("GET", "/first", QList<Reply>{Reply::error(401, "First expired", "TOKEN_EXPIRED"), Reply::error(401, "Still expired")});
    h.server.on("POST", "/auth/refresh", newPair());

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/first")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("First expired"));
    QCOMPARE(h.server.requests("GET", "/first").size(), 2);
    QCOMPARE(h.server.requests("GET", "/first").at(1).header("Authorization").value_or(""), QByteArray("Bearer access-2"));
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1); // never a second refresh
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
}

// After a good refresh the repeat fails on its own account (a typo in a form, a conflict, a broken
// service, a dropped line): the caller hears that failure and the session carries on.
void TestAuthInterceptor::repeatFailsForItsOwnReasons_data()
{
    // Rows: the answer to the repeat sent after a good refresh, whether the connection is then
    // dropped, and the message the caller must see.
    QTest::addColumn<Reply>("repeatAnswer");
    QTest::addColumn<bool>("dropConnection");
    QTest::addColumn<QString>("message");
    const QJsonObject fields{{"gstin", "GSTIN is invalid"}};
    const QJsonObject invalid{{"message", "Validation failed"}, {"code", "VALIDATION_ERROR"}, {"fields", fields}};
    // The 422 envelope yields its first field's message, as in failureTable.
    QTest::newRow("422") << Reply::json(422, QJsonObject{{"error", invalid}}) << false << "GSTIN is invalid";
    QTest::newRow("409") << Reply::error(409, "This number is already used", "CONFLICT") << false
                         << "This number is already used";
    QTest::newRow("500") << Reply::error(500, "Database down") << false << "Database down";
    QTest::newRow("connection dropped") << Reply::noAnswer() << true << "Could not reach the server. Check your connection.";
}

void TestAuthInterceptor::repeatFailsForItsOwnReasons()
{
    QFETCH(Reply, repeatAnswer);
    QFETCH(bool, dropConnection);
    QFETCH(QString, message);
    ServiceHarness h;
    h.signIn();
    int calls = 0;
    // The handler captures h, calls and the row values by reference. That is valid because the
    // request is finished before the test returns.
    h.server.on("PUT", "/business", [&](const RecordedRequest &) {
        if (++calls == 1)
            return Reply::error(401, "Token expired", "TOKEN_EXPIRED");
        if (dropConnection) // not from inside the handler: the server is still reading this socket
            QTimer::singleShot(0, &h.server, [&h] { h.server.refuseConnections(); });
        return repeatAnswer;
    });
    h.server.on("POST", "/auth/refresh", newPair());
    h.server.on("GET", "/auth/me", Reply::json(200, QJsonObject{}));
    auto client = h.client();

    const auto e = testsupport::appExceptionOf(guarded(client->put("/business", QJsonObject{{"gstin", "22AAAA"}})));
    QVERIFY(e);
    QCOMPARE(e->message, message);
    // Two calls means exactly one repeat, and the refresh happened once. The new pair is kept and
    // no session is lost.
    QCOMPARE(calls, 2);
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    QCOMPARE(h.tokens->value(accessKey), QString("access-2"));
    QCOMPARE(h.tokens->value(refreshKey), QString("refresh-2"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
    if (!dropConnection) {
        // The next request goes out with the new token and needs no refresh.
        testsupport::await(guarded(client->get("/auth/me")));
        QCOMPARE(h.server.requests("GET", "/auth/me").at(0).header("Authorization").value_or(""), QByteArray("Bearer access-2"));
        QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    }
}

// The service turns the refresh token down: the pair is forgotten, the caller sees its first 401.
void TestAuthInterceptor::refreshRefused_data()
{
    // Each row is an answer that refuses the refresh token: 401, 403 or 400.
    QTest::addColumn<Reply>("refreshAnswer");
    QTest::newRow("401") << Reply::error(401, "Refresh token expired", "TOKEN_EXPIRED");
    QTest::newRow("403") << Reply::error(403, "Refresh token revoked");
    QTest::newRow("400") << Reply::error(400, "Malformed refresh token");
}

void TestAuthInterceptor::refreshRefused()
{
    QFETCH(Reply, refreshAnswer);
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/clients", Reply::error(401, "Token expired", "TOKEN_EXPIRED"));
    h.server.on("POST", "/auth/refresh", refreshAnswer);

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/clients")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Token expired"));
    QCOMPARE(h.server.requests("GET", "/clients").size(), 1); // not repeated
    QVERIFY(h.tokens->isEmpty());
    QCOMPARE(h.container.read(sessionExpiredProvider), 1);
}

// The refresh gets no verdict (the network is gone, the service is down): the pair stays for the
// next attempt and the caller sees why, not an expired session.
void TestAuthInterceptor::refreshUnreachable_data()
{
    // Rows: whether the server stops listening during the first 401, the refresh's answer, and the
    // message the caller must see.
    QTest::addColumn<bool>("networkGone");
    QTest::addColumn<Reply>("refreshAnswer");
    QTest::addColumn<QString>("message");
    QTest::newRow("cannot connect") << true << newPair() << "Could not reach the server. Check your connection.";
    QTest::newRow("503") << false << Reply::error(503, "Down for maintenance") << "Down for maintenance";
}

void TestAuthInterceptor::refreshUnreachable()
{
    QFETCH(bool, networkGone);
    QFETCH(Reply, refreshAnswer);
    QFETCH(QString, message);
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/clients", [&](const RecordedRequest &) {
        // The 401 still arrives on this connection; the refresh's new one is refused.
        if (networkGone)
            h.server.stopListening();
        return Reply::error(401, "Token expired", "TOKEN_EXPIRED");
    });
    h.server.on("POST", "/auth/refresh", refreshAnswer);

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/clients")));
    QVERIFY(e);
    QCOMPARE(e->message, message);
    QCOMPARE(h.server.requests("GET", "/clients").size(), 1);
    // With the network gone the refresh never reaches the server. Otherwise it is made once and
    // answered 503.
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), networkGone ? 0 : 1);
    // The old pair is still stored and no session is lost, since the refresh got no verdict.
    QCOMPARE(h.tokens->value(accessKey), QString("access-1"));
    QCOMPARE(h.tokens->value(refreshKey), QString("refresh-1"));
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

// /first starts a refresh that answers 503 after 300 ms. /second's 401 comes 50 ms after it is
// sent, while that refresh is pending, so /second waits on the same refresh and shares its failure
// without being repeated.
void TestAuthInterceptor::waitersShareUnreachableRefresh()
{
    ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/first", Reply::error(401, "First expired"));
    h.server.on("GET", "/second", Reply::error(401, "Second expired").after(50));
    h.server.on("POST", "/auth/refresh", Reply::error(503, "Down for maintenance").after(300));
    auto client = h.client();

    Outcome first, second;
    auto t1 = run(client->get("/first"), first);
    // /second is sent only once the refresh has reached the server, so its 401 lands while the
    // refresh is in flight.
    QTRY_COMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    auto t2 = run(client->get("/second"), second);
    QTRY_VERIFY(first.done && second.done);

    QCOMPARE(errorMessage(first.failure), QString("Down for maintenance"));
    QCOMPARE(errorMessage(second.failure), QString("Down for maintenance"));
    QCOMPARE(h.server.requests("POST", "/auth/refresh").size(), 1);
    QCOMPARE(h.server.requests("GET", "/second").size(), 1);
    // Both tokens are still stored: a 503 on refresh forgets nothing.
    QCOMPARE(h.tokens->size(), 2);
    QCOMPARE(h.container.read(sessionExpiredProvider), 0);
}

// As above, but the shared refresh succeeds. /first's repeat gets 200, while /second's repeat gets
// 403, and that 403 is what its caller sees.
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
    QCOMPARE(errorMessage(second.failure), QString("Forbidden")); // its repeat's own answer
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

// A 403 or 500 is passed straight to the caller: no refresh, no repeat, and both tokens stay.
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

// A 401 on an auth-free path is passed on as it is, with no refresh and no lost session.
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

// A client set to a plain-http address of another machine never sends the stored token; the request
// fails before anything leaves with the reason.
void TestAuthInterceptor::noTokenOverPlainHttpToAnotherHost()
{
    // The 300 ms time-out bounds the wait if anything were sent anyway.
    ServiceHarness h(std::chrono::milliseconds(300));
    ApiClientOptions options = h.container.read(apiClientOptionsProvider);
    options.baseUrl = QStringLiteral("http://192.0.2.10/api"); // a documentation address: nobody there
    h.container.set(apiClientOptionsProvider, options);
    h.signIn();
    try {
        // Awaited without guarded, so the raw ApiError arrives with its message and the request it
        // was built from.
        testsupport::await(h.client()->get("/auth/me"));
        QFAIL("the request went out");
    } catch (const ApiError &e) {
        QCOMPARE(e.message, ApiEndpoints::baseUrlProblem(options.baseUrl));
        // The request held in the error never received the stored token.
        QVERIFY(!headerValue(e.request.headers, "Authorization"));
    }
    // Both tokens stay stored: refusing the address is no lost session.
    QCOMPARE(h.tokens->size(), 2);
}

// Runs the tests with a QCoreApplication event loop.
QTEST_GUILESS_MAIN(TestAuthInterceptor)
#include "tst_auth_interceptor.moc"

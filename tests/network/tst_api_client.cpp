// The HTTP client against a real server on 127.0.0.1: what it sends, how it reads answers, and the
// AppException every kind of failure turns into.

#include "core/network/api_client.h"
#include "core/network/guarded.h"
#include "support/await.h"
#include "support/failures.h"
#include "support/scripted_server.h"
#include "support/service_harness.h"
#include "support/stalled_port.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using testsupport::Reply;
using testsupport::ServiceHarness;


// Each private slot is one QtTest case; a slot ending in `_data` fills the table of rows that the
// slot of the same name then runs once per row.
class TestApiClient : public QObject {
    Q_OBJECT

private slots:
    void sendsDefaultHeaderQueryAndJsonBody();
    void decodesOnlyBodiesMarkedAsJson_data();
    void decodesOnlyBodiesMarkedAsJson();
    void failureTable_data();
    void failureTable();
    void refusedConnectionCannotReachServer();
    void connectTimeoutCannotReachServer();
    void slowAnswerIsWaitedFor();
    void acceptedButUnansweredIsNotTimedOut();
    void queuedBehindSlowAnswersIsNotTimedOut();
    void guardedWithoutAttachedAppException();
    void errorMessageOfAnyFailure();
    void idempotencyKeyFollowsTheOutcome_data();
    void idempotencyKeyFollowsTheOutcome();
};

// One GET and one POST go out, then the server's record of them is checked: the JSON Content-Type
// even on a GET without a body, the encoding of the query, no Authorization header, the JSON body
// and the decoded 201 answer.
void TestApiClient::sendsDefaultHeaderQueryAndJsonBody()
{
    ServiceHarness h;
    // Without a listening server every request below would fail, and the checks would report that
    // instead of the real problem.
    QVERIFY(h.listening);
    h.server.on("GET", "/clients", Reply::json(200, QJsonObject{{"data", QJsonArray{}}}));
    h.server.on("POST", "/clients", Reply::json(201, QJsonObject{{"id", "c1"}}));
    auto client = h.client();

    QUrlQuery query;
    // The value mixes '&', '+', blanks and '%' so that each one must be percent-encoded to stay
    // inside this one query item.
    query.addQueryItem("search", "Rao & Sons C++ 100%");
    query.addQueryItem("limit", "100");
    testsupport::await(guarded(client->get("/clients", query)));
    // The POST is awaited after the GET, so the server records the two in that order.
    const ApiResponse created = testsupport::await(guarded(client->post("/clients", QJsonObject{{"name", "Rao"}})));

    const auto gets = h.server.requests("GET", "/clients");
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets[0].header("Content-Type").value_or(""), QByteArray("application/json"));
    // FullyDecoded compares the value after the server has undone the encoding, so the round trip
    // must give back the exact text.
    QCOMPARE(gets[0].query.queryItemValue("search", QUrl::FullyDecoded), QString("Rao & Sons C++ 100%"));
    // The raw target is checked separately, because a '+' sent unencoded in a query is commonly
    // read back as a blank.
    QVERIFY2(gets[0].rawTarget.contains("C%2B%2B"), qPrintable(gets[0].rawTarget));
    QCOMPARE(gets[0].query.queryItemValue("limit"), QString("100"));
    QVERIFY(!gets[0].hasHeader("Authorization")); // nothing stored, nothing sent

    const auto posts = h.server.requests("POST", "/clients");
    QCOMPARE(posts.size(), 1);
    // json() parses the recorded body, and comparing QJsonValue ignores key order and whitespace,
    // so only the content counts.
    QCOMPARE(posts[0].json(), QJsonValue(QJsonObject{{"name", "Rao"}}));
    QCOMPARE(created.statusCode, 201);
    QCOMPARE(created.data.toObject().value("id").toString(), QString("c1"));
}

// Rows pair a Content-Type and body bytes with the value the client should hand back. For example,
// "application/json; charset=utf-8" with "[1,2]" gives the array [1,2], while "text/plain" with
// the same JSON text stays a string and isJson is false.
void TestApiClient::decodesOnlyBodiesMarkedAsJson_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonValue>("expected");
    QTest::addColumn<bool>("isJson");

    QTest::newRow("json") << QByteArray("application/json") << QByteArray(R"({"a":1})") << QJsonValue(QJsonObject{{"a", 1}}) << true;
    QTest::newRow("json with charset") << QByteArray("application/json; charset=utf-8") << QByteArray("[1,2]")
                                       << QJsonValue(QJsonArray{1, 2}) << true;
    QTest::newRow("problem+json") << QByteArray("application/problem+json") << QByteArray(R"({"b":"x"})")
                                  << QJsonValue(QJsonObject{{"b", "x"}}) << true;
    QTest::newRow("json scalar") << QByteArray("application/json") << QByteArray("\"done\"") << QJsonValue("done") << true;
    // An empty body marked as JSON decodes to Null and is no failure. Compare the "{not json" row
    // of failureTable, which does fail.
    QTest::newRow("empty json") << QByteArray("application/json") << QByteArray() << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("text stays text") << QByteArray("text/plain") << QByteArray(R"({"a":1})") << QJsonValue(R"({"a":1})") << false;
}

// Each row serves its bytes at /thing with status 200 and compares both the decoded data and the
// isJson flag.
void TestApiClient::decodesOnlyBodiesMarkedAsJson()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QJsonValue, expected);
    QFETCH(bool, isJson);
    ServiceHarness h;
    h.server.on("GET", "/thing", Reply::raw(200, contentType, body));
    const ApiResponse r = testsupport::await(guarded(h.client()->get("/thing")));
    QCOMPARE(r.data, expected);
    QCOMPARE(r.isJson, isJson);
}

// Each row is one server answer, together with the message, code and refused field names that the
// AppException built from it must carry.
void TestApiClient::failureTable_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code"); // empty: no code
    QTest::addColumn<QStringList>("fields"); // the refused fields, in the order the service named them

    // This text is expected whenever the body offers no usable text message.
    const QString generic = "Something went wrong. Please try again.";
    // Wraps an error object as {"error": {...}}, the envelope the client reads its message and
    // code from.
    auto envelope = [](int status, QJsonObject error) { return Reply::json(status, QJsonObject{{"error", error}}); };

    QTest::newRow("envelope with message and code")
        << envelope(404, {{"message", "Quotation not found"}, {"code", "NOT_FOUND"}}) << "Quotation not found" << "NOT_FOUND" << QStringList();
    QTest::newRow("envelope with message only") << envelope(409, {{"message", "Already sent"}}) << "Already sent" << "" << QStringList();
    // Without a message the generic text is used, but the code is still taken from the envelope.
    QTest::newRow("envelope without message") << envelope(400, {{"code", "BAD_THING"}}) << generic << "BAD_THING" << QStringList();
    // A message that is a number is not used as text: the generic message appears, and the code
    // "X" is still read.
    QTest::newRow("message that is not text") << envelope(400, {{"message", 42}, {"code", "X"}}) << generic << "X" << QStringList();
    // The first field in the order of the body, not the general message (nor the sorted order).
    QTest::newRow("validation: first field wins")
        << Reply::raw(422, "application/json",
                      R"({"error":{"message":"Invalid input","code":"VALIDATION_ERROR",)"
                      R"("fields":{"name":"Name is required","email":"Email is invalid"}}})")
        << "Name is required" << "VALIDATION_ERROR" << QStringList{"name", "email"};
    // The first field's problem is a one-element array, so the message is shown in brackets,
    // "[Must be 15 characters]". Both field names are still listed in body order, although "city"
    // holds a plain string.
    QTest::newRow("validation: list-valued problem")
        << Reply::raw(422, "application/json",
                      R"({"error":{"code":"VALIDATION_ERROR","message":"Invalid input",)"
                      R"("fields":{"gstin":["Must be 15 characters"],"city":"x"}}})")
        << "[Must be 15 characters]" << "VALIDATION_ERROR" << QStringList{"gstin", "city"};
    // Two list entries are joined with ", " inside one pair of brackets.
    QTest::newRow("validation: two-element list")
        << envelope(422, {{"message", "Invalid"}, {"code", "VALIDATION_ERROR"}, {"fields", QJsonObject{{"pan", QJsonArray{"Too short", "Bad letters"}}}}})
        << "[Too short, Bad letters]" << "VALIDATION_ERROR" << QStringList{"pan"};
    // An empty fields object gives no field message, so the envelope's own "Invalid input" is used
    // and no field is listed.
    QTest::newRow("validation: empty fields")
        << envelope(422, {{"message", "Invalid input"}, {"code", "VALIDATION_ERROR"}, {"fields", QJsonObject{}}})
        << "Invalid input" << "VALIDATION_ERROR" << QStringList();
    // Here the code is not VALIDATION_ERROR, so the fields are not read: the message stays "Nope"
    // and the list stays empty.
    QTest::newRow("fields without validation code")
        << envelope(400, {{"message", "Nope"}, {"code", "OTHER"}, {"fields", QJsonObject{{"a", "b"}}}}) << "Nope" << "OTHER" << QStringList();
    // The envelope is read on a 5xx answer too, so a message the service wrote for the user
    // reaches the user.
    QTest::newRow("envelope on a 5xx answer")
        << envelope(502, {{"message", "We could not send the email. Try again in a few minutes."}, {"code", "MAIL_NOT_SENT"}})
        << "We could not send the email. Try again in a few minutes." << "MAIL_NOT_SENT" << QStringList();
    QTest::newRow("500 with an HTML page") << Reply::html(500) << generic << "" << QStringList();
    // "error" holds a string rather than an object, so nothing is read from it and the generic
    // message is used.
    QTest::newRow("error that is text") << Reply::json(400, QJsonObject{{"error", "bad request"}}) << generic << "" << QStringList();
    QTest::newRow("status without envelope") << Reply::json(503, QJsonObject{{"status", "down"}}) << generic << "" << QStringList();
    // A 200 answer whose JSON body cannot be parsed still ends in an AppException with the generic
    // message.
    QTest::newRow("unreadable JSON body on success") << Reply::raw(200, "application/json", "{not json") << generic << "" << QStringList();
}

// Each row's GET must end in an AppException whose message, code and fields match the row.
void TestApiClient::failureTable()
{
    QFETCH(Reply, reply);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(QStringList, fields);
    ServiceHarness h;
    h.server.on("GET", "/thing", reply);

    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/thing")));
    QVERIFY(e);
    QCOMPARE(e->message, message);
    QCOMPARE(e->code.value_or(QString()), code);
    // The code is checked for presence as well as value, so the empty code column means "no code"
    // and not an empty code string.
    QCOMPARE(e->code.has_value(), !code.isEmpty());
    QCOMPARE(e->fields, fields);
}

// Every POST carries a key. While the outcome of a POST is unknown (the service failed; an answer
// that never came is tst_cut_answers') the next POST of the same request is the same action and carries the same key; an
// answer that says what happened, or another request, makes the next one a new action.
void TestApiClient::idempotencyKeyFollowsTheOutcome_data()
{
    QTest::addColumn<Reply>("first");
    QTest::addColumn<bool>("sameBody");
    QTest::addColumn<bool>("sameKey");
    QTest::newRow("done") << Reply::json(201, QJsonObject{{"id", "p1"}}) << true << false;
    QTest::newRow("refused") << Reply::error(422, "Amount can't exceed the balance due.", "VALIDATION_ERROR") << true << false;
    QTest::newRow("service failed") << Reply::error(503, "The server is busy. Please try again in a moment.") << true << true;
    QTest::newRow("service failed, then another amount") << Reply::error(500, "Something went wrong on the server.") << false << false;
}

// The handler answers the first POST with the row's reply and every later one with a 201. The test
// then compares the Idempotency-Key headers of the two POSTs.
void TestApiClient::idempotencyKeyFollowsTheOutcome()
{
    QFETCH(Reply, first);
    QFETCH(bool, sameBody);
    QFETCH(bool, sameKey);
    ServiceHarness h;
    QVERIFY(h.listening);
    int calls = 0;
    // calls is captured by reference so that the count survives across requests; first is copied
    // into the handler.
    h.server.on("POST", "/invoices/i1/payments", [&calls, first](const testsupport::RecordedRequest &) {
        return calls++ == 0 ? first : Reply::json(201, QJsonObject{{"id", "p2"}});
    });
    // The first POST's exception is discarded because only the keys matter. In the "done" row that
    // POST succeeds and there is no exception at all.
    auto client = h.client();
    (void)testsupport::appExceptionOf(guarded(client->post("/invoices/i1/payments", QJsonObject{{"amount", 100}})));
    // With sameBody false the amount changes from 100 to 200, which makes this a different
    // request, so the key must change even after a failed service.
    testsupport::await(guarded(client->post("/invoices/i1/payments", QJsonObject{{"amount", sameBody ? 100 : 200}})));

    const auto posts = h.server.requests("POST", "/invoices/i1/payments");
    QCOMPARE(posts.size(), 2);
    const QByteArray firstKey = posts[0].header("Idempotency-Key").value_or(QByteArray());
    const QByteArray secondKey = posts[1].header("Idempotency-Key").value_or(QByteArray());
    // Both keys must be present, otherwise two missing keys would compare equal and pass the "same
    // key" rows.
    QVERIFY(!firstKey.isEmpty());
    QVERIFY(!secondKey.isEmpty());
    QCOMPARE(firstKey == secondKey, sameKey);
}

void TestApiClient::refusedConnectionCannotReachServer()
{
    ServiceHarness h;
    // Connections are refused, so the client can never open one and must report that it could not
    // reach the server, with no code.
    h.server.refuseConnections();
    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/thing")));
    QVERIFY(e);
    QCOMPARE(e->message, QString("Could not reach the server. Check your connection."));
    QVERIFY(!e->code);
}

// The client is pointed at a stalled port instead of the scripted server. With a 150 ms connect
// time-out the failure must come from that time-out, not from a longer wait.
void TestApiClient::connectTimeoutCannotReachServer()
{
    testsupport::StalledPort stalled;
    QVERIFY(stalled.isReady());
    ServiceHarness h(150ms);
    // The options are changed in the container before h.client() is called, so the client below is
    // made with the stalled address.
    ApiClientOptions options = h.container.read(apiClientOptionsProvider);
    options.baseUrl = stalled.baseUrl();
    h.container.set(apiClientOptionsProvider, options);

    QElapsedTimer clock;
    clock.start();
    const auto e = testsupport::appExceptionOf(guarded(h.client()->get("/thing")), 5000);
    QVERIFY(e);
    QCOMPARE(e->message, QString("Could not reach the server. Check your connection."));
    // 140 rather than 150 allows for timer slack, and the 1000 ms ceiling shows that the 150 ms
    // limit, not some other limit, ended the attempt.
    QVERIFY2(clock.elapsed() >= 140 && clock.elapsed() < 1000, QByteArray::number(clock.elapsed()));
}

void TestApiClient::slowAnswerIsWaitedFor()
{
    // The connect time-out covers the connection only: a slow answer is no failure.
    ServiceHarness h(100ms);
    // The answer comes 400 ms after the request, four times the 100 ms connect time-out, and must
    // still arrive as a success.
    h.server.on("GET", "/slow", Reply::json(200, QJsonObject{{"ok", true}}).after(400));
    const ApiResponse r = testsupport::await(guarded(h.client()->get("/slow")));
    QCOMPARE(r.data.toObject().value("ok").toBool(), true);
}

void TestApiClient::acceptedButUnansweredIsNotTimedOut()
{
    ServiceHarness h(100ms);
    h.server.on("GET", "/silent", Reply::noAnswer());
    bool finished = false;
    std::exception_ptr failure;
    // The coroutine takes the client by value and the flags by reference as parameters. Parameters
    // are copied into the coroutine frame, so the client lives as long as the task.
    auto run = [](std::shared_ptr<ApiClient> client, bool &done, std::exception_ptr &error) -> QCoro::Task<> {
        try {
            co_await guarded(client->get("/silent"));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto task = run(h.client(), finished, failure);
    // Waits until the server has recorded the request, so the 600 ms below are counted from an
    // accepted connection.
    QTRY_COMPARE(h.server.requests("GET", "/silent").size(), 1);
    // 600 ms is six times the connect time-out; the request must still be pending after that.
    QTest::qWait(600);
    QVERIFY(!finished); // still waiting, long after the connect time-out

    // Dropping the server's connections is what finally ends the request, and it must end as a
    // failure.
    h.server.refuseConnections(); // the peer goes away: that ends it
    QTRY_VERIFY(finished);
    QVERIFY(failure);
}

void TestApiClient::queuedBehindSlowAnswersIsNotTimedOut()
{
    // At most six connections go to one host; a seventh request waits for one of them to be free.
    // That wait is no connection trouble, however long the answers ahead of it take.
    ServiceHarness h(100ms);
    // Each answer takes 400 ms, so six answered at once followed by the seventh take about 800 ms
    // in all.
    h.server.on("GET", "/slow", Reply::json(200, QJsonObject{{"ok", true}}).after(400));
    int succeeded = 0;
    int finished = 0;
    QStringList failures;
    // AppException messages are collected as they are. Any other exception is noted with a fixed
    // text, so the empty-list check below also catches failures of another type.
    auto run = [](std::shared_ptr<ApiClient> client, int &ok, int &done, QStringList &errors) -> QCoro::Task<> {
        try {
            const ApiResponse r = co_await guarded(client->get("/slow"));
            if (r.statusCode == 200 && r.data.toObject().value("ok").toBool())
                ++ok;
        } catch (const AppException &e) {
            errors.append(e.message);
        } catch (...) {
            errors.append(QStringLiteral("not an AppException"));
        }
        ++done;
    };
    QElapsedTimer clock;
    clock.start();
    // The tasks are kept in a vector so that each one stays alive until it has finished.
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 7; ++i)
        tasks.push_back(run(h.client(), succeeded, finished, failures));
    // 5000 ms leaves room well above the roughly 800 ms the seven requests need.
    QTRY_COMPARE_WITH_TIMEOUT(finished, 7, 5000);
    QCOMPARE(failures, QStringList());
    QCOMPARE(succeeded, 7);
    QCOMPARE(h.server.requests("GET", "/slow").size(), 7);
    // The seventh really waited behind the first six.
    QVERIFY2(clock.elapsed() >= 750, QByteArray::number(clock.elapsed()));
}

// A client made directly, with no interceptors, against loopback port 1. The test expects a
// non-empty message that differs from the friendly "Could not reach" text, so that text does not
// come from guarded.
void TestApiClient::guardedWithoutAttachedAppException()
{
    // A client without interceptors: its failures reach guarded bare.
    auto plain = ApiClient::create(ApiClientOptions{"http://127.0.0.1:1/api", 15000ms, {}});
    const auto e = testsupport::appExceptionOf(guarded(plain->get("/thing")));
    QVERIFY(e);
    QVERIFY(!e->message.isEmpty());
    QVERIFY(e->message != "Could not reach the server. Check your connection.");
    QVERIFY(!e->code);

    // An ApiError of unknown kind with an empty message must become the generic "Something went
    // wrong".
    auto emptyMessage = []() -> QCoro::Task<ApiResponse> {
        throw ApiError(ApiError::Kind::unknown, ApiRequest{}, std::nullopt, QString());
        // The unreachable co_return is what makes the lambda a coroutine, so the throw happens
        // inside the task and reaches guarded, rather than at the call.
        co_return ApiResponse{};
    };
    const auto generic = testsupport::appExceptionOf(guarded(emptyMessage()));
    QVERIFY(generic);
    QCOMPARE(generic->message, QString("Something went wrong"));

    // An exception that is not a client failure must pass through guarded unchanged, as the same
    // std::logic_error, and not be wrapped in an AppException.
    auto otherFailure = []() -> QCoro::Task<ApiResponse> {
        throw std::logic_error("not a client failure");
        co_return ApiResponse{};
    };
    const std::exception_ptr passed = testsupport::failureOf(guarded(otherFailure()));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, std::rethrow_exception(passed));
}

// errorMessage and errorCode read any exception_ptr. A non-AppException and a null pointer both
// give "Something went wrong", which is a different text from failureTable's generic message.
void TestApiClient::errorMessageOfAnyFailure()
{
    QCOMPARE(errorMessage(std::make_exception_ptr(AppException("Client not found", "NOT_FOUND"))), QString("Client not found"));
    QCOMPARE(errorCode(std::make_exception_ptr(AppException("x", "NOT_FOUND"))).value_or(""), QString("NOT_FOUND"));
    QCOMPARE(errorMessage(std::make_exception_ptr(std::runtime_error("boom"))), QString("Something went wrong"));
    QCOMPARE(errorMessage(nullptr), QString("Something went wrong"));
}

// Runs the tests with a QCoreApplication event loop, which the timers, sockets and coroutines
// above need.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"

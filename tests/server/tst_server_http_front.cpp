// The HTTP front over raw sockets: strict framing (what a proxy and this server could read
// differently is refused), header limits, HEAD, keep-alive and pipelining, the time-outs
// (with short configured limits) and the caps on connections and buffered bodies.

#include "http/forwarded_for.h"
#include "http/http_frontend.h"
#include "service/dorvelta_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dorvelta::server;

namespace {

// One parsed response: the status, the head (status line and header fields, with the last field's
// CRLF kept) and exactly the body that Content-Length announced.
struct Answer {
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // The pattern is case-insensitive and multi-line, so it finds the field on any line of the
        // head whatever its case. It only matches lines that end in CR, which is why the head
        // keeps the last field's CRLF. When the field is absent, captured(1) is empty, so callers
        // get an empty QByteArray.
        const QRegularExpression field(QStringLiteral("(?im)^%1:\\s*([^\\r]*)\\r$").arg(QString::fromLatin1(name)));
        return field.match(QString::fromLatin1(head)).captured(1).toLatin1();
    }
    QString errorCode() const
    {
        // Reads error.code from a JSON object body. A body that is not JSON, or has no such
        // member, gives an empty string, which the tests use as "no error code".
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
    }
};

// A client socket driven through the event loop the server also runs on.
class RawClient
{
public:
    // Binding to a given loopback address first lets tests appear to come from 127.0.0.x. The
    // connect wait spins the event loop, so a server in this same thread can accept. A failed
    // connect is not reported here; later reads then simply time out.
    explicit RawClient(quint16 port, const QHostAddress &from = {})
    {
        if (!from.isNull())
            m_socket.bind(from);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 3000);
    }

    // Only queues the bytes; they leave when the event loop next runs, which happens inside next()
    // or closedWithin().
    void send(const QByteArray &bytes) { m_socket.write(bytes); }

    // The next complete answer (a body only as long as Content-Length says, none for HEAD).
    Answer next(int timeoutMs = 3000, bool headRequest = false)
    {
        // If the wait times out, the answer keeps status 0, which no expected status matches.
        Answer answer;
        QTest::qWaitFor([&] {
            m_buffer += m_socket.readAll();
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            // Keeping end + 2 bytes leaves the last header line ending in "\r\n", so header()
            // still matches it.
            answer.head = m_buffer.left(end + 2);
            // A HEAD answer and a 100 interim carry no body even if they announce a length. A
            // missing Content-Length parses to 0.
            const qint64 length = headRequest ? 0 : answer.header("Content-Length").toLongLong();
            // Waits for the whole body. With the blank line at index 100 and a length of 47, at
            // least 151 bytes must be buffered.
            if (m_buffer.size() < end + 4 + length)
                return false;
            answer.body = m_buffer.mid(end + 4, length);
            // Bytes 9 to 11 are the status digits after the nine-byte "HTTP/1.x " prefix.
            answer.status = m_buffer.mid(9, 3).toInt();
            // Only this answer is dropped, so pipelined answers that arrived together stay
            // buffered for the next call.
            m_buffer.remove(0, end + 4 + length);
            return true;
        }, timeoutMs);
        return answer;
    }

    // Whether the server ended the connection within the time.
    bool closedWithin(int timeoutMs)
    {
        // Reading while waiting keeps anything sent before the close, so unread() can still show
        // it.
        return QTest::qWaitFor([this] {
            m_buffer += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        }, timeoutMs);
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Everything received but not consumed by next(), including bytes that arrived after the last
    // complete answer.
    QByteArray unread()
    {
        m_buffer += m_socket.readAll();
        return m_buffer;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// A complete server on an OS-chosen port with its data in a temporary directory. m_dir is declared
// before m_server, so the server is destroyed before its directory is removed.
class FrontServer
{
public:
    // By default the body limit is whatever a default ServerConfig holds, so only tests that pass
    // a value change it.
    bool start(const HttpLimits &limits = {}, qint64 maxBody = ServerConfig().hardBodyLimit)
    {
        ServerConfig config;
        config.dataDir = m_dir.path();
        // Port 0 lets the system pick a free port; port() reports the one actually bound.
        config.port = 0;
        config.echoMail = false;
        config.http = limits;
        config.hardBodyLimit = maxBody;
        // Calling start again replaces the previous server.
        m_server = std::make_unique<DorveltaServer>(config);
        QString error;
        if (!m_server->start(&error)) {
            qWarning() << "server did not start:" << error;
            return false;
        }
        return true;
    }
    // Valid only after start() has created the server.
    quint16 port() const { return m_server->port(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DorveltaServer> m_server;
};

// A well-formed login-code request whose address has no account. An ACCOUNT_NOT_FOUND answer
// therefore shows that the request reached the route with its whole body. It is 47 bytes long.
const QByteArray LoginBody = R"({"email":"nobody@example.in","purpose":"login"})";

QByteArray codeRequest(const QByteArray &framing, const QByteArray &body)
{
    // Host and a JSON Content-Type are always present, so only the framing fields vary. Each
    // framing field must end in CRLF; the added CRLF closes the head.
    return "POST /api/auth/otp/request HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + framing + "\r\n" + body;
}

// A front with one route that answers the address the request counts as coming from.
class EchoFront
{
public:
    // A bare HttpFrontend with a single route and no full server, so the trusted proxies and
    // limits can be set directly. m_router is declared before m_front, so it exists when the front
    // is built from it.
    EchoFront(const QList<QHostAddress> &trustedProxies, const HttpLimits &limits = {})
        : m_front(m_router, limits)
    {
        m_router.add(QHttpServerRequest::Method::Get, QStringLiteral("/api/whoami"), Access::Public, [](ApiRequest &request) {
            // The body is the address the front settled on, as text, so tests can compare it byte
            // for byte.
            return ApiResponse::bytes("text/plain", request.clientAddress.toString().toLatin1());
        });
        m_front.setTrustedProxies(trustedProxies);
        // Listens on a system-chosen loopback port. The tests treat port 0 as a failure to listen.
        m_port = m_front.listenOn(QHostAddress::LocalHost, 0, nullptr);
    }
    quint16 port() const { return m_port; }

private:
    Router m_router;
    HttpFrontend m_front;
    quint16 m_port = 0;
};

// Text that is not an address becomes a null QHostAddress.
QList<QHostAddress> addresses(const QStringList &texts)
{
    QList<QHostAddress> out;
    for (const QString &t : texts)
        out.append(QHostAddress(t));
    return out;
}

} // namespace

// Most tests share the server started once in initTestCase. Tests that need particular limits
// start their own FrontServer or EchoFront, which lives only for that test.
class TestServerHttpFront : public QObject
{
    Q_OBJECT

private:
    FrontServer m_server;

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void refusesAmbiguousFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // A valid chunked body: "d" is hex for 13, so it carries the first 13 bytes of LoginBody
        // and then the final zero-size chunk. Rows that use it fail on their headers alone.
        const QByteArray chunked = "d\r\n" + LoginBody.left(13) + "\r\n0\r\n\r\n";
        QTest::newRow("length and chunked") << codeRequest("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", chunked) << 400;
        QTest::newRow("two different lengths") << codeRequest("Content-Length: 5\r\nContent-Length: 6\r\n", "123456") << 400;
        // A list of lengths in one field is refused even though a proxy could pick either value.
        QTest::newRow("two lengths in one field") << codeRequest("Content-Length: 5, 6\r\n", "123456") << 400;
        // Only plain digits count; a sign is refused.
        QTest::newRow("signed length") << codeRequest("Content-Length: +5\r\n", "12345") << 400;
        QTest::newRow("length with letters") << codeRequest("Content-Length: 5x\r\n", "12345") << 400;
        // The coding must be exactly "chunked", not merely contain it.
        QTest::newRow("unknown coding xchunked") << codeRequest("Transfer-Encoding: xchunked\r\n", chunked) << 400;
        // Any coding other than a lone chunked is refused, even when chunked comes last.
        QTest::newRow("coding before chunked") << codeRequest("Transfer-Encoding: gzip, chunked\r\n", chunked) << 400;
        QTest::newRow("chunked twice") << codeRequest("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked) << 400;
        QTest::newRow("blank before the colon") << codeRequest("Transfer-Encoding : chunked\r\n", chunked) << 400;
        // A value continued on a line that starts with a space (obsolete line folding) is refused.
        QTest::newRow("folded field") << codeRequest("Transfer-Encoding: \r\n chunked\r\n", chunked) << 400;
        // HTTP/1.0 requests may not use chunked framing at all.
        QTest::newRow("chunked on HTTP/1.0")
            << QByteArray("POST /api/auth/otp/request HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked) << 400;
        QTest::newRow("chunk size not hex") << codeRequest("Transfer-Encoding: chunked\r\n", "zz\r\n" + LoginBody + "\r\n0\r\n\r\n") << 400;
        QTest::newRow("chunk size blank") << codeRequest("Transfer-Encoding: chunked\r\n", " d\r\n" + LoginBody.left(13) + "\r\n0\r\n\r\n") << 400;
        // Twenty hex digits need 80 bits, more than a 64-bit size can hold.
        QTest::newRow("chunk size overflowing")
            << codeRequest("Transfer-Encoding: chunked\r\n", "10000000000000000000d\r\n" + LoginBody + "\r\n0\r\n\r\n") << 400;
        // The size says 2 but three bytes come before the CRLF.
        QTest::newRow("chunk longer than its size") << codeRequest("Transfer-Encoding: chunked\r\n", "2\r\nabc\r\n0\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /api/clients\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("space in the path") << QByteArray("GET /api/my clients HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("two spaces") << QByteArray("GET  /api/clients HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("unknown version") << QByteArray("GET /api/clients HTTP/2.0\r\nHost: x\r\n\r\n") << 400;
        // Only origin-form targets that start with "/" are accepted.
        QTest::newRow("absolute target") << QByteArray("GET http://x/api/clients HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("bare LF") << QByteArray("GET /api/clients HTTP/1.1\nHost: x\n\n") << 400;
        QTest::newRow("bare CR") << QByteArray("GET /api/clients HTTP/1.1\rHost: x\r\n\r\n") << 400;
        QTest::newRow("control byte in a value") << QByteArray("GET /api/clients HTTP/1.1\r\nHost: x\x01y\r\n\r\n") << 400;
        QTest::newRow("field without a colon") << QByteArray("GET /api/clients HTTP/1.1\r\nHost x\r\n\r\n") << 400;
        // With Host this head has 102 fields.
        QByteArray manyFields = "GET /api/clients HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < 101; ++i)
            manyFields += "X-Field-" + QByteArray::number(i) + ": v\r\n";
        QTest::newRow("101 header fields") << manyFields + "\r\n" << 431;
        QTest::newRow("1 MB header") << "GET /api/clients HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(1024 * 1024, 'b') + "\r\n\r\n" << 431;
        // The head never ends, so the server must answer on size alone rather than wait for the
        // blank line.
        QTest::newRow("1 MB without an end") << "GET /api/clients HTTP/1.1\r\nX-Big: " + QByteArray(1024 * 1024, 'b') << 431;
    }
    // Each refused request gets one JSON error marked Connection: close, and then the connection
    // ends.
    void refusesAmbiguousFraming()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        RawClient client(m_server.port());
        client.send(request);
        const Answer answer = client.next();
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
        QCOMPARE(answer.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!answer.errorCode().isEmpty());
        QVERIFY(client.closedWithin(3000));
        // Any bytes after the error would be a second answer to the leftover body read as a new
        // request. The message shows up to 100 of them.
        QVERIFY2(client.unread().isEmpty(), client.unread().left(100).constData()); // nothing was dispatched
    }

    void acceptsSoundFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        const QByteArray body = LoginBody;
        QTest::newRow("length") << codeRequest("Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
        QTest::newRow("the same length twice")
            << codeRequest("Content-Length: " + QByteArray::number(body.size()) + "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n", body);
        // The coding name is capitalised, the first size line carries an extension, and a trailer
        // field follows the last chunk. "a" is 10 bytes; the rest is 47 − 10 = 37, written "25" in
        // hex.
        QTest::newRow("chunked, with extension and trailer")
            << codeRequest("Transfer-Encoding: Chunked\r\n", "a;part=1\r\n" + body.left(10) + "\r\n" + QByteArray::number(body.size() - 10, 16)
                                                                 + "\r\n" + body.mid(10) + "\r\n0\r\nX-Trailer: t\r\n\r\n");
        // Empty lines before the request line are skipped.
        QTest::newRow("blank lines before it") << "\r\n\r\n" + codeRequest("Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
    }
    void acceptsSoundFraming()
    {
        QFETCH(QByteArray, request);
        RawClient client(m_server.port());
        client.send(request);
        // Reaching the route with the whole body: the address is simply unknown.
        const Answer answer = client.next();
        QCOMPARE(answer.errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));
        // A kept-alive HTTP/1.1 answer has no Connection field.
        QVERIFY(answer.header("Connection").isEmpty());
        // Kept alive for the next request.
        client.send("GET /api/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(client.next().status, 404);
    }

    void headOnAKeptAliveConnection()
    {
        RawClient client(m_server.port());
        client.send("HEAD /api/nothing HTTP/1.1\r\nHost: x\r\n\r\nGET /api/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
        const Answer head = client.next(3000, true);
        QCOMPARE(head.status, 404);
        // The HEAD answer announces the length a GET would have, but sends no body.
        QVERIFY(head.header("Content-Length").toInt() > 0);
        // The next answer starts right after the head's headers: no stray body in between.
        const Answer get = client.next();
        QCOMPARE(get.status, 404);
        QCOMPARE(get.errorCode(), QStringLiteral("NOT_FOUND"));
        // Had the HEAD answer sent a body, this read would start inside it, and both status and
        // length would be wrong.
        QCOMPARE(get.header("Content-Length").toInt(), head.header("Content-Length").toInt());
    }

    void pipelinedRequestsAreAnsweredInOrder()
    {
        RawClient client(m_server.port());
        // Three requests in one write: an unknown path, a method the path does not allow, and a
        // login-code request.
        client.send("GET /api/a HTTP/1.1\r\nHost: x\r\n\r\nDELETE /api/clients HTTP/1.1\r\nHost: x\r\n\r\n"
                    + codeRequest("Content-Length: " + QByteArray::number(LoginBody.size()) + "\r\n", LoginBody));
        QCOMPARE(client.next().status, 404);
        const Answer refused = client.next();
        QCOMPARE(refused.status, 405);
        // Allow lists the methods that path accepts.
        QCOMPARE(refused.header("Allow"), QByteArray("GET, HEAD, POST"));
        QCOMPARE(client.next().errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));
        // Pipelining does not end the connection.
        QVERIFY(client.isOpen());
    }

    void connectionCloseAndHttp10EndTheConnection_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("Connection: close") << QByteArray("GET /api/x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // HTTP/1.0 without keep-alive closes after the answer.
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api/x HTTP/1.0\r\n\r\n");
    }
    void connectionCloseAndHttp10EndTheConnection()
    {
        QFETCH(QByteArray, request);
        RawClient client(m_server.port());
        client.send(request);
        const Answer answer = client.next();
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.header("Connection"), QByteArray("close"));
        QVERIFY(client.closedWithin(3000));
    }

    void http10KeepAliveIsAnnounced()
    {
        RawClient client(m_server.port());
        client.send("GET /api/x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        // A kept-alive HTTP/1.0 answer must say so, since 1.0 clients assume a close otherwise.
        QCOMPARE(client.next().header("Connection"), QByteArray("keep-alive"));
        client.send("GET /api/y HTTP/1.0\r\n\r\n");
        // The connection stayed usable for a second request.
        QCOMPARE(client.next().status, 404);
    }

    void expectContinueIsAnswered()
    {
        RawClient client(m_server.port());
        // The head announces 47 bytes but sends no body yet, so the server must invite the body
        // before reading.
        client.send(codeRequest("Expect: 100-continue\r\nContent-Length: " + QByteArray::number(LoginBody.size()) + "\r\n", QByteArray()));
        // The interim 100 answer has no body, so it is read like a HEAD answer.
        const Answer interim = client.next(3000, true);
        QCOMPARE(interim.status, 100);
        client.send(LoginBody);
        QCOMPARE(client.next().errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));
    }

    // Short limits keep the test fast; each check allows several times the configured 400 ms.
    void timeOuts()
    {
        FrontServer server;
        HttpLimits limits;
        limits.headerTimeoutMs = 400;
        limits.bodyIdleTimeoutMs = 400;
        limits.lingerMs = 200;
        QVERIFY(server.start(limits));

        // Connected and silent: closed without a word.
        RawClient silent(server.port());
        // A connection that never sends anything is closed without a 408.
        QVERIFY(silent.closedWithin(2000));
        QVERIFY(silent.unread().isEmpty());

        // Kept alive after an answer, then silent: closed as well.
        RawClient idle(server.port());
        idle.send("GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(idle.next().status, 404);
        QVERIFY(idle.closedWithin(2000));

        // Headers trickling in a byte at a time do not keep the connection: 408.
        RawClient trickle(server.port());
        trickle.send("GET /api/x HTTP/1.1\r\n");
        QElapsedTimer clock;
        clock.start();
        // One byte every 50 ms. The loop stops when the server closes, or gives up after 2 s.
        while (trickle.isOpen() && clock.elapsed() < 2000) {
            trickle.send("X");
            QTest::qWait(50);
        }
        // The header time-out runs from the start of the head, not from the last byte. It must
        // fire near 400 ms, well under 1.5 s.
        QVERIFY2(clock.elapsed() < 1500, "a trickle of header bytes extended the time-out");
        QVERIFY(trickle.unread().startsWith("HTTP/1.1 408 "));

        // A body that stops half-way: 408 after the idle time.
        RawClient stalled(server.port());
        // Sends 10 of the 47 announced bytes and then nothing more.
        stalled.send(codeRequest("Content-Length: " + QByteArray::number(LoginBody.size()) + "\r\n", LoginBody.left(10)));
        const Answer timedOut = stalled.next(2000);
        QCOMPARE(timedOut.status, 408);
        QCOMPARE(timedOut.errorCode(), QStringLiteral("REQUEST_TIMEOUT"));
        QVERIFY(stalled.closedWithin(2000));

        // A body that keeps arriving may take longer than the header time-out.
        RawClient slow(server.port());
        slow.send(codeRequest("Content-Length: " + QByteArray::number(LoginBody.size()) + "\r\n", QByteArray()));
        // Twenty-three bytes 40 ms apart take about 920 ms, longer than the 400 ms header
        // time-out. No gap comes near the 400 ms body idle time-out, so the request must still
        // succeed.
        for (const char byte : LoginBody.left(LoginBody.size() / 2)) {
            slow.send(QByteArray(1, byte));
            QTest::qWait(40);
        }
        slow.send(LoginBody.mid(LoginBody.size() / 2));
        QCOMPARE(slow.next().errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));
    }

    void connectionsAreCapped()
    {
        FrontServer server;
        HttpLimits limits;
        // Four connections in all, two per address.
        limits.maxConnections = 4;
        limits.maxConnectionsPerAddress = 2;
        QVERIFY(server.start(limits));
        const QHostAddress first(QStringLiteral("127.0.0.1")), second(QStringLiteral("127.0.0.2")),
            third(QStringLiteral("127.0.0.3"));

        // RawClient owns a QTcpSocket, which cannot be copied or moved, so the held clients live
        // behind unique_ptr.
        std::vector<std::unique_ptr<RawClient>> held;
        for (int i = 0; i < 2; ++i)
            held.push_back(std::make_unique<RawClient>(server.port(), first));
        // A third from the same address is told so and closed...
        RawClient overAddress(server.port(), first);
        // The refusal comes without any request being sent, as soon as the connection is accepted.
        QCOMPARE(overAddress.next().status, 503);
        QVERIFY(overAddress.closedWithin(2000));
        // ...while another address still gets in, up to the cap over all addresses.
        for (int i = 0; i < 2; ++i)
            held.push_back(std::make_unique<RawClient>(server.port(), second));
        // This address has no connection yet, so only the overall cap can refuse it.
        RawClient overAll(server.port(), third);
        const Answer busy = overAll.next();
        QCOMPARE(busy.status, 503);
        QCOMPARE(busy.errorCode(), QStringLiteral("SERVICE_UNAVAILABLE"));

        // The held connections work, and closing one frees its place.
        held.front()->send("GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(held.front()->next().status, 404);
        // Destroying the client closes its socket. The wait below gives the server time to see the
        // close and release the place.
        held.erase(held.begin());
        QTest::qWait(100);
        RawClient again(server.port(), first);
        again.send("GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(again.next().status, 404);
    }

    void clientAddressBehindProxies_data()
    {
        QTest::addColumn<QStringList>("trusted");
        QTest::addColumn<QString>("peer");
        // Each entry is the value of one X-Forwarded-For field, in the order the fields arrived.
        QTest::addColumn<QList<QByteArray>>("forwardedFor"); // one entry per header field
        QTest::addColumn<QString>("counted");
        const QStringList proxy{QStringLiteral("10.0.0.1")};
        const QStringList twoProxies{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")};
        using Fields = QList<QByteArray>;
        // With no trusted proxy, the peer is always the answer.
        QTest::newRow("no proxy trusted: the header is ignored") << QStringList() << "203.0.113.9" << Fields{"198.51.100.1"} << "203.0.113.9";
        QTest::newRow("peer is not the trusted proxy") << proxy << "10.0.0.2" << Fields{"198.51.100.1"} << "10.0.0.2";
        QTest::newRow("trusted proxy names the client") << proxy << "10.0.0.1" << Fields{"198.51.100.1"} << "198.51.100.1";
        // Only the right-most entry was appended by the trusted proxy; anything to its left came
        // from the client.
        QTest::newRow("entries the client wrote are ignored") << proxy << "10.0.0.1" << Fields{"1.2.3.4, 198.51.100.1"} << "198.51.100.1";
        // Trusted entries are skipped from the right until an untrusted one is found.
        QTest::newRow("a chain of trusted proxies is skipped") << twoProxies << "10.0.0.1" << Fields{"198.51.100.1, 10.0.0.2"} << "198.51.100.1";
        QTest::newRow("the first untrusted hop from the right")
            << proxy << "10.0.0.1" << Fields{"198.51.100.1, 192.0.2.7"} << "192.0.2.7";
        // Several fields read as one list, in order, so the last entry of the last field is
        // examined first.
        QTest::newRow("several fields in order") << proxy << "10.0.0.1" << Fields{"1.2.3.4", "198.51.100.1"} << "198.51.100.1";
        QTest::newRow("no field: the proxy itself") << proxy << "10.0.0.1" << Fields{} << "10.0.0.1";
        QTest::newRow("not an address: the last trusted hop")
            << twoProxies << "10.0.0.1" << Fields{"198.51.100.1, unknown, 10.0.0.2"} << "10.0.0.2";
        // When every entry is trusted, the left-most one is used.
        QTest::newRow("only trusted entries: the left-most") << twoProxies << "10.0.0.1" << Fields{"10.0.0.2"} << "10.0.0.2";
        // Surrounding blanks and IPv6 brackets are removed before parsing.
        QTest::newRow("IPv6 in brackets") << proxy << "10.0.0.1" << Fields{" [2001:db8::7] "} << "2001:db8::7";
        // An IPv4-mapped IPv6 peer still matches its IPv4 trusted entry.
        QTest::newRow("IPv4-mapped peer is the trusted proxy")
            << QStringList{QStringLiteral("127.0.0.1")} << "::ffff:127.0.0.1" << Fields{"198.51.100.1"} << "198.51.100.1";
    }
    void clientAddressBehindProxies()
    {
        QFETCH(QStringList, trusted);
        QFETCH(QString, peer);
        QFETCH(QList<QByteArray>, forwardedFor);
        QFETCH(QString, counted);
        // Checks the address function directly, without sockets.
        QCOMPARE(forwardedClientAddress(QHostAddress(peer), forwardedFor, addresses(trusted)), QHostAddress(counted));
    }

    void requestsCarryTheCountedAddress()
    {
        // 127.0.0.2 plays the proxy; 127.0.0.1 is a client that writes the header itself.
        EchoFront front(addresses({QStringLiteral("127.0.0.2")}));
        QVERIFY(front.port() != 0);
        // Two fields whose names differ only in case; they are read as one list.
        const QByteArray request = "GET /api/whoami HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 1.2.3.4\r\n"
                                   "x-forwarded-for: 198.51.100.1\r\n\r\n";
        RawClient proxy(front.port(), QHostAddress(QStringLiteral("127.0.0.2")));
        proxy.send(request);
        QCOMPARE(proxy.next().body, QByteArray("198.51.100.1"));
        RawClient direct(front.port(), QHostAddress(QStringLiteral("127.0.0.1")));
        direct.send(request);
        // From an untrusted peer the header is ignored, so the socket's own address is reported.
        QCOMPARE(direct.next().body, QByteArray("127.0.0.1"));
    }

    void trustedProxyIsExemptFromThePerAddressCap()
    {
        HttpLimits limits;
        limits.maxConnections = 7;
        limits.maxConnectionsPerAddress = 2;
        EchoFront front(addresses({QStringLiteral("127.0.0.2")}), limits);
        const QHostAddress proxyAddress(QStringLiteral("127.0.0.2")), client(QStringLiteral("127.0.0.1"));
        std::vector<std::unique_ptr<RawClient>> held;
        // Opens a connection from the given address, sends one request and returns its status.
        // Refused connections are kept in held as well.
        const auto hold = [&](const QHostAddress &from) {
            held.push_back(std::make_unique<RawClient>(front.port(), from));
            held.back()->send("GET /api/whoami HTTP/1.1\r\nHost: x\r\n\r\n");
            return held.back()->next().status;
        };
        // Four connections from the trusted proxy, twice the per-address cap, are all accepted.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(hold(proxyAddress), 200);
        // Anyone else still has the per-address cap...
        QCOMPARE(hold(client), 200);
        QCOMPARE(hold(client), 200);
        QCOMPARE(hold(client), 503);
        // Drops the refused connection just added, so that six connections remain held.
        held.pop_back();
        // ...and the proxy the cap over all connections.
        QCOMPARE(hold(proxyAddress), 200);
        // The eighth connection is over the overall cap, which applies to the proxy too.
        QCOMPARE(hold(proxyAddress), 503);
    }

    void bufferedBodiesShareOneBudget()
    {
        FrontServer server;
        HttpLimits limits;
        // All bodies still being received may reserve at most 1 MiB together.
        limits.bodyBudgetBytes = 1024 * 1024;
        QVERIFY(server.start(limits));
        // 700 KiB is 716800 bytes. Two such bodies need 1400 KiB, more than the 1 MiB budget.
        const QByteArray large = QByteArray::number(700 * 1024);

        // One body of 700 KiB is on its way and holds its share...
        RawClient holding(server.port());
        // Only "{" of the announced body is sent, so the reservation can rest only on the
        // announced length.
        holding.send(codeRequest("Content-Length: " + large + "\r\n", "{"));
        // Gives the server time to read the head and reserve before the second client arrives.
        QTest::qWait(100);
        // ...so a second one does not fit: 503, not more memory.
        RawClient refused(server.port());
        refused.send(codeRequest("Content-Length: " + large + "\r\n", "{"));
        const Answer busy = refused.next();
        QCOMPARE(busy.status, 503);
        QCOMPARE(busy.errorCode(), QStringLiteral("SERVICE_UNAVAILABLE"));
        // Small requests still pass meanwhile.
        RawClient small(server.port());
        // 47 bytes fit in the 324 KiB still free.
        small.send(codeRequest("Content-Length: " + QByteArray::number(LoginBody.size()) + "\r\n", LoginBody));
        QCOMPARE(small.next().errorCode(), QStringLiteral("ACCOUNT_NOT_FOUND"));

        // Once the first body is complete and answered, its share is free again.
        holding.send(QByteArray(700 * 1024 - 1, ' '));
        QCOMPARE(holding.next(5000).errorCode(), QStringLiteral("INVALID_JSON"));
        RawClient later(server.port());
        // Another 700 KiB body is accepted now, which shows the first reservation was released.
        later.send(codeRequest("Content-Length: " + large + "\r\n", "{" + QByteArray(700 * 1024 - 1, ' ')));
        QCOMPARE(later.next(5000).errorCode(), QStringLiteral("INVALID_JSON"));
    }

    void oversizedBodiesAreRefusedBeforeReading_data()
    {
        QTest::addColumn<QByteArray>("framing");
        QTest::addColumn<QByteArray>("body");
        // One byte over the 2000000-byte limit set below; only "{" follows, so the refusal must
        // come from the announced length.
        QTest::newRow("announced length") << QByteArray("Content-Length: 2000001\r\n") << QByteArray("{");
        // 0x100000 is 1048576 bytes. The second size line brings the total to 2097152, over
        // 2000000, and its data is never sent, so the server must refuse on the size line alone.
        QTest::newRow("chunks adding up") << QByteArray("Transfer-Encoding: chunked\r\n")
                                          << "100000\r\n" + QByteArray(0x100000, ' ') + "\r\n100000\r\n";
    }
    void oversizedBodiesAreRefusedBeforeReading()
    {
        QFETCH(QByteArray, framing);
        QFETCH(QByteArray, body);
        FrontServer server;
        // Default front limits, with a hard body limit of 2000000 bytes.
        QVERIFY(server.start({}, 2000000));
        RawClient client(server.port());
        client.send(codeRequest(framing, body));
        const Answer answer = client.next(5000);
        QCOMPARE(answer.status, 413);
        QCOMPARE(answer.errorCode(), QStringLiteral("PAYLOAD_TOO_LARGE"));
        QVERIFY(client.closedWithin(5000));
    }

    void absentContentTypeIsNotJson()
    {
        RawClient client(m_server.port());
        client.send("POST /api/auth/otp/request HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(LoginBody.size())
                    + "\r\n\r\n" + LoginBody);
        const Answer answer = client.next();
        // Without a Content-Type the body is not treated as JSON, even though it is valid JSON.
        QCOMPARE(answer.status, 415);
        QCOMPARE(answer.errorCode(), QStringLiteral("UNSUPPORTED_MEDIA_TYPE"));
    }
};

// Tests run under a QCoreApplication event loop; no GUI is needed.
QTEST_GUILESS_MAIN(TestServerHttpFront)
#include "tst_server_http_front.moc"

#include "http/http_connection.h"

#include "http/http_frontend.h"

#include <QSslSocket>

#include <sys/socket.h>

namespace dorvelta::server {

namespace {

// Past this much unsent answer data, no further pipelined request is read: a client that
// sends requests but never reads answers must not make the server buffer them all.
constexpr qint64 OutputHighWater = 256 * 1024;
constexpr qint64 MaxChunkSizeLine = 1024;

QHttpServerRequest::Method methodOf(const QByteArray &name)
{
    using M = QHttpServerRequest::Method;
    static const QHash<QByteArray, M> methods = {
        {"GET", M::Get}, {"PUT", M::Put}, {"DELETE", M::Delete}, {"POST", M::Post}, {"HEAD", M::Head},
        {"OPTIONS", M::Options}, {"PATCH", M::Patch}, {"CONNECT", M::Connect}, {"TRACE", M::Trace}};
    return methods.value(name, M::Unknown);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    default: return "Status";
    }
}

// A LF without its CR, or a CR followed by anything but LF.
bool hasBareLineBreak(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n')
            return true;
    }
    return false;
}

ApiError badFraming()
{
    return ApiError::badRequest(QStringLiteral("BAD_REQUEST"), QStringLiteral("The request is not valid HTTP."));
}

ApiError headersTooLarge()
{
    return {431, QStringLiteral("HEADERS_TOO_LARGE"), QStringLiteral("The request headers are too large."), {}};
}

ApiError timedOut()
{
    return {408, QStringLiteral("REQUEST_TIMEOUT"), QStringLiteral("The request took too long to arrive."), {}};
}

} // namespace

ApiRequest toApiRequest(const RequestHead &head, QByteArray body)
{
    ApiRequest api;
    api.method = methodOf(head.method);
    const qsizetype question = head.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? head.target : head.target.left(question);
    // Segments are decoded one by one, so an encoded "/" never stands for a separator.
    for (const QByteArray &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            api.segments.append(QUrl::fromPercentEncoding(segment));
    }
    if (question >= 0)
        api.query = QUrlQuery(QString::fromLatin1(head.target.mid(question + 1)));
    api.body = std::move(body);
    api.contentType = head.field("content-type");
    api.authorization = head.field("authorization");
    api.idempotencyKey = head.field("idempotency-key");
    return api;
}

HttpConnection::HttpConnection(QTcpSocket *socket, HttpFrontend *frontend)
    : QObject(frontend)
    , m_socket(socket)
    , m_frontend(frontend)
    , m_peer(socket->peerAddress())
{
    socket->setParent(this);
    // Bounded, so that a client sending faster than we read is held back by TCP itself.
    socket->setReadBufferSize(64 * 1024);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    // Over TLS, bytesWritten reports data handed to encryption; what still waits for the client
    // is the encrypted data, and that is what holds back pipelining and the end of the stream.
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onBytesWritten);
    arm(Wait::Request);
    if (socket->bytesAvailable() > 0)
        onReadyRead();
}

HttpConnection::~HttpConnection()
{
    releaseBudget();
}

bool HttpConnection::hasWorkInFlight() const
{
    if (m_state == State::Closing)
        return unsentBytes() > 0;
    return !m_in.isEmpty() || m_state != State::Head || unsentBytes() > 0;
}

qint64 HttpConnection::unsentBytes() const
{
    qint64 unsent = m_socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_socket))
        unsent += tls->encryptedBytesToWrite();
    return unsent;
}

void HttpConnection::arm(Wait wait)
{
    m_wait = wait;
    const HttpLimits &limits = m_frontend->limits();
    switch (wait) {
    case Wait::Request: m_timer.start(limits.headerTimeoutMs); break;
    case Wait::Body:
    case Wait::Output: m_timer.start(limits.bodyIdleTimeoutMs); break;
    case Wait::Linger: m_timer.start(limits.lingerMs); break;
    }
}

void HttpConnection::onTimeout()
{
    switch (m_wait) {
    case Wait::Request:
        // Silent between requests: just close. Stuck inside one: say why first.
        if (m_in.isEmpty()) {
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            arm(Wait::Linger);
            return;
        }
        fail(timedOut());
        return;
    case Wait::Body:
        fail(timedOut());
        return;
    case Wait::Output:
    case Wait::Linger:
        m_socket->abort();
        return;
    }
}

void HttpConnection::onReadyRead()
{
    if (m_processing) {
        // Reached from inside our own write (flushing TLS reads what has arrived too): taken
        // up once the request at hand is done.
        m_readAgain = true;
        return;
    }
    if (m_state == State::Closing) {
        m_socket->readAll(); // dropped: the answer is out, the connection is ending
        return;
    }
    if (m_paused)
        return; // left in the socket's bounded buffer until the client reads its answers
    const bool inBody = m_state != State::Head;
    m_in += m_socket->readAll();
    // A body that keeps arriving keeps its connection; headers must be complete in time.
    if (inBody)
        arm(Wait::Body);
    process();
}

void HttpConnection::onBytesWritten()
{
    if (m_state == State::Closing) {
        if (unsentBytes() == 0 && m_socket->state() == QAbstractSocket::ConnectedState)
            endOutput();
        return;
    }
    if (!m_paused) {
        if (m_wait == Wait::Output)
            arm(m_state == State::Head ? Wait::Request : Wait::Body);
        return;
    }
    arm(Wait::Output);
    if (unsentBytes() > OutputHighWater / 2)
        return;
    m_paused = false;
    arm(m_state == State::Head ? Wait::Request : Wait::Body);
    m_in += m_socket->readAll();
    process();
}

void HttpConnection::process()
{
    if (m_processing)
        return;
    m_processing = true;
    processRequests();
    m_processing = false;
    if (m_readAgain) {
        m_readAgain = false;
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }
}

void HttpConnection::processRequests()
{
    while (m_state != State::Closing) {
        if (unsentBytes() > OutputHighWater) {
            m_paused = true;
            arm(Wait::Output);
            return;
        }
        switch (m_state) {
        case State::Head: {
            // Blank lines before a request are allowed and skipped.
            while (m_in.startsWith("\r\n"))
                m_in.remove(0, 2);
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            const qint64 maxHead = m_frontend->limits().maxHeaderBytes;
            if (end < 0) {
                if (m_in.size() > maxHead)
                    fail(headersTooLarge());
                else if (hasBareLineBreak(m_in))
                    fail(badFraming()); // would otherwise wait for a CRLF pair that never comes
                return;
            }
            if (end + 4 > maxHead) {
                fail(headersTooLarge());
                return;
            }
            if (!startRequest())
                return;
            break;
        }
        case State::Body:
            if (!takeBody(&m_remaining))
                return;
            finishRequest();
            break;
        case State::ChunkSize: {
            const qsizetype end = m_in.indexOf("\r\n");
            if (end < 0) {
                if (m_in.size() > MaxChunkSizeLine)
                    fail(badFraming());
                return;
            }
            const qint64 size = parseChunkSize(QByteArrayView(m_in).first(end));
            m_in.remove(0, end + 2);
            if (size < 0) {
                fail(badFraming());
                return;
            }
            if (size == 0) {
                m_state = State::Trailer;
                m_trailerBytes = 0;
                break;
            }
            if (m_body.size() + size > m_frontend->limits().maxBodyBytes) {
                fail(ApiError::payloadTooLarge());
                return;
            }
            if (!reserve(size))
                return;
            m_remaining = size;
            m_state = State::ChunkData;
            break;
        }
        case State::ChunkData:
            if (!takeBody(&m_remaining))
                return;
            m_state = State::ChunkEnd;
            break;
        case State::ChunkEnd:
            if (m_in.size() < 2)
                return;
            if (!m_in.startsWith("\r\n")) {
                fail(badFraming());
                return;
            }
            m_in.remove(0, 2);
            m_state = State::ChunkSize;
            break;
        case State::Trailer: {
            const qsizetype end = m_in.indexOf("\r\n");
            const qint64 maxHead = m_frontend->limits().maxHeaderBytes;
            if (end < 0 || m_trailerBytes + end + 2 > maxHead) {
                if (m_trailerBytes + m_in.size() > maxHead)
                    fail(headersTooLarge());
                return;
            }
            const QByteArrayView line = QByteArrayView(m_in).first(end);
            // Trailer fields are checked and then ignored: nothing here reads them.
            if (!line.isEmpty() && !isValidFieldLine(line)) {
                fail(badFraming());
                return;
            }
            const bool last = line.isEmpty();
            m_trailerBytes += end + 2;
            m_in.remove(0, end + 2);
            if (last)
                finishRequest();
            break;
        }
        case State::Closing:
            return;
        }
    }
}

bool HttpConnection::startRequest()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    m_head = RequestHead();
    const HeadProblem problem = parseRequestHead(QByteArrayView(m_in).first(end), m_frontend->limits(), &m_head);
    m_in.remove(0, end + 4);
    if (problem == HeadProblem::TooLarge) {
        fail(headersTooLarge());
        return false;
    }
    if (problem == HeadProblem::Malformed) {
        fail(badFraming());
        return false;
    }
    const bool hasBody = m_head.chunked || m_head.contentLength > 0;
    if (m_head.contentLength > m_frontend->limits().maxBodyBytes) {
        fail(ApiError::payloadTooLarge());
        return false;
    }
    if (m_head.contentLength > 0 && !reserve(m_head.contentLength))
        return false;
    if (hasBody && m_head.expectContinue && !m_head.http10)
        send("HTTP/1.1 100 Continue\r\n\r\n");
    if (m_head.chunked) {
        m_state = State::ChunkSize;
        arm(Wait::Body);
    } else if (m_head.contentLength > 0) {
        m_remaining = m_head.contentLength;
        m_body.reserve(m_remaining);
        m_state = State::Body;
        arm(Wait::Body);
    } else {
        finishRequest();
    }
    return true;
}

bool HttpConnection::takeBody(qint64 *remaining)
{
    const qint64 take = std::min<qint64>(*remaining, m_in.size());
    m_body.append(QByteArrayView(m_in).first(take));
    m_in.remove(0, take);
    *remaining -= take;
    return *remaining == 0;
}

bool HttpConnection::reserve(qint64 bytes)
{
    if (!m_frontend->reserveBody(bytes)) {
        fail(ApiError::busy());
        return false;
    }
    m_reserved += bytes;
    return true;
}

void HttpConnection::releaseBudget()
{
    if (m_reserved > 0)
        m_frontend->releaseBody(m_reserved);
    m_reserved = 0;
}

void HttpConnection::finishRequest()
{
    ApiRequest request = toApiRequest(m_head, std::move(m_body));
    m_body = QByteArray();
    QList<QByteArray> forwardedFor;
    for (const auto &[name, value] : m_head.fields) {
        if (name.compare("x-forwarded-for", Qt::CaseInsensitive) == 0)
            forwardedFor.append(value);
    }
    request.clientAddress = m_frontend->clientAddress(m_peer, forwardedFor);
    // HEAD is answered as GET would be, without the body.
    const bool head = request.method == QHttpServerRequest::Method::Head;
    if (head)
        request.method = QHttpServerRequest::Method::Get;
    const ApiResponse response = m_frontend->router().dispatch(request);
    request.body = QByteArray();
    releaseBudget();
    const bool keepAlive = m_head.keepAlive;
    const bool http10 = m_head.http10;
    m_head = RequestHead();
    answer(response, head, keepAlive ? (http10 ? KeepAlive::Announced : KeepAlive::Implied) : KeepAlive::No);
    if (!keepAlive) {
        closeGracefully();
        return;
    }
    m_state = State::Head;
    arm(Wait::Request);
}

void HttpConnection::answer(const ApiResponse &response, bool head, KeepAlive keepAlive)
{
    QByteArray out;
    out.reserve(256 + (head ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.status != 204)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (keepAlive == KeepAlive::No)
        out += "Connection: close\r\n";
    else if (keepAlive == KeepAlive::Announced)
        out += "Connection: keep-alive\r\n"; // HTTP/1.0 clients close unless told otherwise
    out += "\r\n";
    if (!head)
        out += response.body;
    send(out);
}

void HttpConnection::send(const QByteArray &bytes)
{
    sendOn(m_socket, bytes);
}

void HttpConnection::sendOn(QTcpSocket *socket, const QByteArray &bytes)
{
    // A connection the client has closed or reset takes nothing more. Over TLS that matters:
    // the session is freed as the connection ends, and Qt touches it again on any later write.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    auto *tls = qobject_cast<QSslSocket *>(socket);
    if (tls && !tls->isEncrypted())
        return;
    socket->write(bytes);
    // Encrypted and handed to the TCP socket now rather than from the call Qt queues for it: the
    // client's close may arrive before that call runs, and Qt (6.4) then runs it on the freed
    // session and crashes.
    if (tls)
        tls->flush();
}

void HttpConnection::fail(const ApiError &error)
{
    releaseBudget();
    m_body = QByteArray();
    m_in = QByteArray();
    answer(ApiResponse::error(error), m_head.method == "HEAD", KeepAlive::No);
    closeGracefully();
}

void HttpConnection::closeGracefully()
{
    // The answer goes out, then our side of the stream ends; whatever the client still
    // sends is read and dropped for a moment, because closing with unread data would reset
    // the connection and could destroy the answer before the client has read it.
    m_state = State::Closing;
    m_paused = false;
    m_in = QByteArray();
    releaseBudget();
    arm(Wait::Linger);
    if (unsentBytes() == 0)
        endOutput();
    m_socket->readAll();
}

void HttpConnection::endOutput()
{
    // Over plain TCP only the sending half closes, so that what the client still sends can be
    // read and dropped (see closeGracefully). TLS has to end with its own close message, which
    // Qt sends only when closing the whole connection; a client that never gets it may take the
    // answer for a cut-off one and drop it.
    if (qobject_cast<QSslSocket *>(m_socket))
        m_socket->disconnectFromHost();
    else
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

} // namespace dorvelta::server

#pragma once

#include "http/api_types.h"
#include "http/http_request_head.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace dorvelta::server {

class HttpFrontend;

// One client connection: reads requests one after the other (keep-alive and pipelining),
// frames their bodies, answers each through the router and enforces the time-outs. Any
// framing it cannot read without guessing is answered 400 and ends the connection.
class HttpConnection : public QObject
{
public:
    HttpConnection(QTcpSocket *socket, HttpFrontend *frontend);
    ~HttpConnection() override;

    QTcpSocket *socket() const { return m_socket; }
    // Writes to a connection that is still open; over TLS the data is encrypted at once.
    static void sendOn(QTcpSocket *socket, const QByteArray &bytes);
    bool hasWorkInFlight() const;

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Closing };
    enum class Wait { Request, Body, Output, Linger };
    enum class KeepAlive { No, Implied, Announced };

    void onReadyRead();
    void onBytesWritten();
    void onTimeout();
    void process();
    void processRequests();
    void send(const QByteArray &bytes);
    bool startRequest();
    bool takeBody(qint64 *remaining);
    bool reserve(qint64 bytes);
    void finishRequest();
    void answer(const ApiResponse &response, bool head, KeepAlive keepAlive);
    void fail(const ApiError &error);
    void closeGracefully();
    void arm(Wait wait);
    void releaseBudget();
    qint64 unsentBytes() const;
    void endOutput();

    QTcpSocket *m_socket;
    HttpFrontend *m_frontend;
    QHostAddress m_peer;
    QTimer m_timer;
    Wait m_wait = Wait::Request;
    State m_state = State::Head;
    QByteArray m_in;
    RequestHead m_head;
    QByteArray m_body;
    qint64 m_remaining = 0;   // of the body, or of the current chunk
    qint64 m_trailerBytes = 0;
    qint64 m_reserved = 0;    // taken from the frontend's body allowance
    bool m_paused = false;    // answers are not being read; stop taking requests
    bool m_processing = false;
    bool m_readAgain = false; // data arrived while a request was being answered
};

ApiRequest toApiRequest(const RequestHead &head, QByteArray body);

} // namespace dorvelta::server

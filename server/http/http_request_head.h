#pragma once

#include "http/http_limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace dorvelta::server {

// The request line and header fields of one HTTP/1.x request, checked strictly: anything
// two parsers could read differently (a proxy in front of us and this server) is refused
// rather than guessed at, because that disagreement is how requests get smuggled.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    bool http10 = false;
    QList<QPair<QByteArray, QByteArray>> fields;

    qint64 contentLength = 0;
    bool chunked = false;
    bool keepAlive = true;
    bool expectContinue = false;

    // The first field of that name (names are case-insensitive), or a null array.
    QByteArray field(QByteArrayView name) const;
};

enum class HeadProblem { None, Malformed, TooLarge };

// block is everything before the empty line that ends the headers.
HeadProblem parseRequestHead(QByteArrayView block, const HttpLimits &limits, RequestHead *head);

// A field line of a chunked body's trailer; the same rules as in the headers.
bool isValidFieldLine(QByteArrayView line);

// The size on a chunk-size line ("1a" or "1a;name=value"), or -1 when it is not one.
qint64 parseChunkSize(QByteArrayView line);

} // namespace dorvelta::server

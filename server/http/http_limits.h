#pragma once

#include <QtGlobal>

namespace dorvelta::server {

// What one client may cost the server. The port may be open to the internet, so every
// resource a connection holds (a descriptor, buffered bytes, time) has a bound.
struct HttpLimits {
    int maxConnections = 512;
    int maxConnectionsPerAddress = 32;

    // From the first byte of a request (or from the previous answer on a kept-alive
    // connection) until its headers are complete. Not extended by a trickle of bytes.
    int headerTimeoutMs = 10 * 1000;
    // Longest silence while a body is arriving or an answer is waiting to be read.
    int bodyIdleTimeoutMs = 30 * 1000;
    // After an answer that ends the connection, how long the rest of what the client is
    // still sending is read and dropped, so that closing does not reset the answer away.
    int lingerMs = 2 * 1000;

    qint64 maxHeaderBytes = 32 * 1024;
    int maxHeaderFields = 64;
    // One request's body, however it is framed.
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    // All bodies being received at once, across every connection.
    qint64 bodyBudgetBytes = 64 * 1024 * 1024;
};

} // namespace dorvelta::server

#pragma once

#include <QString>

namespace dorvelta::server {

// Where real mail goes. With no host, mails stay on this machine (console and outbox).
struct SmtpSettings {
    enum class Security {
        StartTls, // plain connection upgraded with STARTTLS; a server that cannot upgrade is refused
        Tls,      // TLS from the first byte ("smtps")
        None,     // no encryption: only for a sink on this machine
    };

    QString host;
    quint16 port = 0; // 0: the usual port of the security mode
    Security security = Security::StartTls;
    QString user;
    QString passwordFile; // the password is read from here at start, never taken from the command line
    QString from;         // "address" or "Name <address>"
    // The send blocks the event loop (see SmtpSender), so these stay short.
    int connectTimeoutMs = 10 * 1000;
    int sendTimeoutMs = 30 * 1000;

    bool enabled() const { return !host.isEmpty(); }
    quint16 effectivePort() const
    {
        if (port != 0)
            return port;
        switch (security) {
        case Security::StartTls:
            return 587;
        case Security::Tls:
            return 465;
        case Security::None:
            break;
        }
        return 25;
    }
};

} // namespace dorvelta::server

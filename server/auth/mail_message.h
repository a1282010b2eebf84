#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvelta::server {

struct Mail {
    QString to;
    QString subject;
    QString body;
};

struct Mailbox {
    QString name; // may be empty
    QString address;
};

// An address as the SMTP envelope and the headers carry it: local@domain in ASCII (a
// non-ASCII domain in its ACE form) with nothing a header or an SMTP command could be
// split on. Empty when the text is not such an address.
QString plainAddress(const QString &text);

// "address" or "Name <address>"; nullopt when the address is not plain or the name holds
// a control character.
std::optional<Mailbox> parseMailbox(const QString &text);

// The whole message for SMTP: RFC 5322 headers (non-ASCII text as RFC 2047 encoded
// words), a text/plain UTF-8 body in 7bit or quoted-printable, CRLF line endings.
// Empty, with *error set, when the recipient or the subject could inject a header.
QByteArray composeMessage(const Mail &mail, const Mailbox &from, const QDateTime &date, QString *error);

// Header text as it goes on the wire: as it is when plain ASCII, else encoded words
// folded onto continuation lines.
QByteArray encodeHeaderText(const QString &text);
// The body lines in quoted-printable, CRLF between lines, none longer than 76 characters.
QByteArray quotedPrintable(const QString &text);

} // namespace dorvelta::server

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

namespace dorvelta::server {

// Whether `address` is one of `proxies` (an IPv4 address also matches its IPv6-mapped form).
bool isListedProxy(const QHostAddress &address, const QList<QHostAddress> &proxies);

// The address a request counts as coming from. Only when the connection itself comes from a
// trusted proxy are the X-Forwarded-For values (every such field, in the order received) read:
// from the right, each entry that is itself a trusted proxy is skipped, and the first one that is
// not is the client. Entries left of it were written by the client and are never believed. An
// entry that is not an IP address ends the walk at the last trusted hop; when every entry is a
// trusted proxy, the left-most one counts. From any other peer, or without the field, the peer
// counts.
QHostAddress forwardedClientAddress(const QHostAddress &peer, const QList<QByteArray> &forwardedFor,
                                    const QList<QHostAddress> &trustedProxies);

} // namespace dorvelta::server

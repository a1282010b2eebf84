/*
 * Works out which address a request counts as coming from. X-Forwarded-For entries are trusted
 * only as far as a chain of listed proxies vouches for them.
 */
#include "http/forwarded_for.h"

namespace dorvelta::server {

namespace {

// One list entry: an address, an IPv6 address in brackets, or a null address.
QHostAddress entryAddress(QByteArrayView entry)
{
    QByteArrayView text = entry.trimmed();
    // Strips the brackets that may surround an IPv6 address.
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.sliced(1, text.size() - 2);
    QHostAddress address;
    if (text.isEmpty() || !address.setAddress(QString::fromLatin1(text)))
        return {};
    return address;
}

} // namespace

bool isListedProxy(const QHostAddress &address, const QList<QHostAddress> &proxies)
{
    for (const QHostAddress &proxy : proxies) {
        if (proxy.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

QHostAddress forwardedClientAddress(const QHostAddress &peer, const QList<QByteArray> &forwardedFor,
                                    const QList<QHostAddress> &trustedProxies)
{
    // A peer that is not a listed proxy cannot vouch for the header, so its own address counts.
    if (!isListedProxy(peer, trustedProxies))
        return peer;
    QList<QByteArray> entries;
    for (const QByteArray &field : forwardedFor)
        entries += field.split(',');
    QHostAddress counted = peer;
    // Walks right to left, from the entry nearest this server. For "c, x, p" sent by a trusted
    // peer, where p is trusted and x is not, the walk skips p and stops at x.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QHostAddress hop = entryAddress(entries[i]);
        // An entry that is not an address ends the walk at the last hop accepted, which may be the
        // peer itself.
        if (hop.isNull())
            return counted;
        counted = hop;
        if (!isListedProxy(hop, trustedProxies))
            return hop;
    }
    // Every entry was a trusted proxy, so the left-most one counts.
    return counted;
}

} // namespace dorvelta::server

/*
 * Keeps, per business, the live client list with one search buffer, and the day's dashboard JSON.
 * Every lookup goes through entry(), which first discards all entries when the database's data
 * version has changed; loaded() fills the client part on first use and search() scans it. The
 * cache holds a reference to the database, which must outlive it.
 */
#include "app/read_cache.h"

#include "domain/client_record.h"
#include "storage/database.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace dorvelta::server {

namespace {

// Enough for every business of a small deployment; beyond it the cache simply starts over.
constexpr int MaxBusinesses = 64;

} // namespace

ReadCache::ReadCache(Database &db)
    : m_db(db)
{
}

void ReadCache::invalidate(const QString &businessId)
{
    m_entries.remove(businessId);
}

ReadCache::Entry &ReadCache::entry(const QString &businessId)
{
    // Any change of the version empties the whole cache before the entry is looked up.
    const qint64 version = m_db.dataVersion();
    if (version != m_dataVersion) {
        m_entries.clear();
        m_dataVersion = version;
    }
    // Adding a 65th business clears everything instead of evicting one; a business already present
    // is kept.
    if (!m_entries.contains(businessId) && m_entries.size() >= MaxBusinesses)
        m_entries.clear();
    // operator[] creates an empty entry for a business seen for the first time.
    return m_entries[businessId];
}

ReadCache::Entry &ReadCache::loaded(const QString &businessId)
{
    Entry &cached = entry(businessId);
    if (cached.hasClients)
        return cached;
    // Clients with deleted_at set are left out; this order fixes the indices that starts and the
    // search hits use.
    const SqlRows rows = m_db.select(
        QStringLiteral("SELECT id, name, contact_name, email, phone, gstin, address, city, notes, created_at, "
                       "updated_at, search_text FROM clients WHERE business_id = ? AND deleted_at IS NULL "
                       "ORDER BY sort_key, rowid"),
        {businessId});
    cached.clients.reserve(rows.size());
    cached.starts.reserve(rows.size());
    for (const SqlRow &row : rows) {
        // Each client's text is followed by a newline: for clients "ab" and "cd" the buffer is ab,
        // newline, cd, newline, with starts 0 and 3.
        cached.starts.append(cached.haystack.size());
        cached.haystack += row.text(QStringLiteral("search_text")).toUtf8();
        cached.haystack += '\n';
        cached.clients.append({QJsonDocument(clientJson(row)).toJson(QJsonDocument::Compact)});
    }
    cached.hasClients = true;
    return cached;
}

ReadCache::Matches ReadCache::search(const QString &businessId, const QString &term)
{
    const Entry &cached = loaded(businessId);
    // The clients list is shared with the entry, and the term is matched byte for byte as given;
    // nothing here changes its case.
    Matches matches{cached.clients, {}};
    QList<qsizetype> &hits = matches.hits;
    if (term.isEmpty()) {
        hits.resize(cached.clients.size());
        std::iota(hits.begin(), hits.end(), 0);
        return matches;
    }
    // UTF-8 is self-synchronising, so a byte match is a match of whole characters.
    const QByteArray needle = term.toUtf8();
    const char *base = cached.haystack.constData();
    qsizetype from = 0;
    for (;;) {
        const void *found = ::memmem(base + from, size_t(cached.haystack.size() - from), needle.constData(),
                                     size_t(needle.size()));
        if (!found)
            break;
        const qsizetype at = static_cast<const char *>(found) - base;
        // The last start not above the match gives the client. With starts 0 and 3, a match of "b"
        // at 1 is client 0 with end 3; it fits, so the scan resumes at 3 and client 0 is not
        // reported twice.
        const auto next = std::upper_bound(cached.starts.cbegin(), cached.starts.cend(), at);
        const qsizetype index = qsizetype(next - cached.starts.cbegin()) - 1;
        const qsizetype end = next == cached.starts.cend() ? cached.haystack.size() : *next;
        if (at + needle.size() <= end) {
            hits.append(index);
            from = end; // one hit per client is enough
        } else {
            from = at + 1; // the match ran into the next client's text
        }
    }
    return matches;
}

const QByteArray *ReadCache::dashboard(const QString &businessId, const QDate &today)
{
    Entry &cached = entry(businessId);
    // The pointer points into the cached entry, so it holds only until a later call on this cache
    // inserts or clears entries; an answer stored on another day, or an empty one, is a miss.
    return cached.dashboardDay == today && !cached.dashboard.isEmpty() ? &cached.dashboard : nullptr;
}

void ReadCache::storeDashboard(const QString &businessId, const QDate &today, const QByteArray &json)
{
    // Going through entry() lets a changed data version clear the cache before the dashboard is
    // stored.
    Entry &cached = entry(businessId);
    cached.dashboardDay = today;
    cached.dashboard = json;
}

} // namespace dorvelta::server

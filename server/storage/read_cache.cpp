#include "storage/read_cache.h"

#include "domain/client_record.h"
#include "storage/database.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <span>

namespace dorvelta::server {

namespace {

// Enough for every business of a small deployment; beyond it the business asked for longest
// ago makes room.
constexpr int MaxBusinesses = 64;

// What a client's answer is made of, plus what the index keeps beside it.
const QString IndexedClientColumns = QStringLiteral("id, name, contact_name, email, phone, gstin, state_code, address, city, notes, "
                                                    "created_at, updated_at, search_text, sort_key");
// Answers kept per business, in list order: the terms being typed right now.
constexpr qsizetype MaxKeptAnswers = 64;

using Slot = quint32;

// A 1-, 2- or 3-byte sequence as one number; the length is part of it so "a" and "\0a"
// stay apart.
quint32 gramKey(const char *bytes, qsizetype length)
{
    quint32 key = quint32(length) << 24;
    for (qsizetype i = 0; i < length; ++i)
        key |= quint32(quint8(bytes[i])) << (8 * (length - 1 - i));
    return key;
}

// Every distinct sequence of up to three bytes in `text`.
std::vector<quint32> gramsOf(const QByteArray &text)
{
    std::vector<quint32> keys;
    keys.reserve(size_t(text.size()) * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (qsizetype n = 1; n <= 3 && i + n <= text.size(); ++n)
            keys.push_back(gramKey(text.constData() + i, n));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Keeps the elements of `into` that are also in `other`; both ascending. Gallops through
// `other`, so a short list against a long one costs the short one's length times a log.
void intersect(std::vector<Slot> &into, std::span<const Slot> other)
{
    size_t kept = 0;
    auto from = other.begin();
    for (const Slot slot : into) {
        size_t step = 1;
        auto probe = from;
        while (probe != other.end() && *probe < slot) {
            from = probe;
            probe = size_t(other.end() - probe) > step ? probe + step : other.end();
            step *= 2;
        }
        from = std::lower_bound(from, probe, slot);
        if (from == other.end())
            break;
        if (*from == slot)
            into[kept++] = slot;
    }
    into.resize(kept);
}

} // namespace

class ReadCache::ClientIndex
{
public:
    void add(const QString &id, const QByteArray &json, const QString &searchText, const QString &sortKey)
    {
        if (m_slotOfId.contains(id))
            return;
        const Slot slot = Slot(m_clients.size());
        m_clients.push_back({json, searchText.toUtf8(), sortKey.toUtf8()});
        m_slotOfId.insert(id, slot);
        // New slots are the largest, so every list stays ascending by appending.
        for (const quint32 key : gramsOf(m_clients.back().text))
            m_postings[key].push_back(slot);
        // SQLite orders text by its bytes; among equal names the newer row comes last.
        const QByteArray &key = m_clients.back().sortKey;
        const auto at = std::upper_bound(m_order.begin(), m_order.end(), key, [this](const QByteArray &k, Slot s) {
            return k < m_clients[s].sortKey;
        });
        const size_t position = size_t(at - m_order.begin());
        m_order.insert(at, slot);
        m_rank.push_back(0);
        renumberFrom(position);
        const QByteArray &text = m_clients.back().text;
        for (Answer &answer : m_answers) {
            if (::memmem(text.constData(), size_t(text.size()), answer.term.constData(), size_t(answer.term.size())))
                answer.found.insert(std::lower_bound(answer.found.begin(), answer.found.end(), slot, byRank()), slot);
        }
    }

    // A client as read with IndexedClientColumns.
    void add(const SqlRow &row)
    {
        add(row.text(QStringLiteral("id")), QJsonDocument(clientJson(row)).toJson(QJsonDocument::Compact),
            row.text(QStringLiteral("search_text")), row.text(QStringLiteral("sort_key")));
    }

    void remove(const QString &id)
    {
        const auto found = m_slotOfId.constFind(id);
        if (found == m_slotOfId.cend())
            return;
        const Slot slot = *found;
        m_slotOfId.erase(found);
        for (Answer &answer : m_answers) {
            const auto at = std::lower_bound(answer.found.begin(), answer.found.end(), slot, byRank());
            if (at != answer.found.end() && *at == slot)
                answer.found.erase(at);
        }
        Client &client = m_clients[slot];
        for (const quint32 key : gramsOf(client.text)) {
            std::vector<Slot> &list = m_postings[key];
            const auto at = std::lower_bound(list.begin(), list.end(), slot);
            if (at != list.end() && *at == slot)
                list.erase(at);
            if (list.empty())
                m_postings.remove(key);
        }
        const size_t position = m_rank[slot];
        m_order.erase(m_order.begin() + qsizetype(position));
        renumberFrom(position);
        // The slot stays taken so that the lists keep their order; its data goes.
        client = {};
    }

    Page page(const QByteArray &term, qsizetype offset, qsizetype limit)
    {
        Page answer;
        const std::vector<Slot> &found = term.isEmpty() ? m_order : matching(term);
        answer.total = qint64(found.size());
        for (qsizetype i = offset; i < qsizetype(found.size()) && i < offset + limit; ++i)
            answer.rows.append(m_clients[found[size_t(i)]].json);
        return answer;
    }

private:
    struct Client {
        QByteArray json;
        QByteArray text;
        QByteArray sortKey;
    };

    // Clients holding every 3-byte sequence of the term, ascending; a superset of the answer.
    std::vector<Slot> candidates(const QByteArray &term) const
    {
        std::vector<const std::vector<Slot> *> lists;
        for (qsizetype i = 0; i + 3 <= term.size(); ++i) {
            const auto list = m_postings.constFind(gramKey(term.constData() + i, 3));
            if (list == m_postings.cend())
                return {};
            lists.push_back(&*list);
        }
        std::sort(lists.begin(), lists.end(), [](auto *a, auto *b) { return a->size() < b->size(); });
        lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
        std::vector<Slot> result(lists.front()->begin(), lists.front()->end());
        for (size_t i = 1; i < lists.size() && !result.empty(); ++i)
            intersect(result, *lists[i]);
        return result;
    }

    // Every client holding the term, in list order. A term asked before is answered from
    // what was kept, which adding and removing clients keep up to date.
    const std::vector<Slot> &matching(const QByteArray &term)
    {
        ++m_uses;
        for (Answer &answer : m_answers) {
            if (answer.term == term) {
                answer.lastUse = m_uses;
                return answer.found;
            }
        }
        std::vector<Slot> verified;
        std::span<const Slot> matches;
        if (term.size() <= 3) {
            // The list of the term itself is the exact answer.
            const auto list = m_postings.constFind(gramKey(term.constData(), term.size()));
            if (list != m_postings.cend())
                matches = *list;
        } else {
            verified = candidates(term);
            std::erase_if(verified, [&](Slot s) {
                const QByteArray &text = m_clients[s].text;
                return !::memmem(text.constData(), size_t(text.size()), term.constData(), size_t(term.size()));
            });
            matches = verified;
        }
        if (m_answers.size() >= MaxKeptAnswers) {
            m_answers.erase(std::min_element(m_answers.begin(), m_answers.end(),
                                             [](const Answer &a, const Answer &b) { return a.lastUse < b.lastUse; }));
        }
        m_answers.push_back({term, inListOrder(matches), m_uses});
        return m_answers.back().found;
    }

    std::vector<Slot> inListOrder(std::span<const Slot> matches) const
    {
        std::vector<Slot> out;
        out.reserve(matches.size());
        if (matches.size() * 8 >= m_order.size()) {
            // Many matches: mark them and walk the list once.
            std::vector<bool> hit(m_clients.size());
            for (const Slot slot : matches)
                hit[slot] = true;
            for (const Slot slot : m_order) {
                if (hit[slot])
                    out.push_back(slot);
            }
            return out;
        }
        out.assign(matches.begin(), matches.end());
        std::sort(out.begin(), out.end(), byRank());
        return out;
    }

    struct ByRank {
        const std::vector<quint32> &rank;
        bool operator()(Slot a, Slot b) const { return rank[a] < rank[b]; }
    };
    ByRank byRank() const { return {m_rank}; }

    void renumberFrom(size_t position)
    {
        for (size_t i = position; i < m_order.size(); ++i)
            m_rank[m_order[i]] = quint32(i);
    }

    std::vector<Client> m_clients;          // by slot, removed ones emptied
    std::vector<Slot> m_order;              // the clients not removed, in list order
    std::vector<quint32> m_rank;            // by slot: its position in m_order
    QHash<QString, Slot> m_slotOfId;
    QHash<quint32, std::vector<Slot>> m_postings; // sequence -> clients holding it, ascending

    struct Answer {
        QByteArray term;
        std::vector<Slot> found; // in list order
        quint64 lastUse = 0;
    };
    std::vector<Answer> m_answers;
    quint64 m_uses = 0;
};

ReadCache::ReadCache(Database &db, bool enabled)
    : m_db(db), m_enabled(enabled)
{
}

ReadCache::~ReadCache() = default;

ReadCache::Entry &ReadCache::entry(const QString &businessId)
{
    // The mark is read before anything is loaded: a write landing in between makes the next
    // use load again rather than keep an answer that misses it.
    const qint64 mark = m_db.changeMark(businessId);
    if (!m_entries.contains(businessId) && m_entries.size() >= MaxBusinesses) {
        // The business asked for longest ago makes room; the others keep what they have.
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    Entry &cached = m_entries[businessId];
    cached.lastUse = ++m_uses;
    if (cached.mark != mark) {
        std::shared_ptr<ClientIndex> clients = std::move(cached.clients);
        const qint64 clientChange = cached.clientChange;
        cached = Entry();
        cached.mark = mark;
        cached.lastUse = m_uses;
        if (clients && m_db.dialect().tracksClientChanges()) {
            cached.clients = std::move(clients);
            cached.clientChange = clientChange;
            catchUpClients(businessId, cached);
        }
    }
    return cached;
}

void ReadCache::catchUpClients(const QString &businessId, Entry &cached)
{
    const SqlRows rows = m_db.select(
        QStringLiteral("SELECT %1, deleted_at, change_seq FROM clients WHERE business_id = ? AND change_seq > ? "
                       "ORDER BY change_seq").arg(IndexedClientColumns),
        {businessId, cached.clientChange});
    for (const SqlRow &row : rows) {
        const QString id = row.text(QStringLiteral("id"));
        // Removed, or changed: either way the old entry goes; a changed one comes back as it is now.
        cached.clients->remove(id);
        if (row.isNull(QStringLiteral("deleted_at")))
            cached.clients->add(row);
        cached.clientChange = row.integer(QStringLiteral("change_seq"));
    }
}

ReadCache::ClientIndex &ReadCache::loaded(const QString &businessId)
{
    Entry &cached = entry(businessId);
    if (cached.clients)
        return *cached.clients;
    ++m_loads;
    ++m_changes;
    const bool tracked = m_db.dialect().tracksClientChanges();
    // The newest change number is read before the clients: a change committed in between is
    // then read again on the next catch-up rather than missed.
    if (tracked) {
        cached.clientChange = m_db.selectOne(QStringLiteral("SELECT COALESCE(MAX(change_seq), 0) AS n FROM clients "
                                                            "WHERE business_id = ?"),
                                             {businessId})->integer(QStringLiteral("n"));
    }
    const SqlRows rows = m_db.select(
        QStringLiteral("SELECT %1 FROM clients WHERE business_id = ? AND deleted_at IS NULL ORDER BY sort_key, rowid")
            .arg(IndexedClientColumns),
        {businessId});
    auto index = std::make_shared<ClientIndex>();
    for (const SqlRow &row : rows)
        index->add(row);
    cached.clients = std::move(index);
    return *cached.clients;
}

ReadCache::Page ReadCache::search(const QString &businessId, const QString &term, qsizetype offset, qsizetype limit)
{
    if (!m_enabled)
        return searchDatabase(businessId, term, offset, limit);
    // UTF-8 is self-synchronising, so a byte match is a match of whole characters.
    return loaded(businessId).page(term.toUtf8(), offset, limit);
}

std::optional<qint64> ReadCache::clientCount(const QString &businessId)
{
    if (!m_enabled)
        return std::nullopt;
    const Entry &cached = entry(businessId);
    if (!cached.clients)
        return std::nullopt;
    return cached.clients->page(QByteArray(), 0, 0).total;
}

ReadCache::Page ReadCache::searchDatabase(const QString &businessId, const QString &term, qsizetype offset,
                                          qsizetype limit)
{
    const SqlDialect &dialect = m_db.dialect();
    QString where = QStringLiteral("business_id = ? AND deleted_at IS NULL");
    QVariantList binds{businessId};
    if (!term.isEmpty()) {
        where += QStringLiteral(" AND ") + dialect.contains(QStringLiteral("search_text"));
        binds.append(dialect.containsValue(term));
    }
    QVariantList pageBinds = binds;
    pageBinds << qint64(limit) << qint64(offset);
    const SqlRows rows = m_db.select(
        QStringLiteral("SELECT id, name, contact_name, email, phone, gstin, state_code, address, city, notes, created_at, "
                       "updated_at, COUNT(*) OVER () AS total_count FROM clients WHERE %1 "
                       "ORDER BY sort_key, rowid LIMIT ? OFFSET ?").arg(where),
        pageBinds);
    Page page;
    for (const SqlRow &row : rows)
        page.rows.append(QJsonDocument(clientJson(row)).toJson(QJsonDocument::Compact));
    page.total = !rows.isEmpty() ? rows.first().integer(QStringLiteral("total_count"))
                 : offset == 0   ? 0
                                 : m_db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM clients WHERE %1").arg(where),
                                                  binds)->integer(QStringLiteral("n"));
    return page;
}

void ReadCache::clientAdded(const QString &businessId, const QString &clientId, const QByteArray &json,
                            const QString &searchText, const QString &sortKey)
{
    if (!m_enabled)
        return;
    Entry &cached = entry(businessId);
    ++m_changes;
    if (cached.clients)
        cached.clients->add(clientId, json, searchText, sortKey);
}

void ReadCache::clientRemoved(const QString &businessId, const QString &clientId)
{
    if (!m_enabled)
        return;
    Entry &cached = entry(businessId);
    ++m_changes;
    if (cached.clients)
        cached.clients->remove(clientId);
}

void ReadCache::clientChanged(const QString &businessId, const QString &clientId, const QByteArray &json,
                              const QString &searchText, const QString &sortKey)
{
    if (!m_enabled)
        return;
    Entry &cached = entry(businessId);
    ++m_changes;
    // Its old text and place in the list go with the old entry.
    if (cached.clients) {
        cached.clients->remove(clientId);
        cached.clients->add(clientId, json, searchText, sortKey);
    }
}

void ReadCache::dropDashboard(const QString &businessId)
{
    const auto found = m_entries.find(businessId);
    if (found != m_entries.end())
        found->dashboard.clear();
}

void ReadCache::forget(const QString &businessId)
{
    m_entries.remove(businessId);
}

const QByteArray *ReadCache::dashboard(const QString &businessId, const QDate &today)
{
    if (!m_enabled)
        return nullptr;
    Entry &cached = entry(businessId);
    return cached.dashboardDay == today && !cached.dashboard.isEmpty() ? &cached.dashboard : nullptr;
}

void ReadCache::storeDashboard(const QString &businessId, const QDate &today, const QByteArray &json)
{
    // As with the counts: stored under the mark of the lookup that found it missing.
    const auto found = m_entries.find(businessId);
    if (!m_enabled || found == m_entries.end())
        return;
    found->dashboardDay = today;
    found->dashboard = json;
    ++m_changes;
}

} // namespace dorvelta::server

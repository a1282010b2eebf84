#include "storage/read_cache.h"

#include "domain/client_record.h"
#include "storage/database.h"

#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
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
// List pages kept per business: the first pages of each kind, as the app asks for them.
constexpr qsizetype MaxKeptPages = 16;

using Slot = quint32;

// Clients read per statement while an index is built: the rows of a whole large business at
// once would take several times the index's own size, and the heap keeps that high-water mark.
constexpr int LoadBatch = 2000;

// A 3-byte sequence as one number.
quint32 gramKey(const char *bytes)
{
    return quint32(quint8(bytes[0])) << 16 | quint32(quint8(bytes[1])) << 8 | quint32(quint8(bytes[2]));
}

// Every distinct 3-byte sequence in `text`, and its last two bytes followed by a zero byte (which
// no search text holds): so every 2-byte sequence of the text starts some sequence listed.
std::vector<quint32> gramsOf(QByteArrayView text)
{
    std::vector<quint32> keys;
    if (text.size() < 2)
        return keys;
    keys.reserve(size_t(text.size()) - 1);
    for (qsizetype i = 0; i + 3 <= text.size(); ++i)
        keys.push_back(gramKey(text.data() + i));
    const char end[3] = {text[text.size() - 2], text[text.size() - 1], '\0'};
    keys.push_back(gramKey(end));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool holds(QByteArrayView text, const QByteArray &term)
{
    return ::memmem(text.data(), size_t(text.size()), term.constData(), size_t(term.size())) != nullptr;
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

// Per client: its answer, and one buffer with its search text then its sort key. Postings only
// for 3-byte sequences, as plain ascending arrays of slots: a 2-byte term is the union of the
// lists of the sequences it starts, and a 1-byte one (held by nearly everyone) is answered by
// reading the texts once and kept; that saves the two longest kinds of list. Ids are kept as the 16 bytes of the UUID
// they are.
class ReadCache::ClientIndex
{
public:
    void add(const QString &id, const QByteArray &json, const QString &searchText, const QString &sortKey)
    {
        if (slotOf(id))
            return;
        const Slot slot = Slot(m_clients.size());
        const QByteArray text = searchText.toUtf8();
        m_clients.push_back({json, text + sortKey.toUtf8(), quint32(text.size())});
        remember(id, slot);
        // New slots are the largest, so every list stays ascending by appending.
        for (const quint32 key : gramsOf(textOf(slot)))
            m_postings[key].push_back(slot);
        // SQLite orders text by its bytes; among equal names the newer row comes last.
        const QByteArrayView key = sortKeyOf(slot);
        const auto at = std::upper_bound(m_order.begin(), m_order.end(), key, [this](QByteArrayView k, Slot s) {
            return k < sortKeyOf(s);
        });
        const size_t position = size_t(at - m_order.begin());
        m_order.insert(at, slot);
        m_rank.push_back(0);
        renumberFrom(position);
        for (Answer &answer : m_answers) {
            if (holds(textOf(slot), answer.term))
                answer.found.insert(std::lower_bound(answer.found.begin(), answer.found.end(), slot, byRank()), slot);
        }
    }

    // A client as read with IndexedClientColumns.
    void add(const SqlRow &row)
    {
        add(row.text(QStringLiteral("id")), QJsonDocument(clientJson(row)).toJson(QJsonDocument::Compact),
            row.text(QStringLiteral("search_text")), row.text(QStringLiteral("sort_key")));
    }

    // After a load: lists grown by doubling give back what they do not use.
    void settle()
    {
        for (std::vector<Slot> &list : m_postings)
            list.shrink_to_fit();
        m_clients.shrink_to_fit();
    }

    void remove(const QString &id)
    {
        const std::optional<Slot> found = slotOf(id);
        if (!found)
            return;
        const Slot slot = *found;
        forget(id);
        for (Answer &answer : m_answers) {
            const auto at = std::lower_bound(answer.found.begin(), answer.found.end(), slot, byRank());
            if (at != answer.found.end() && *at == slot)
                answer.found.erase(at);
        }
        for (const quint32 key : gramsOf(textOf(slot))) {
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
        m_clients[slot] = {};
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

    qint64 count() const { return qint64(m_order.size()); }

    // What the index holds on the heap, counted from its containers' capacities (the answers
    // kept for recent terms aside).
    qint64 bytes() const
    {
        const auto text = [](const QByteArray &b) { return b.capacity() > 0 ? b.capacity() + 16 + 8 : 0; };
        qint64 total = qint64(m_clients.capacity() * sizeof(Client) + (m_order.capacity() + m_rank.capacity()) * sizeof(Slot));
        for (const Client &client : m_clients)
            total += text(client.json) + text(client.keys);
        for (const std::vector<Slot> &list : m_postings)
            total += qint64(list.capacity() * sizeof(Slot)) + 48;
        total += qint64(m_slotOfUuid.size()) * 32 + qint64(m_slotOfOtherId.size()) * 64;
        return total;
    }

private:
    struct Client {
        QByteArray json;
        QByteArray keys;      // the search text, then the sort key
        quint32 textLength = 0;
    };

    QByteArrayView textOf(Slot slot) const { return QByteArrayView(m_clients[slot].keys).first(m_clients[slot].textLength); }
    QByteArrayView sortKeyOf(Slot slot) const { return QByteArrayView(m_clients[slot].keys).sliced(m_clients[slot].textLength); }

    // The UUID an id is written as, or nothing for an id in any other form.
    static std::optional<QUuid> uuidOf(const QString &id)
    {
        const QUuid uuid = QUuid::fromString(id);
        if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != id)
            return std::nullopt;
        return uuid;
    }
    std::optional<Slot> slotOf(const QString &id) const
    {
        if (const auto uuid = uuidOf(id)) {
            const auto found = m_slotOfUuid.constFind(*uuid);
            return found == m_slotOfUuid.cend() ? std::nullopt : std::optional<Slot>(*found);
        }
        const auto found = m_slotOfOtherId.constFind(id);
        return found == m_slotOfOtherId.cend() ? std::nullopt : std::optional<Slot>(*found);
    }
    void remember(const QString &id, Slot slot)
    {
        if (const auto uuid = uuidOf(id))
            m_slotOfUuid.insert(*uuid, slot);
        else
            m_slotOfOtherId.insert(id, slot);
    }
    void forget(const QString &id)
    {
        if (const auto uuid = uuidOf(id))
            m_slotOfUuid.remove(*uuid);
        else
            m_slotOfOtherId.remove(id);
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
        std::vector<Slot> found;
        if (term.size() == 1) {
            // No list for one byte, which nearly every client holds: the texts are read in list order.
            for (const Slot slot : m_order) {
                if (holds(textOf(slot), term))
                    found.push_back(slot);
            }
        } else if (term.size() == 2) {
            // The clients of every sequence the two bytes start, the ending one included.
            for (int next = 0; next < 256; ++next) {
                const char gram[3] = {term[0], term[1], char(next)};
                const auto list = m_postings.constFind(gramKey(gram));
                if (list != m_postings.cend())
                    found.insert(found.end(), list->begin(), list->end());
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            found = inListOrder(found);
        } else {
            // Clients holding every 3-byte sequence of the term, then checked for the whole term.
            std::vector<const std::vector<Slot> *> lists;
            for (qsizetype i = 0; i + 3 <= term.size(); ++i) {
                const auto list = m_postings.constFind(gramKey(term.constData() + i));
                if (list == m_postings.cend()) {
                    lists.clear();
                    break;
                }
                lists.push_back(&*list);
            }
            if (!lists.empty()) {
                std::sort(lists.begin(), lists.end(), [](auto *a, auto *b) { return a->size() < b->size(); });
                lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
                found.assign(lists.front()->begin(), lists.front()->end());
                for (size_t i = 1; i < lists.size() && !found.empty(); ++i)
                    intersect(found, *lists[i]);
                std::erase_if(found, [&](Slot s) { return !holds(textOf(s), term); });
                found = inListOrder(found);
            }
        }
        if (m_answers.size() >= MaxKeptAnswers) {
            m_answers.erase(std::min_element(m_answers.begin(), m_answers.end(),
                                             [](const Answer &a, const Answer &b) { return a.lastUse < b.lastUse; }));
        }
        m_answers.push_back({term, std::move(found), m_uses});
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
    QHash<QUuid, Slot> m_slotOfUuid;
    QHash<QString, Slot> m_slotOfOtherId;   // ids that are not UUIDs (written by hand or by a test)
    QHash<quint32, std::vector<Slot>> m_postings; // 3-byte sequence -> clients holding it, ascending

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
    // In list order, a batch at a time, each picking up after the last row of the one before.
    auto index = std::make_shared<ClientIndex>();
    QVariantList after;
    for (;;) {
        const SqlRows rows = after.isEmpty()
            ? m_db.select(QStringLiteral("SELECT %1, rowid AS load_row FROM clients WHERE business_id = ? AND deleted_at IS NULL "
                                         "ORDER BY sort_key, rowid LIMIT %2").arg(IndexedClientColumns).arg(LoadBatch),
                          {businessId})
            : m_db.select(QStringLiteral("SELECT %1, rowid AS load_row FROM clients WHERE business_id = ? AND deleted_at IS NULL "
                                         "AND sort_key >= ? AND (sort_key > ? OR rowid > ?) "
                                         "ORDER BY sort_key, rowid LIMIT %2").arg(IndexedClientColumns).arg(LoadBatch),
                          QVariantList{businessId} + after);
        for (const SqlRow &row : rows)
            index->add(row);
        if (rows.size() < LoadBatch)
            break;
        const QString key = rows.last().text(QStringLiteral("sort_key"));
        after = {key, key, rows.last().integer(QStringLiteral("load_row"))};
    }
    index->settle();
    cached.clients = std::move(index);
    return *cached.clients;
}

void ReadCache::warmUp()
{
    if (!m_enabled)
        return;
    const SqlRows largest = m_db.select(
        QStringLiteral("SELECT business_id, COUNT(*) AS n FROM clients WHERE deleted_at IS NULL GROUP BY business_id "
                       "ORDER BY n DESC LIMIT %1").arg(MaxBusinesses));
    for (const SqlRow &row : largest)
        loaded(row.text(QStringLiteral("business_id")));
#ifdef __GLIBC__
    // The rows read while building are freed by now; hand their pages back rather than keep the
    // high-water mark for the life of the process.
    ::malloc_trim(0);
#endif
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
    return cached.clients->count();
}

std::optional<qint64> ReadCache::indexBytes(const QString &businessId) const
{
    const auto found = m_entries.constFind(businessId);
    if (found == m_entries.cend() || !found->clients)
        return std::nullopt;
    return found->clients->bytes();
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
    if (found != m_entries.end()) {
        found->dashboard.clear();
        found->pages.clear();
    }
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

const QByteArray *ReadCache::listPage(const QString &businessId, const QDate &today, const QString &key)
{
    if (!m_enabled)
        return nullptr;
    Entry &cached = entry(businessId);
    if (cached.pagesDay != today)
        return nullptr;
    const auto found = cached.pages.constFind(key);
    return found == cached.pages.cend() ? nullptr : &*found;
}

void ReadCache::storeListPage(const QString &businessId, const QDate &today, const QString &key, const QByteArray &page)
{
    // As with the figures: stored under the mark of the lookup that found it missing.
    const auto found = m_entries.find(businessId);
    if (!m_enabled || found == m_entries.end())
        return;
    if (found->pagesDay != today || found->pages.size() >= MaxKeptPages)
        found->pages.clear();
    found->pagesDay = today;
    found->pages.insert(key, page);
    ++m_changes;
}

} // namespace dorvelta::server

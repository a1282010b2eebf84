#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace dorvelta::server {

class Database;

// Answers per business that cost a scan of the whole business to compute and little to
// keep: the client search list and the dashboard figures.
//
// Client search runs on an index of every 1-, 2- and 3-byte sequence of each client's
// search text (UTF-8), kept in memory and changed in place when a client is added,
// changed or removed. A term of up to three bytes is answered by one list of the index as it stands;
// a longer one by the intersection of its 3-byte sequences, each candidate then checked
// for the whole term. Either way the cost follows the number of matches, not of clients.
// The answers of the last terms asked are kept in list order and changed in place too, so
// a term asked again (a broad one above all) costs only its page.
// A write by another process to the same database drops the business's answers before
// they are used again: only this process knows its own changes. Every use asks the
// database for its change mark (SQLite's data_version for the whole file; on PostgreSQL
// the other processes' write counts of that business), so an answer is never older than a
// write another process has finished. On PostgreSQL the client index is then brought up
// to date from the clients changed since it last looked (their change numbers) instead of
// being read again whole.
//
// Switched off, every question goes to the database (on PostgreSQL client search then runs
// on the trigram index).
class ReadCache
{
public:
    explicit ReadCache(Database &db, bool enabled = true);
    ~ReadCache();

    struct Page {
        QList<QByteArray> rows; // each client's JSON, in list order
        qint64 total = 0;       // matches in all
    };

    // The business's clients that are not removed, in list order (name, then age), whose
    // name, contact, e-mail or GSTIN contains the lower-cased term; all of them for an
    // empty term. Only the rows of the page are copied.
    Page search(const QString &businessId, const QString &term, qsizetype offset, qsizetype limit);

    // Loads the client indexes of the businesses with the most clients, as many as are kept.
    // Called before the server listens: a large business's index takes a while to build, and
    // built on its first search it would hold up every request queued behind that one.
    void warmUp();

    // How many clients the business has, when its index is loaded (nothing with the cache off).
    std::optional<qint64> clientCount(const QString &businessId);

    // What the business's client index holds on the heap, when it is loaded.
    std::optional<qint64> indexBytes(const QString &businessId) const;

    // Successful client writes, applied to a business's index only if it is loaded.
    void clientAdded(const QString &businessId, const QString &clientId, const QByteArray &json,
                     const QString &searchText, const QString &sortKey);
    void clientRemoved(const QString &businessId, const QString &clientId);
    void clientChanged(const QString &businessId, const QString &clientId, const QByteArray &json,
                       const QString &searchText, const QString &sortKey);

    // Any successful write of the business may change its figures and its document lists.
    void dropDashboard(const QString &businessId);
    // Everything kept for the business, after a write it was told of was undone.
    void forget(const QString &businessId);
    const QByteArray *dashboard(const QString &businessId, const QDate &today);
    void storeDashboard(const QString &businessId, const QDate &today, const QByteArray &json);

    // Document list pages as answered, by a key of the caller's (kind, page), kept like the
    // figures: until the business writes anything or the date changes (a quotation's status
    // follows the date).
    const QByteArray *listPage(const QString &businessId, const QDate &today, const QString &key);
    void storeListPage(const QString &businessId, const QDate &today, const QString &key, const QByteArray &page);

    // How many times a business's clients were read from the database; tests watch it.
    qint64 loads() const { return m_loads; }
    // Counts every time anything was kept or changed: equal before and after a piece of work
    // means the work left the cache as it was.
    qint64 changes() const { return m_changes; }

    class ClientIndex;

private:
    struct Entry {
        qint64 mark = -1;
        std::shared_ptr<ClientIndex> clients;
        qint64 clientChange = 0; // the newest client change number the index holds
        QDate dashboardDay;
        QByteArray dashboard;
        QDate pagesDay;
        QHash<QString, QByteArray> pages;
        quint64 lastUse = 0;
    };

    Entry &entry(const QString &businessId);
    ClientIndex &loaded(const QString &businessId);
    void catchUpClients(const QString &businessId, Entry &cached);
    Page searchDatabase(const QString &businessId, const QString &term, qsizetype offset, qsizetype limit);

    Database &m_db;
    bool m_enabled;
    QHash<QString, Entry> m_entries;
    qint64 m_loads = 0;
    qint64 m_changes = 0;
    quint64 m_uses = 0;
};

} // namespace dorvelta::server

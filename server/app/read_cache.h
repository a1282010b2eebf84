#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace dorvelta::server {

class Database;

// Answers per business that cost a scan of the whole business to compute and little to
// keep: the client search list and the dashboard figures. Every write request of a
// business drops that business's entries; a write by another process on the same file
// (seen through SQLite's data_version) drops them all.
class ReadCache
{
public:
    struct Client {
        QByteArray json; // the client record, serialised once
    };

    explicit ReadCache(Database &db);

    // One answer of search(): the positions always index the list they came with, even
    // when another process's write reloads the cache before they are used.
    struct Matches {
        QList<Client> clients; // shares the cached list, no copy
        QList<qsizetype> hits;
    };

    void invalidate(const QString &businessId);
    // The business's clients that are not removed, in list order (name, then age), and the
    // positions of those whose name, contact, e-mail or GSTIN contains the lower-cased
    // term; all of them for an empty term.
    Matches search(const QString &businessId, const QString &term);
    const QByteArray *dashboard(const QString &businessId, const QDate &today);
    void storeDashboard(const QString &businessId, const QDate &today, const QByteArray &json);

private:
    struct Entry {
        bool hasClients = false;
        QList<Client> clients;
        // Every client's search text in UTF-8, one after the other, so one search runs
        // over a single buffer; starts[i] is where client i begins.
        QByteArray haystack;
        QList<qsizetype> starts;
        QDate dashboardDay;
        QByteArray dashboard;
    };

    Entry &entry(const QString &businessId);
    Entry &loaded(const QString &businessId);

    Database &m_db;
    QHash<QString, Entry> m_entries;
    qint64 m_dataVersion = -1;
};

} // namespace dorvelta::server

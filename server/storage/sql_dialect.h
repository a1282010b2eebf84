#pragma once

#include <QString>
#include <QStringList>

namespace dorvelta::server {

enum class SqlEngine { Sqlite, Postgres };

// Everything the two engines say differently, in one place per engine. The routes and
// the schema are written once, in SQLite's words plus the few names below; PostgreSQL
// gets them translated here.
//
// On PostgreSQL every table has a `rowid` column filled from an identity, so that
// "ORDER BY …, rowid" keeps its meaning (the order rows were added) on both engines.
class SqlDialect
{
public:
    static const SqlDialect &of(SqlEngine engine);

    SqlEngine engine() const { return m_engine; }
    const char *driverName() const;

    // A schema statement as the engine must read it. The schema's words: plain SQLite, plus
    // columns declared without a type ("rate NOT NULL") for amounts that keep what the
    // client sent, and "COLLATE NOCASE" for case-blind ordering.
    QString schema(const QString &statement) const;
    // Statements only this engine needs after schema step `step` (1-based).
    QStringList schemaExtras(int step) const;

    // `column` ordered without regard to letter case.
    QString caseBlind(const QString &column) const;
    // "column is one of the texts of a JSON array" bound as one value, in a form that reads the
    // column's index once per text (PostgreSQL cannot tell how long the array is and would
    // otherwise plan a scan of the whole table for longer lists).
    QString inJsonTextList(const QString &column) const;

    // What opens a write transaction. On both engines only one write transaction runs at
    // a time (SQLite's write lock, PostgreSQL's transaction-scoped advisory lock), so a
    // transaction that reads a counter and writes it back never races another process.
    QStringList beginWrite() const;
    // Inside an open transaction: a row whose "got" says whether the write lock was free and
    // is now held (always on SQLite, where BEGIN IMMEDIATE took it).
    QString tryWriteLock() const;
    // PostgreSQL: how long a request's statement, lock wait and open transaction may last, so
    // that one stopped or stuck process never holds up the others for long.
    QStringList requestLimits() const;

    // Reading and writing the schema version; the first statements make its table where
    // the engine needs one (run inside a write transaction).
    QStringList prepareSchemaVersion() const;
    QString readSchemaVersion() const;
    QStringList writeSchemaVersion(int version) const;

    // One value that changes when another connection has written to the business (see
    // Database::changeMark). The SQLite form takes no values; the PostgreSQL one takes the
    // business id and this connection's writer name.
    QString changeMark() const;

    // Whether clients carry a change number (change_seq) that grows with every write of a
    // client, in commit order, so a cache can read only what changed since it last looked.
    bool tracksClientChanges() const { return m_engine == SqlEngine::Postgres; }

    // A text column read as its stored UTF-8 bytes, with no conversion on the way (SQLite
    // hands over the bytes of a BLOB as they are). PostgreSQL's driver reads text as text.
    QString utf8Bytes(const QString &column) const;

    // Substring search: "<column> <contains()>" with containsValue(term) bound. PostgreSQL's
    // form is served by the trigram index on the clients' search text.
    QString contains(const QString &column) const;
    QString containsValue(const QString &term) const;

    // "<expression> holds the bound text": a plain substring test, no pattern characters.
    QString holds(const QString &expression) const;

private:
    explicit SqlDialect(SqlEngine engine) : m_engine(engine) {}
    SqlEngine m_engine;
};

} // namespace dorvelta::server

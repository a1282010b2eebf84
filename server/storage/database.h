#pragma once

#include "storage/sql_dialect.h"

#include <QHash>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

class QSqlQuery;

namespace dorvelta::server {

// A storage failure. Most are our fault, not the caller's, and end in a 500; two kinds are
// told apart because the caller can do something about them: the write lock (or a statement)
// waited too long, so trying again in a moment works (503); and the disk is full, so nothing
// could be saved until space is made (507).
struct DatabaseError : std::runtime_error {
    enum class Kind { Failed, Busy, StorageFull };
    explicit DatabaseError(const std::string &what, Kind kind = Kind::Failed)
        : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

class SqlRow
{
public:
    SqlRow(QSharedPointer<const QHash<QString, int>> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    QVariant value(const QString &column) const;
    // By place in the statement's column list: for loops over many rows, where looking the
    // name up each time would cost more than the value.
    const QVariant &at(int index) const { return m_values.at(index); }
    // Text as UTF-8; a column read as bytes (CAST(... AS BLOB)) is copied through unconverted.
    QByteArray utf8At(int index) const;
    QString text(const QString &column) const { return value(column).toString(); }
    qint64 integer(const QString &column) const { return value(column).toLongLong(); }
    double real(const QString &column) const { return value(column).toDouble(); }
    bool isNull(const QString &column) const { return value(column).isNull(); }

private:
    QSharedPointer<const QHash<QString, int>> m_columns;
    QVariantList m_values;
};

using SqlRows = QList<SqlRow>;

// Where the data lives: an SQLite file, or a PostgreSQL database named by an address
// "postgres://user@host:port/dbname[?libpq options]". The password never comes from the
// address (it would show in the process list): it is read from a file or PGPASSWORD.
struct DatabaseTarget {
    SqlEngine engine = SqlEngine::Sqlite;
    QString path; // SQLite
    QString host;
    int port = 5432;
    QString user;
    QString name;
    QString password;
    QString options; // libpq keywords, "sslmode=require;connect_timeout=5"

    static bool isAddress(const QString &text);
    // Reads an address; an empty password is taken from PGPASSWORD when that is set.
    static std::optional<DatabaseTarget> fromAddress(const QString &text, QString *error);
    static DatabaseTarget sqliteFile(const QString &path);
    // For messages and logs: never the password.
    QString describe() const;
};

// One database connection. Every statement is prepared once, cached, and run with bound
// values only; results are copied out before returning so a statement is never left open.
// SQLite runs with WAL and foreign keys; on PostgreSQL every table carries a `rowid` so the
// same statements work on both (see SqlDialect).
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const DatabaseTarget &target, QString *error);
    bool open(const QString &path, QString *error) { return open(DatabaseTarget::sqliteFile(path), error); }
    void close();
    bool isOpen() const;

    SqlEngine engine() const { return m_dialect->engine(); }
    const SqlDialect &dialect() const { return *m_dialect; }

    SqlRows select(const QString &sql, const QVariantList &binds = {});
    // First row of a query, or nothing.
    std::optional<SqlRow> selectOne(const QString &sql, const QVariantList &binds = {});
    // Runs a statement that changes data; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &binds = {});
    // Statements without values (schema, pragmas).
    void execScript(const QStringList &statements);

    // Changes whenever another connection has written what the business's cached answers
    // depend on (on SQLite: anything in the file), never for this connection's own writes.
    qint64 changeMark(const QString &businessId);
    int schemaVersion();
    void setSchemaVersion(int version);

private:
    friend class Transaction;
    bool openSqlite(const DatabaseTarget &target, QString *error);
    bool reconnectAfterFailure();
    bool openPostgres(const DatabaseTarget &target, QString *error);
    QSqlQuery &prepared(const QString &sql);
    QSqlQuery &run(const QString &sql, const QVariantList &binds);

    QString m_connectionName;
    const SqlDialect *m_dialect = &SqlDialect::of(SqlEngine::Sqlite);
    QHash<QString, QSqlQuery *> m_statements;
    // Names this connection's writes in the PostgreSQL change marks.
    QString m_writer;
    std::optional<DatabaseTarget> m_target;
    int m_transactions = 0; // open Transaction objects, the outermost and those nested in it
    qint64 m_busyUntil = 0; // while the write lock was just found taken, see Transaction
};

// Takes the engine's write lock up front (see SqlDialect::beginWrite), so two creates never
// read the same document sequence, also from two server processes. Rolls back unless
// commit() was called. One opened while another is open on the same connection is a save
// point inside it: its commit keeps its work for the outer one to commit, its rollback undoes
// only its own work.
//
// Waiting for the lock is bounded (a few seconds), and fails with DatabaseError::Busy. After
// such a failure, writes for the next moments only try the lock and give up at once when it
// is still taken: requests queue behind each other on the one thread, and a write that waits
// holds up every read behind it.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    QString m_savepoint; // set when nested
    bool m_done = false;
};

// NULL for an empty or missing text, so that "no value" is stored one way only.
QVariant textOrNull(const QString &text);

} // namespace dorvelta::server

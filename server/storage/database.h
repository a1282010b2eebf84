#pragma once

#include <QHash>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

class QSqlQuery;

namespace dorvelta::server {

// A storage failure that is our fault, not the caller's; it ends in a 500.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqlRow
{
public:
    SqlRow(QSharedPointer<const QHash<QString, int>> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    qint64 integer(const QString &column) const { return value(column).toLongLong(); }
    double real(const QString &column) const { return value(column).toDouble(); }
    bool isNull(const QString &column) const { return value(column).isNull(); }

private:
    QSharedPointer<const QHash<QString, int>> m_columns;
    QVariantList m_values;
};

using SqlRows = QList<SqlRow>;

// One SQLite connection with WAL and foreign keys. Every statement is prepared once,
// cached, and run with bound values only; results are copied out before returning so a
// statement is never left open.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &path, QString *error);
    void close();
    bool isOpen() const;

    SqlRows select(const QString &sql, const QVariantList &binds = {});
    // First row of a query, or nothing.
    std::optional<SqlRow> selectOne(const QString &sql, const QVariantList &binds = {});
    // Runs a statement that changes data; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &binds = {});
    // Statements without values (schema, pragmas).
    void execScript(const QStringList &statements);

    // Changes whenever another connection commits to the file.
    qint64 dataVersion();
    int userVersion();
    void setUserVersion(int version);

private:
    QSqlQuery &prepared(const QString &sql);
    QSqlQuery &run(const QString &sql, const QVariantList &binds);

    QString m_connectionName;
    QHash<QString, QSqlQuery *> m_statements;
};

// BEGIN IMMEDIATE takes the write lock up front, so two creates never read the same
// document sequence. Rolls back unless commit() was called.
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
    bool m_done = false;
};

// NULL for an empty or missing text, so that "no value" is stored one way only.
QVariant textOrNull(const QString &text);

} // namespace dorvelta::server

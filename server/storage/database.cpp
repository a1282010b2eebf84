#include "storage/database.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace dorvelta::server {

namespace {

QAtomicInt connectionCounter;

QString describe(const QSqlError &error, const QString &sql)
{
    return QStringLiteral("%1 [%2]").arg(error.text(), sql.simplified().left(160));
}

} // namespace

QVariant SqlRow::value(const QString &column) const
{
    const int index = m_columns->value(column, -1);
    if (index < 0)
        throw DatabaseError("unknown column " + column.toStdString());
    return m_values.at(index);
}

Database::Database()
    : m_connectionName(QStringLiteral("dorvelta-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    try {
        // Reads go through a memory map and a 32 MB page cache: list and dashboard queries
        // touch rows all over the file, and plain reads would cost a system call per page.
        execScript({QStringLiteral("PRAGMA journal_mode=WAL"),
                    QStringLiteral("PRAGMA synchronous=NORMAL"),
                    QStringLiteral("PRAGMA foreign_keys=ON"),
                    QStringLiteral("PRAGMA mmap_size=268435456"),
                    QStringLiteral("PRAGMA cache_size=-32768")});
        if (select(QStringLiteral("PRAGMA foreign_keys")).first().integer(QStringLiteral("foreign_keys")) != 1)
            throw DatabaseError("foreign keys could not be enabled");
    } catch (const DatabaseError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    qDeleteAll(m_statements);
    m_statements.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            // Fold the write-ahead log back into the main file so a copied file is complete.
            QSqlQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
           && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlQuery &Database::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connectionName, false));
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw DatabaseError(describe(query->lastError(), sql).toStdString());
    return **m_statements.insert(sql, query.release());
}

QSqlQuery &Database::run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    if (!query.exec()) {
        const QString message = describe(query.lastError(), sql);
        query.finish();
        throw DatabaseError(message.toStdString());
    }
    return query;
}

SqlRows Database::select(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    const QSqlRecord record = query.record();
    auto columns = QSharedPointer<QHash<QString, int>>::create();
    for (int i = 0; i < record.count(); ++i)
        columns->insert(record.fieldName(i), i);
    SqlRows rows;
    while (query.next()) {
        QVariantList values;
        values.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            values.append(query.value(i));
        rows.append(SqlRow(columns, std::move(values)));
    }
    query.finish();
    return rows;
}

std::optional<SqlRow> Database::selectOne(const QString &sql, const QVariantList &binds)
{
    SqlRows rows = select(sql, binds);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

int Database::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

void Database::execScript(const QStringList &statements)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw DatabaseError(describe(query.lastError(), statement).toStdString());
    }
}

qint64 Database::dataVersion()
{
    return select(QStringLiteral("PRAGMA data_version")).first().integer(QStringLiteral("data_version"));
}

int Database::userVersion()
{
    return int(select(QStringLiteral("PRAGMA user_version")).first().integer(QStringLiteral("user_version")));
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no bound values; the number is ours, never the caller's.
    execScript({QStringLiteral("PRAGMA user_version=%1").arg(version)});
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_db.execScript({QStringLiteral("BEGIN IMMEDIATE")});
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.execScript({QStringLiteral("ROLLBACK")});
        } catch (const DatabaseError &) {
        }
    }
}

void Transaction::commit()
{
    m_db.execScript({QStringLiteral("COMMIT")});
    m_done = true;
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace dorvelta::server

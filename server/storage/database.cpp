#include "storage/database.h"

#include "auth/tokens.h"

#include <QAtomicInt>
#include <QDebug>
#include <QUrl>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <chrono>

namespace dorvelta::server {

namespace {

QAtomicInt connectionCounter;

// Opens the connection, or removes it again and says why.
bool openOrForget(QSqlDatabase &db, const QString &connectionName, QString *error)
{
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
    return false;
}

QString describe(const QSqlError &error, const QString &sql)
{
    return QStringLiteral("%1 [%2]").arg(error.text(), sql.simplified().left(160));
}

// The failures a caller can act on; see DatabaseError.
DatabaseError::Kind kindOf(const QSqlError &error, SqlEngine engine)
{
    const QString code = error.nativeErrorCode();
    if (engine == SqlEngine::Postgres) {
        // lock_not_available, query_canceled (a time-out), serialization_failure, deadlock_detected
        if (code == QLatin1String("55P03") || code == QLatin1String("57014") || code == QLatin1String("40001")
            || code == QLatin1String("40P01"))
            return DatabaseError::Kind::Busy;
        if (code == QLatin1String("53100")) // disk_full
            return DatabaseError::Kind::StorageFull;
        return DatabaseError::Kind::Failed;
    }
    // SQLITE_BUSY, SQLITE_LOCKED, SQLITE_FULL
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return DatabaseError::Kind::Busy;
    if (code == QLatin1String("13") || error.databaseText().contains(QLatin1String("disk is full")))
        return DatabaseError::Kind::StorageFull;
    return DatabaseError::Kind::Failed;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long, after the write lock was found taken, writes only try it instead of waiting.
constexpr qint64 BusyBackOffMs = 2000;

} // namespace

QVariant SqlRow::value(const QString &column) const
{
    const int index = m_columns->value(column, -1);
    if (index < 0)
        throw DatabaseError("unknown column " + column.toStdString());
    return m_values.at(index);
}

QByteArray SqlRow::utf8At(int index) const
{
    const QVariant &value = m_values.at(index);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

bool DatabaseTarget::isAddress(const QString &text)
{
    return text.startsWith(QLatin1String("postgres://")) || text.startsWith(QLatin1String("postgresql://"));
}

std::optional<DatabaseTarget> DatabaseTarget::fromAddress(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl url(text, QUrl::StrictMode);
    if (!isAddress(text) || !url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("a PostgreSQL address reads postgres://user@host:port/dbname"));
    if (!url.password().isEmpty())
        return fail(QStringLiteral("the PostgreSQL address must not hold the password (the command line is visible "
                                   "to every user of the machine); put it in PGPASSWORD or a file named by "
                                   "--db-password-file"));
    DatabaseTarget target;
    target.engine = SqlEngine::Postgres;
    target.host = url.host();
    target.port = url.port(5432);
    target.user = url.userName();
    target.name = url.path().mid(1);
    if (target.name.isEmpty() || target.name.contains(u'/'))
        return fail(QStringLiteral("the PostgreSQL address names no database (postgres://user@host:port/dbname)"));
    QStringList options;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // Only plain libpq keywords; a value cannot smuggle another keyword in.
        static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
        static const QRegularExpression plainValue(QStringLiteral("^[^;\\s'\\\\]*$"));
        if (!keyword.match(key).hasMatch() || !plainValue.match(value).hasMatch() || key == QLatin1String("password")
            || key == QLatin1String("sslpassword"))
            return fail(QStringLiteral("the PostgreSQL address has an option that is not allowed: %1").arg(key));
        options.append(key + u'=' + value);
    }
    target.options = options.join(u';');
    target.password = qEnvironmentVariable("PGPASSWORD");
    return target;
}

DatabaseTarget DatabaseTarget::sqliteFile(const QString &path)
{
    DatabaseTarget target;
    target.path = path;
    return target;
}

QString DatabaseTarget::describe() const
{
    if (engine == SqlEngine::Sqlite)
        return path;
    QUrl url;
    url.setScheme(QStringLiteral("postgres"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(u'/' + name);
    return url.toString();
}

Database::Database()
    : m_connectionName(QStringLiteral("dorvelta-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

bool Database::open(const DatabaseTarget &target, QString *error)
{
    m_dialect = &SqlDialect::of(target.engine);
    m_target = target;
    return target.engine == SqlEngine::Postgres ? openPostgres(target, error) : openSqlite(target, error);
}

bool Database::openPostgres(const DatabaseTarget &target, QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (error)
            *error = QStringLiteral("Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    db.setHostName(target.host);
    db.setPort(target.port);
    db.setUserName(target.user);
    db.setDatabaseName(target.name);
    db.setPassword(target.password);
    db.setConnectOptions(target.options);
    // Sums of whole paise come back as numeric; as doubles they stay exact far beyond any total.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!openOrForget(db, m_connectionName, error))
        return false;
    try {
        m_writer = newId();
        select(QStringLiteral("SELECT set_config('dorvelta.writer', ?, false)"), {m_writer});
        // A server process that stops while holding the write lock must not stop the others for
        // long: its idle transaction is ended after a few seconds, a statement that runs on and
        // on is cancelled, and a wait for the lock gives up (the request is answered 503).
        execScript(QStringList{QStringLiteral("SET client_min_messages = warning")} + dialect().requestLimits());
    } catch (const DatabaseError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        close();
        return false;
    }
    return true;
}

bool Database::openSqlite(const DatabaseTarget &target, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(target.path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!openOrForget(db, m_connectionName, error))
        return false;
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
        if (db.isOpen() && engine() == SqlEngine::Sqlite) {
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
    if (!query->prepare(sql)) {
        const QSqlError error = query->lastError();
        query.reset();
        if (reconnectAfterFailure())
            return prepared(sql);
        throw DatabaseError(describe(error, sql).toStdString(), kindOf(error, engine()));
    }
    return **m_statements.insert(sql, query.release());
}

bool Database::reconnectAfterFailure()
{
    // PostgreSQL only: a connection lost outside a transaction (the database restarted, a
    // firewall dropped an idle connection) is opened again once and the statement run again.
    // Inside a transaction the work so far is gone, so the request fails as it is.
    if (engine() != SqlEngine::Postgres || m_transactions > 0 || !m_target)
        return false;
    {
        QSqlQuery probe(QSqlDatabase::database(m_connectionName, false));
        if (probe.exec(QStringLiteral("SELECT 1")))
            return false; // the connection is fine; the statement itself failed
    }
    const DatabaseTarget target = *m_target;
    close();
    QString error;
    if (!open(target, &error)) {
        qWarning().noquote() << "dorvelta-server: the database connection was lost and could not be opened again:" << error;
        return false;
    }
    return true;
}

QSqlQuery &Database::run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &value = binds.at(i);
        // Flags are stored as 0 and 1 on both engines.
        query.bindValue(i, value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
    }
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        if (reconnectAfterFailure())
            return run(sql, binds);
        throw DatabaseError(describe(error, sql).toStdString(), kindOf(error, engine()));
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
        if (!query.exec(statement)) {
            const QSqlError error = query.lastError();
            // Only a first statement is run again: the ones before it were on the lost connection.
            if (&statement == &statements.first() && reconnectAfterFailure()) {
                execScript(statements);
                return;
            }
            throw DatabaseError(describe(error, statement).toStdString(), kindOf(error, engine()));
        }
    }
}

qint64 Database::changeMark(const QString &businessId)
{
    if (engine() == SqlEngine::Sqlite)
        return select(dialect().changeMark()).first().integer(QStringLiteral("data_version"));
    return select(dialect().changeMark(), {businessId, m_writer}).first().integer(QStringLiteral("v"));
}

int Database::schemaVersion()
{
    return int(select(dialect().readSchemaVersion()).first().integer(QStringLiteral("v")));
}

void Database::setSchemaVersion(int version)
{
    execScript(dialect().writeSchemaVersion(version));
}

Transaction::Transaction(Database &db)
    : m_db(db)
{
    if (m_db.m_transactions > 0) {
        m_savepoint = QStringLiteral("step_%1").arg(m_db.m_transactions);
        m_db.execScript({QStringLiteral("SAVEPOINT ") + m_savepoint});
        ++m_db.m_transactions;
        return;
    }
    // Right after the lock was found taken, only try it: a wait would most likely end the same
    // way, and every request queued behind this one would wait with it.
    const bool onlyTry = m_db.engine() == SqlEngine::Postgres && steadyMs() < m_db.m_busyUntil;
    try {
        if (onlyTry) {
            m_db.execScript({QStringLiteral("BEGIN")});
            const auto got = m_db.select(m_db.dialect().tryWriteLock());
            if (got.isEmpty() || !got.first().value(QStringLiteral("got")).toBool())
                throw DatabaseError("the write lock is held by another connection", DatabaseError::Kind::Busy);
        } else {
            m_db.execScript(m_db.dialect().beginWrite());
        }
        ++m_db.m_transactions;
    } catch (const DatabaseError &e) {
        if (e.kind == DatabaseError::Kind::Busy)
            m_db.m_busyUntil = steadyMs() + BusyBackOffMs;
        // BEGIN may have run before the lock failed; without a destructor nothing else ends it.
        try {
            m_db.execScript({QStringLiteral("ROLLBACK")});
        } catch (const DatabaseError &) {
        }
        throw;
    }
    m_db.m_busyUntil = 0;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_transactions;
    try {
        if (m_savepoint.isEmpty())
            m_db.execScript({QStringLiteral("ROLLBACK")});
        else
            m_db.execScript({QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint,
                             QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint});
    } catch (const DatabaseError &) {
    }
}

void Transaction::commit()
{
    m_db.execScript({m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint});
    m_done = true;
    --m_db.m_transactions;
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace dorvelta::server

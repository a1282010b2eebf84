#include "storage/sql_dialect.h"

#include <QRegularExpression>

namespace dorvelta::server {

namespace {

// Any number, so the advisory lock of this service does not meet another program's.
constexpr qint64 WriteLockKey = 0x446f7276656c7461; // "Dorvelta"

const QStringList &postgresCacheMarks()
{
    // Each transaction that writes to a table the read caches depend on counts once, per
    // business and per writing connection, in cache_marks (once: a transaction that wrote
    // the same row thousands of times would make PostgreSQL walk ever longer version chains). A server asks for the sum of the other writers'
    // counts before it answers from its cache: a different sum means another process has
    // written to the business since, and the cached answers of that business are dropped.
    // Its own writes it applies to the cache as it makes them, so they do not count.
    static const QStringList statements = {
        QStringLiteral(R"(CREATE TABLE cache_marks (
            business_id TEXT COLLATE "C" NOT NULL,
            writer TEXT COLLATE "C" NOT NULL,
            version BIGINT NOT NULL,
            PRIMARY KEY (business_id, writer)))"),
        QStringLiteral(R"(CREATE FUNCTION dorvelta_mark_change() RETURNS trigger LANGUAGE plpgsql AS $$
            DECLARE
                business TEXT;
            BEGIN
                IF TG_OP = 'DELETE' THEN business := OLD.business_id; ELSE business := NEW.business_id; END IF;
                IF strpos(COALESCE(current_setting('dorvelta.marked', true), '|'), '|' || business || '|') > 0 THEN
                    RETURN NULL;
                END IF;
                PERFORM set_config('dorvelta.marked',
                                   COALESCE(NULLIF(current_setting('dorvelta.marked', true), ''), '|') || business || '|', true);
                INSERT INTO cache_marks (business_id, writer, version)
                    VALUES (business, COALESCE(current_setting('dorvelta.writer', true), ''), 1)
                    ON CONFLICT (business_id, writer) DO UPDATE SET version = cache_marks.version + 1;
                RETURN NULL;
            END $$)"),
        QStringLiteral("CREATE TRIGGER clients_mark AFTER INSERT OR UPDATE OR DELETE ON clients "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_mark_change()"),
        QStringLiteral("CREATE TRIGGER quotations_mark AFTER INSERT OR UPDATE OR DELETE ON quotations "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_mark_change()"),
        QStringLiteral("CREATE TRIGGER invoices_mark AFTER INSERT OR UPDATE OR DELETE ON invoices "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_mark_change()"),
        QStringLiteral("CREATE TRIGGER payments_mark AFTER INSERT OR UPDATE OR DELETE ON payments "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_mark_change()"),
        // Every client write takes the next change number. Client writes hold the write lock
        // until they commit, so the numbers are committed in order and a reader that has
        // seen number n has seen every smaller one.
        QStringLiteral("CREATE SEQUENCE client_changes"),
        QStringLiteral("ALTER TABLE clients ADD COLUMN change_seq BIGINT NOT NULL DEFAULT 0"),
        QStringLiteral(R"(CREATE FUNCTION dorvelta_client_change() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                NEW.change_seq := nextval('client_changes');
                RETURN NEW;
            END $$)"),
        QStringLiteral("CREATE TRIGGER clients_change BEFORE INSERT OR UPDATE ON clients "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_client_change()"),
        QStringLiteral("CREATE INDEX clients_changes ON clients(business_id, change_seq)"),
        // Substring search on the clients' search text without reading the whole business.
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
        QStringLiteral("CREATE INDEX clients_search ON clients USING gin (search_text gin_trgm_ops)"),
    };
    return statements;
}

// What one invoice row (`row` is NEW or OLD) adds to its due day's figures, times `sign`,
// as the VALUES of an insert into invoice_figures that adds to the row already there.
QString addInvoiceFigures(const QString &row, const QString &sign, const QString &table)
{
    return QStringLiteral(
               "INSERT INTO invoice_figures (business_id, due_date, outstanding, open_count) VALUES (%1.business_id, "
               "COALESCE(%1.due_date, ''), %2 * (CASE WHEN %1.status IN ('unpaid', 'partial') THEN "
               "CAST(ROUND(%1.total * 100) AS BIGINT) - CAST(ROUND(%1.amount_paid * 100) AS BIGINT) ELSE 0 END), "
               "%2 * (CASE WHEN %1.status <> 'paid' THEN 1 ELSE 0 END)) "
               "ON CONFLICT (business_id, due_date) DO UPDATE SET outstanding = %3.outstanding + excluded.outstanding, "
               "open_count = %3.open_count + excluded.open_count")
        .arg(row, sign, table);
}

// The triggers that keep invoice_figures (schema step 6) in step with every invoice write,
// whoever makes it: the routes, a seed, an import, another server process. Only the columns
// the figures read fire them, so storing a document's list form costs nothing.
QStringList invoiceFigureTriggers(SqlEngine engine)
{
    const QString columns = QStringLiteral("business_id, status, due_date, total, amount_paid");
    if (engine == SqlEngine::Sqlite) {
        const QString table = QStringLiteral("invoice_figures");
        return {
            QStringLiteral("CREATE TRIGGER invoices_figures_insert AFTER INSERT ON invoices BEGIN %1; END")
                .arg(addInvoiceFigures(QStringLiteral("NEW"), QStringLiteral("1"), table)),
            QStringLiteral("CREATE TRIGGER invoices_figures_delete AFTER DELETE ON invoices BEGIN %1; END")
                .arg(addInvoiceFigures(QStringLiteral("OLD"), QStringLiteral("-1"), table)),
            QStringLiteral("CREATE TRIGGER invoices_figures_update AFTER UPDATE OF %1 ON invoices BEGIN %2; %3; END")
                .arg(columns, addInvoiceFigures(QStringLiteral("OLD"), QStringLiteral("-1"), table),
                     addInvoiceFigures(QStringLiteral("NEW"), QStringLiteral("1"), table)),
        };
    }
    const QString table = QStringLiteral("invoice_figures");
    return {
        QStringLiteral(R"(CREATE FUNCTION dorvelta_invoice_figures() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                IF TG_OP <> 'INSERT' THEN %1; END IF;
                IF TG_OP <> 'DELETE' THEN %2; END IF;
                RETURN NULL;
            END $$)")
            .arg(addInvoiceFigures(QStringLiteral("OLD"), QStringLiteral("-1"), table),
                 addInvoiceFigures(QStringLiteral("NEW"), QStringLiteral("1"), table)),
        QStringLiteral("CREATE TRIGGER invoices_figures AFTER INSERT OR DELETE OR UPDATE OF %1 ON invoices "
                       "FOR EACH ROW EXECUTE FUNCTION dorvelta_invoice_figures()")
            .arg(columns),
        // Its rows change with every invoice write, as the counters above do.
        QStringLiteral("ALTER TABLE invoice_figures SET (fillfactor = 50, autovacuum_vacuum_scale_factor = 0, "
                       "autovacuum_vacuum_threshold = 200, autovacuum_analyze_scale_factor = 0.05)"),
    };
}

} // namespace

const SqlDialect &SqlDialect::of(SqlEngine engine)
{
    static const SqlDialect sqlite(SqlEngine::Sqlite);
    static const SqlDialect postgres(SqlEngine::Postgres);
    return engine == SqlEngine::Postgres ? postgres : sqlite;
}

const char *SqlDialect::driverName() const
{
    return m_engine == SqlEngine::Postgres ? "QPSQL" : "QSQLITE";
}

QString SqlDialect::schema(const QString &statement) const
{
    if (m_engine == SqlEngine::Sqlite)
        return statement;
    QString out = statement;
    // SQLite's INTEGER is 64 bits wide (time stamps in seconds outlive 2038).
    static const QRegularExpression integerPrimaryKey(QStringLiteral("\\bINTEGER PRIMARY KEY\\b"));
    out.replace(integerPrimaryKey, QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    static const QRegularExpression integer(QStringLiteral("\\bINTEGER\\b"));
    out.replace(integer, QStringLiteral("BIGINT"));
    // Texts compare byte by byte on SQLite; time stamps, numbers and sort keys rely on it.
    static const QRegularExpression text(QStringLiteral("\\bTEXT\\b"));
    out.replace(text, QStringLiteral("TEXT COLLATE \"C\""));
    // A column without a type holds what the client sent, whole or not.
    static const QRegularExpression untyped(QStringLiteral("^(\\s*\\w+) NOT NULL"), QRegularExpression::MultilineOption);
    out.replace(untyped, QStringLiteral("\\1 DOUBLE PRECISION NOT NULL"));
    static const QRegularExpression noCase(QStringLiteral("(\\w+) COLLATE NOCASE"));
    out.replace(noCase, QStringLiteral("lower(\\1)"));
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE (\\w+) \\("));
    out.replace(createTable, QStringLiteral("CREATE TABLE \\1 (\n                rowid BIGINT GENERATED ALWAYS AS IDENTITY,"));
    // SQLite's indexes end in the rowid, which breaks ties in every list order.
    static const QRegularExpression createIndex(QStringLiteral("^(CREATE INDEX \\w+ ON \\w+\\(.*)\\)$"));
    out.replace(createIndex, QStringLiteral("\\1, rowid)"));
    return out;
}

QStringList SqlDialect::schemaExtras(int step) const
{
    if (step == 6)
        return invoiceFigureTriggers(m_engine);
    if (m_engine == SqlEngine::Postgres && step == 4)
        return postgresCacheMarks();
    if (m_engine == SqlEngine::Postgres && step == 5) {
        // Rows that every write changes (a business's counters, the change marks, a month's
        // takings): room on their page for the new version, and vacuumed after a few hundred
        // changes rather than a fifth of the table, so that reading them does not walk an
        // ever longer chain of dead versions between vacuums.
        QStringList statements;
        for (const char *table : {"businesses", "cache_marks", "payment_months"})
            statements.append(QStringLiteral("ALTER TABLE %1 SET (fillfactor = 50, autovacuum_vacuum_scale_factor = 0, "
                                             "autovacuum_vacuum_threshold = 200, autovacuum_analyze_scale_factor = 0.05)")
                                  .arg(QLatin1String(table)));
        return statements;
    }
    return {};
}

QString SqlDialect::caseBlind(const QString &column) const
{
    return m_engine == SqlEngine::Postgres ? QStringLiteral("lower(%1)").arg(column)
                                           : QStringLiteral("%1 COLLATE NOCASE").arg(column);
}

QString SqlDialect::inJsonTextList(const QString &column) const
{
    return m_engine == SqlEngine::Postgres
               ? QStringLiteral("%1 = ANY (ARRAY(SELECT json_array_elements_text(CAST(? AS json))))").arg(column)
               : QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(column);
}

QStringList SqlDialect::beginWrite() const
{
    if (m_engine == SqlEngine::Postgres)
        return {QStringLiteral("BEGIN"), QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(WriteLockKey)};
    return {QStringLiteral("BEGIN IMMEDIATE")};
}

QString SqlDialect::tryWriteLock() const
{
    if (m_engine == SqlEngine::Postgres)
        return QStringLiteral("SELECT pg_try_advisory_xact_lock(%1) AS got").arg(WriteLockKey);
    return QStringLiteral("SELECT 1 AS got");
}

QStringList SqlDialect::requestLimits() const
{
    if (m_engine != SqlEngine::Postgres)
        return {};
    return {QStringLiteral("SET lock_timeout = '3s'"), QStringLiteral("SET idle_in_transaction_session_timeout = '5s'"),
            QStringLiteral("SET statement_timeout = '10s'")};
}

QStringList SqlDialect::prepareSchemaVersion() const
{
    if (m_engine == SqlEngine::Postgres)
        return {QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)")};
    return {};
}

QString SqlDialect::readSchemaVersion() const
{
    return m_engine == SqlEngine::Postgres ? QStringLiteral("SELECT COALESCE(MAX(version), 0) AS v FROM schema_version")
                                           : QStringLiteral("SELECT user_version AS v FROM pragma_user_version");
}

QStringList SqlDialect::writeSchemaVersion(int version) const
{
    // The number is ours, never a caller's.
    if (m_engine == SqlEngine::Postgres)
        return {QStringLiteral("DELETE FROM schema_version"),
                QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version)};
    return {QStringLiteral("PRAGMA user_version=%1").arg(version)};
}

QString SqlDialect::changeMark() const
{
    return m_engine == SqlEngine::Postgres
               ? QStringLiteral("SELECT COALESCE(SUM(version), 0) AS v FROM cache_marks WHERE business_id = ? AND writer <> ?")
               : QStringLiteral("PRAGMA data_version");
}

QString SqlDialect::utf8Bytes(const QString &column) const
{
    return m_engine == SqlEngine::Sqlite ? QStringLiteral("CAST(%1 AS BLOB)").arg(column) : column;
}

QString SqlDialect::contains(const QString &column) const
{
    // SQLite's LIKE ignores the case of ASCII letters; instr() compares bytes.
    return m_engine == SqlEngine::Postgres ? QStringLiteral("%1 LIKE ? ESCAPE '!'").arg(column)
                                           : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

QString SqlDialect::containsValue(const QString &term) const
{
    if (m_engine == SqlEngine::Sqlite)
        return term;
    QString escaped = term;
    escaped.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
    return u'%' + escaped + u'%';
}

QString SqlDialect::holds(const QString &expression) const
{
    return m_engine == SqlEngine::Postgres ? QStringLiteral("strpos(%1, ?) > 0").arg(expression)
                                           : QStringLiteral("instr(%1, ?) > 0").arg(expression);
}

} // namespace dorvelta::server

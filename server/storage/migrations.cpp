#include "storage/migrations.h"

#include "storage/database.h"

#include <QStringList>

namespace dorvelta::server {

namespace {

// Amount, rate and quantity columns are declared without a type: SQLite then gives them
// no affinity, so an integer stays an integer and a real stays a real, as the client sent.
const QList<QStringList> &steps()
{
    static const QList<QStringList> all = {
        // 1: the first schema
        {
            QStringLiteral(R"(CREATE TABLE businesses (
                id TEXT PRIMARY KEY,
                name TEXT NOT NULL,
                owner_name TEXT NOT NULL,
                email TEXT NOT NULL,
                phone TEXT, address TEXT, city TEXT, gstin TEXT, pan TEXT,
                logo_file TEXT,
                currency TEXT NOT NULL DEFAULT 'INR',
                tax_label TEXT NOT NULL DEFAULT 'GST',
                invoice_prefix TEXT NOT NULL DEFAULT 'INV-',
                quote_prefix TEXT NOT NULL DEFAULT 'QT-',
                next_quote_seq INTEGER NOT NULL DEFAULT 1,
                next_invoice_seq INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"),
            QStringLiteral(R"(CREATE TABLE users (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                email TEXT NOT NULL UNIQUE,
                created_at TEXT NOT NULL))"),
            QStringLiteral("CREATE INDEX users_business ON users(business_id)"),
            QStringLiteral(R"(CREATE TABLE otp_codes (
                id INTEGER PRIMARY KEY,
                email TEXT NOT NULL,
                purpose TEXT NOT NULL,
                code_hash TEXT NOT NULL,
                salt TEXT NOT NULL,
                business_name TEXT,
                owner_name TEXT,
                expires_at INTEGER NOT NULL,
                attempts INTEGER NOT NULL DEFAULT 0,
                spent INTEGER NOT NULL DEFAULT 0,
                created_at INTEGER NOT NULL))"),
            QStringLiteral("CREATE INDEX otp_codes_email ON otp_codes(email, purpose, id)"),
            QStringLiteral(R"(CREATE TABLE mail_requests (
                email TEXT NOT NULL,
                requested_at INTEGER NOT NULL))"),
            QStringLiteral("CREATE INDEX mail_requests_email ON mail_requests(email, requested_at)"),
            QStringLiteral(R"(CREATE TABLE sessions (
                id TEXT PRIMARY KEY,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                created_at INTEGER NOT NULL,
                revoked_at INTEGER))"),
            QStringLiteral("CREATE INDEX sessions_user ON sessions(user_id)"),
            QStringLiteral(R"(CREATE TABLE refresh_tokens (
                token_hash TEXT PRIMARY KEY,
                session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
                expires_at INTEGER NOT NULL,
                used_at INTEGER))"),
            QStringLiteral("CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id)"),
            QStringLiteral(R"(CREATE TABLE access_tokens (
                token_hash TEXT PRIMARY KEY,
                session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
                expires_at INTEGER NOT NULL))"),
            QStringLiteral("CREATE INDEX access_tokens_session ON access_tokens(session_id)"),
            QStringLiteral(R"(CREATE TABLE clients (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                contact_name TEXT, email TEXT, phone TEXT, gstin TEXT, address TEXT, city TEXT,
                notes TEXT,
                sort_key TEXT NOT NULL,
                search_text TEXT NOT NULL,
                deleted_at TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"),
            QStringLiteral("CREATE INDEX clients_list ON clients(business_id, deleted_at, sort_key)"),
            QStringLiteral(R"(CREATE TABLE services (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                description TEXT,
                rate NOT NULL,
                unit TEXT NOT NULL DEFAULT '',
                tax_rate NOT NULL,
                tax_components TEXT NOT NULL DEFAULT '[]',
                hsn_sac TEXT,
                is_active INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"),
            QStringLiteral("CREATE INDEX services_business ON services(business_id)"),
            QStringLiteral(R"(CREATE TABLE tax_rates (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                rate NOT NULL,
                is_default INTEGER NOT NULL DEFAULT 0,
                is_active INTEGER NOT NULL DEFAULT 1,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"),
            QStringLiteral("CREATE INDEX tax_rates_business ON tax_rates(business_id)"),
            QStringLiteral(R"(CREATE TABLE quotations (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
                number TEXT NOT NULL,
                status TEXT NOT NULL,
                quote_date TEXT NOT NULL,
                valid_until TEXT,
                notes TEXT,
                subtotal NOT NULL DEFAULT 0,
                tax_amount NOT NULL DEFAULT 0,
                total NOT NULL DEFAULT 0,
                converted_to TEXT,
                sent_at TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                UNIQUE (business_id, number)))"),
            QStringLiteral("CREATE INDEX quotations_recent ON quotations(business_id, updated_at)"),
            QStringLiteral("CREATE INDEX quotations_client ON quotations(client_id)"),
            QStringLiteral(R"(CREATE TABLE invoices (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE,
                quotation_id TEXT REFERENCES quotations(id) ON DELETE SET NULL,
                number TEXT NOT NULL,
                status TEXT NOT NULL,
                invoice_date TEXT NOT NULL,
                due_date TEXT,
                notes TEXT,
                subtotal NOT NULL DEFAULT 0,
                tax_amount NOT NULL DEFAULT 0,
                total NOT NULL DEFAULT 0,
                amount_paid NOT NULL DEFAULT 0,
                paid_at TEXT,
                sent_at TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                UNIQUE (business_id, number)))"),
            QStringLiteral("CREATE INDEX invoices_recent ON invoices(business_id, updated_at)"),
            QStringLiteral("CREATE INDEX invoices_status ON invoices(business_id, status, due_date)"),
            QStringLiteral("CREATE INDEX invoices_client ON invoices(client_id)"),
            QStringLiteral(R"(CREATE TABLE line_items (
                id TEXT PRIMARY KEY,
                quotation_id TEXT REFERENCES quotations(id) ON DELETE CASCADE,
                invoice_id TEXT REFERENCES invoices(id) ON DELETE CASCADE,
                position INTEGER NOT NULL,
                service_id TEXT,
                description TEXT NOT NULL,
                unit TEXT,
                quantity NOT NULL,
                unit_price NOT NULL,
                tax_rate NOT NULL,
                tax_components TEXT NOT NULL DEFAULT '[]',
                line_total NOT NULL,
                tax_amount NOT NULL,
                CHECK ((quotation_id IS NULL) <> (invoice_id IS NULL))))"),
            QStringLiteral("CREATE INDEX line_items_quotation ON line_items(quotation_id, position)"),
            QStringLiteral("CREATE INDEX line_items_invoice ON line_items(invoice_id, position)"),
            QStringLiteral(R"(CREATE TABLE payments (
                id TEXT PRIMARY KEY,
                invoice_id TEXT NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                amount NOT NULL,
                paid_at TEXT NOT NULL,
                note TEXT,
                created_at TEXT NOT NULL))"),
            QStringLiteral("CREATE INDEX payments_invoice ON payments(invoice_id)"),
            QStringLiteral("CREATE INDEX payments_month ON payments(business_id, paid_at)"),
            QStringLiteral(R"(CREATE TABLE support_requests (
                id TEXT PRIMARY KEY,
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                title TEXT NOT NULL,
                description TEXT NOT NULL,
                created_at TEXT NOT NULL))"),
        },
        // 2: an index for every list's sort order, so a page is read in order instead of
        // sorting the whole business per request
        {
            QStringLiteral("CREATE INDEX invoices_created ON invoices(business_id, created_at)"),
            QStringLiteral("CREATE INDEX quotations_created ON quotations(business_id, created_at)"),
            QStringLiteral("CREATE INDEX invoices_client_created ON invoices(client_id, created_at)"),
            QStringLiteral("CREATE INDEX quotations_client_created ON quotations(client_id, created_at)"),
            QStringLiteral("CREATE INDEX services_list ON services(business_id, is_active DESC, name COLLATE NOCASE)"),
            QStringLiteral("CREATE INDEX tax_rates_list ON tax_rates(business_id, is_active DESC, created_at)"),
            QStringLiteral("CREATE INDEX payments_invoice_order ON payments(invoice_id, paid_at, created_at)"),
        },
        // 3: each document's list form, kept when the document is written so that a list
        // page is read rather than built from every line and the client
        {
            QStringLiteral("ALTER TABLE quotations ADD COLUMN list_json TEXT"),
            QStringLiteral("ALTER TABLE invoices ADD COLUMN list_json TEXT"),
        },
        // 4: nothing on SQLite; on PostgreSQL the change marks that keep several server
        // processes' caches honest, and the substring index of client search
        {},
        // 5: the answers to requests that may be sent more than once (see IdempotentRequests)
        {
            QStringLiteral(R"(CREATE TABLE idempotency_keys (
                business_id TEXT NOT NULL,
                idem_key TEXT NOT NULL,
                request_hash TEXT NOT NULL,
                status INTEGER NOT NULL,
                content_type TEXT NOT NULL,
                body TEXT NOT NULL,
                created_at INTEGER NOT NULL,
                PRIMARY KEY (business_id, idem_key)))"),
            QStringLiteral("CREATE INDEX idempotency_keys_age ON idempotency_keys(created_at)"),
            // The takings of each month, kept as payments are recorded: the dashboard reads two
            // rows instead of adding up every payment of the month.
            QStringLiteral(R"(CREATE TABLE payment_months (
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                month TEXT NOT NULL,
                paise INTEGER NOT NULL,
                PRIMARY KEY (business_id, month)))"),
            QStringLiteral("INSERT INTO payment_months (business_id, month, paise) "
                           "SELECT business_id, substr(paid_at, 1, 7), SUM(CAST(ROUND(amount * 100) AS INTEGER)) "
                           "FROM payments GROUP BY business_id, substr(paid_at, 1, 7)"),
            // The other figures read only the rows they add up, from the index alone, however
            // many other invoices the business has.
            QStringLiteral("DROP INDEX invoices_status"),
            QStringLiteral("CREATE INDEX invoices_status ON invoices(business_id, status, due_date, total, amount_paid)"),
            QStringLiteral("CREATE INDEX invoices_unpaid_due ON invoices(business_id, due_date) "
                           "WHERE status <> 'paid' AND due_date IS NOT NULL"),
            // How many documents each business has, kept as they are made.
            QStringLiteral("ALTER TABLE businesses ADD COLUMN quote_count INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE businesses ADD COLUMN invoice_count INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE businesses SET "
                           "quote_count = (SELECT COUNT(*) FROM quotations WHERE quotations.business_id = businesses.id), "
                           "invoice_count = (SELECT COUNT(*) FROM invoices WHERE invoices.business_id = businesses.id)"),
            // The hourly clean-up of expired sign-ins.
            QStringLiteral("CREATE INDEX access_tokens_expiry ON access_tokens(expires_at)"),
            QStringLiteral("CREATE INDEX refresh_tokens_expiry ON refresh_tokens(expires_at)"),
        },
        // 6: what the dashboard adds up over invoices, kept per due day by triggers on the
        // invoices (see SqlDialect::schemaExtras): the figures then read a row per due day
        // instead of every open invoice, however many the business has. `outstanding` is the
        // paise still owed on sent invoices, `open_count` the invoices not paid (drafts too, as
        // the lists count them overdue); invoices without a due day are kept under ''.
        {
            QStringLiteral(R"(CREATE TABLE invoice_figures (
                business_id TEXT NOT NULL,
                due_date TEXT NOT NULL,
                outstanding INTEGER NOT NULL DEFAULT 0,
                open_count INTEGER NOT NULL DEFAULT 0,
                PRIMARY KEY (business_id, due_date)))"),
            QStringLiteral("INSERT INTO invoice_figures (business_id, due_date, outstanding, open_count) "
                           "SELECT business_id, COALESCE(due_date, ''), "
                           "SUM(CASE WHEN status IN ('unpaid', 'partial') "
                           "THEN CAST(ROUND(total * 100) AS BIGINT) - CAST(ROUND(amount_paid * 100) AS BIGINT) ELSE 0 END), "
                           "SUM(CASE WHEN status <> 'paid' THEN 1 ELSE 0 END) "
                           "FROM invoices GROUP BY business_id, COALESCE(due_date, '')"),
        },
        // 7: GST tax invoices. How the business is registered and where; the client's state;
        // each line's HSN/SAC; and, on a registered business's documents, the place of supply
        // and the registration they were made under, kept as saved so that a later change of
        // the profile never changes an issued document.
        {
            QStringLiteral("ALTER TABLE businesses ADD COLUMN gst_registration TEXT NOT NULL DEFAULT 'none'"),
            QStringLiteral("ALTER TABLE businesses ADD COLUMN state_code TEXT"),
            QStringLiteral("ALTER TABLE businesses ADD COLUMN hsn_digits INTEGER NOT NULL DEFAULT 4"),
            QStringLiteral("ALTER TABLE businesses ADD COLUMN lut_reference TEXT"),
            QStringLiteral("ALTER TABLE clients ADD COLUMN state_code TEXT"),
            QStringLiteral("ALTER TABLE line_items ADD COLUMN hsn_sac TEXT"),
            QStringLiteral("ALTER TABLE quotations ADD COLUMN gst_registration TEXT"),
            QStringLiteral("ALTER TABLE quotations ADD COLUMN place_of_supply TEXT"),
            QStringLiteral("ALTER TABLE quotations ADD COLUMN supply_type TEXT"),
            QStringLiteral("ALTER TABLE quotations ADD COLUMN reverse_charge INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("ALTER TABLE invoices ADD COLUMN gst_registration TEXT"),
            QStringLiteral("ALTER TABLE invoices ADD COLUMN place_of_supply TEXT"),
            QStringLiteral("ALTER TABLE invoices ADD COLUMN supply_type TEXT"),
            QStringLiteral("ALTER TABLE invoices ADD COLUMN reverse_charge INTEGER NOT NULL DEFAULT 0"),
            // Prefixes with {FY} count from 1 in every financial year: one counter per
            // business, kind and year. A plain prefix keeps the business's one counter.
            QStringLiteral(R"(CREATE TABLE document_counters (
                business_id TEXT NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
                kind TEXT NOT NULL,
                series TEXT NOT NULL,
                next_seq INTEGER NOT NULL,
                PRIMARY KEY (business_id, kind, series)))"),
        },
        // 8: an index for every order the document lists can be read in, so that a page of
        // any order (and the page after a cursor) is read straight off an index, however many
        // documents the business has. Each ends in the rowid that breaks ties.
        {
            QStringLiteral("CREATE INDEX invoices_number ON invoices(business_id, number)"),
            QStringLiteral("CREATE INDEX invoices_date ON invoices(business_id, invoice_date)"),
            QStringLiteral("CREATE INDEX invoices_due ON invoices(business_id, due_date)"),
            QStringLiteral("CREATE INDEX invoices_amount ON invoices(business_id, total)"),
            QStringLiteral("CREATE INDEX invoices_balance ON invoices(business_id, (total - amount_paid))"),
            QStringLiteral("CREATE INDEX invoices_state ON invoices(business_id, status)"),
            QStringLiteral("CREATE INDEX quotations_number ON quotations(business_id, number)"),
            QStringLiteral("CREATE INDEX quotations_date ON quotations(business_id, quote_date)"),
            QStringLiteral("CREATE INDEX quotations_due ON quotations(business_id, valid_until)"),
            QStringLiteral("CREATE INDEX quotations_amount ON quotations(business_id, total)"),
            QStringLiteral("CREATE INDEX quotations_state ON quotations(business_id, status)"),
            // Every column a filter, an order or a sum of the lists reads, so that a filtered
            // list (a search above all) reads these entries instead of the rows, whose stored
            // list forms make them many times larger.
            // Status and due date first: a status filter (overdue above all) then reads a range of it.
            QStringLiteral("CREATE INDEX invoices_lookup ON invoices(business_id, status, due_date, created_at, invoice_date, "
                           "client_id, total, amount_paid, number)"),
            QStringLiteral("CREATE INDEX quotations_lookup ON quotations(business_id, status, valid_until, created_at, quote_date, "
                           "client_id, total, number)"),
        },
    };
    return all;
}

} // namespace

int schemaVersion()
{
    return int(steps().size());
}

bool migrate(Database &db, QString *error)
{
    try {
        // A step on a large database may take long, and a process starting beside one that
        // takes a step waits for it: neither is cut short by the limits requests have.
        if (db.engine() == SqlEngine::Postgres)
            db.execScript({QStringLiteral("SET statement_timeout = 0"), QStringLiteral("SET lock_timeout = 0")});
        // The version is read again under the write lock before every step: another server
        // process starting on the same database may have taken the step meanwhile.
        for (;;) {
            Transaction transaction(db);
            db.execScript(db.dialect().prepareSchemaVersion());
            const int current = db.schemaVersion();
            if (current > schemaVersion()) {
                if (error)
                    *error = QStringLiteral("the database was written by a newer dorvelta-server "
                                            "(schema %1, this one knows %2)")
                                 .arg(current)
                                 .arg(schemaVersion());
                return false;
            }
            if (current == schemaVersion()) {
                transaction.commit();
                break;
            }
            const int step = current + 1;
            QStringList statements;
            for (const QString &statement : steps().at(step - 1))
                statements.append(db.dialect().schema(statement));
            statements += db.dialect().schemaExtras(step);
            db.execScript(statements);
            db.setSchemaVersion(step);
            transaction.commit();
        }
        if (db.engine() == SqlEngine::Postgres)
            db.execScript(db.dialect().requestLimits());
    } catch (const DatabaseError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

} // namespace dorvelta::server

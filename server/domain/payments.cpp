/*
 * Records each payment twice: once as its own row, and once as an addition to a per-business,
 * per-month running total kept in paise. paidInMonth reads that total directly, so dashboard
 * figures never add the stored doubles. Both writes must land in the same transaction, or the
 * total drifts from the rows.
 */
#include "domain/payments.h"

#include "auth/tokens.h"
#include "service/server_context.h"
#include "storage/database.h"

#include <cmath>

namespace dorvelta::server {

namespace {

QString monthKey(const QDate &day)
{
    // One key per calendar month, so every day of a month adds to the same row.
    return day.toString(QStringLiteral("yyyy-MM"));
}

} // namespace

void insertPayment(Database &db, const QString &invoiceId, const QString &businessId, double amount, const QDate &paidAt,
                   const QString &note, const QString &createdAt)
{
    db.exec(QStringLiteral("INSERT INTO payments (id, invoice_id, business_id, amount, paid_at, note, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {newId(), invoiceId, businessId, amount, apiDate(paidAt), textOrNull(note),
             createdAt});
    // The upsert adds to an existing month rather than replacing it. The amount is taken to whole
    // paise with llround, so 12.34 adds 1234.
    db.exec(QStringLiteral("INSERT INTO payment_months (business_id, month, paise) VALUES (?, ?, ?) "
                           "ON CONFLICT (business_id, month) DO UPDATE SET paise = payment_months.paise + excluded.paise"),
            {businessId, monthKey(paidAt), qint64(std::llround(amount * 100))});
}

qint64 paidInMonth(Database &db, const QString &businessId, const QDate &month)
{
    const auto row = db.selectOne(QStringLiteral("SELECT paise FROM payment_months WHERE business_id = ? AND month = ?"),
                                  {businessId, monthKey(month)});
    // No row means no payment was recorded that month, so the total is 0.
    return row ? row->integer(QStringLiteral("paise")) : 0;
}

} // namespace dorvelta::server

#pragma once

#include <QDate>
#include <QString>

namespace dorvelta::server {

class Database;

// Records one payment of an invoice (amount already taken to the cent) and adds it to the
// business's takings of its calendar month, which the dashboard reads instead of summing
// every payment. Inside the caller's transaction.
void insertPayment(Database &db, const QString &invoiceId, const QString &businessId, double amount, const QDate &paidAt,
                   const QString &note, const QString &createdAt);

// The business's takings in the calendar month that `month` falls in, in paise.
qint64 paidInMonth(Database &db, const QString &businessId, const QDate &month);

} // namespace dorvelta::server

#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

// What a paged list asks the service for besides the page itself: the order, the search and the
// filters. The same query walked page by page with the cursor of each answer reaches every record
// exactly once.
struct ListQuery {
    QString sort;         // "date", "-amount"; empty leaves the service's order (newest first)
    QString search;       // sent as "q" when it holds more than blanks
    QStringList statuses; // sent joined by commas
    QString clientId;
    std::optional<QDate> from; // on the document date, both ends included
    std::optional<QDate> to;
    QString with;         // extra fields of the rows, such as "outstanding" for clients

    // The query of one page: the filters, "after" when a cursor is given, then "limit".
    QUrlQuery toUrlQuery(const std::optional<QString> &after = std::nullopt, int limit = 100) const;

    bool operator==(const ListQuery &) const = default;
};

// The date ranges of the period choice, for a day in the business's year (April to March).
namespace period {
struct Range {
    QDate from;
    QDate to;
};
Range thisMonth(const QDate &today);
Range lastMonth(const QDate &today);
// 1 April to 31 March around `today`.
Range thisFinancialYear(const QDate &today);
} // namespace period

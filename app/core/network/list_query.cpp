/*
 * Turns a ListQuery into query items in a fixed order, with the filters first, then "after", and
 * "limit" last. It also computes the date ranges of the period choices.
 */
#include "core/network/list_query.h"

QUrlQuery ListQuery::toUrlQuery(const std::optional<QString> &after, int limit) const
{
    QUrlQuery q;
    // The client encodes every key and value as it sends them.
    const auto add = [&q](const char *key, const QString &value) { q.addQueryItem(QString::fromLatin1(key), value); };
    if (!sort.isEmpty())
        add("sort", sort);
    if (!search.trimmed().isEmpty())
        add("q", search.trimmed());
    if (!statuses.isEmpty())
        add("status", statuses.join(QLatin1Char(',')));
    if (!clientId.isEmpty())
        add("client_id", clientId);
    if (from)
        add("from", from->toString(Qt::ISODate));
    if (to)
        add("to", to->toString(Qt::ISODate));
    if (!with.isEmpty())
        add("with", with);
    if (after)
        add("after", *after);
    // "limit" is always sent, even when no filter is set.
    q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    return q;
}

namespace period {

Range thisMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // The first day of the next month, less one day, gives the last day, so a day in a leap-year
    // February gives 1 to 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

Range lastMonth(const QDate &today)
{
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {first, first.addMonths(1).addDays(-1)};
}

Range thisFinancialYear(const QDate &today)
{
    // January to March belong to the year that began the previous April, so a day in March starts
    // the range in April of the year before.
    const int startYear = today.month() >= 4 ? today.year() : today.year() - 1;
    return {QDate(startYear, 4, 1), QDate(startYear + 1, 3, 31)};
}

} // namespace period

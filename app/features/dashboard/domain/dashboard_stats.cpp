/*
 * Turns the service's JSON answers into dashboard values and prepares them for display. fromJson
 * checks the type of each key and throws JsonTypeError on a mismatch, and recentItemsOf flattens
 * both document lists into rows. Two small helpers pick a card colour from a status and a greeting
 * from the hour.
 */
#include "features/dashboard/domain/dashboard_stats.h"

#include "core/constants/app_colors.h"
#include "core/network/json_reader.h"
#include "features/documents/domain/json_list.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <string>

namespace {

// Absent or null is 0; a number is the figure; anything else is a fault of the answer.
double amountOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        throw JsonTypeError(std::string("\"") + key + "\" is not a number");
    return v.toDouble();
}

// As amountOf, and the number must be whole: a count of 2.5 clients is no count.
qint64 countOf(const QJsonObject &o, const char *key)
{
    const double v = amountOf(o, key);
    // 12.0 gives 12 and 2.5 throws, and the isfinite check runs before the conversion to qint64.
    if (!std::isfinite(v) || std::trunc(v) != v)
        throw JsonTypeError(std::string("\"") + key + "\" is not a whole number");
    return qint64(v);
}

template <class T>
QList<T> recordsOf(const QJsonObject &o, const char *key)
{
    QList<T> out;
    // Each element goes through the record type's own fromJson, kept in the order received.
    for (const QJsonValue &v : json::listOrEmpty(o, key))
        out.append(T::fromJson(v));
    return out;
}

} // namespace

DashboardStats DashboardStats::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "dashboard figures");
    DashboardStats s;
    s.thisMonth = amountOf(o, "this_month");
    s.outstandingTotal = amountOf(o, "outstanding_total");
    s.clientsCount = countOf(o, "clients_count");
    s.invoicesOverdueCount = countOf(o, "invoices_overdue_count");
    // Not shown, but a wrong type there means the answer is not what this program understands.
    amountOf(o, "last_month");
    return s;
}

RecentActivity RecentActivity::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "recent activity");
    return {recordsOf<Invoice>(o, "invoices"), recordsOf<Quotation>(o, "quotations")};
}

QString RecentItem::location() const
{
    return (isInvoice ? QStringLiteral("/invoices/") : QStringLiteral("/quotations/")) + id;
}

QList<RecentItem> recentItemsOf(const RecentActivity &activity)
{
    QList<RecentItem> items;
    // Every document becomes exactly one row, so room for both lists is reserved up front.
    items.reserve(activity.invoices.size() + activity.quotations.size());
    for (const Invoice &i : activity.invoices)
        items.append({i.id, i.number, i.client.name, i.status, i.total.toDouble(), true});
    for (const Quotation &q : activity.quotations)
        items.append({q.id, q.number, q.client.name, q.status, q.total.toDouble(), false});
    return items;
}

QColor activityAccent(const QString &status)
{
    // Statuses are compared exactly, so "Paid" or any unknown status falls through to the muted
    // colour.
    if (status == QLatin1String("accepted") || status == QLatin1String("paid"))
        return AppColors::success;
    if (status == QLatin1String("rejected") || status == QLatin1String("unpaid"))
        return AppColors::danger;
    if (status == QLatin1String("sent"))
        return AppColors::brand;
    if (status == QLatin1String("partial"))
        return AppColors::warning;
    return AppColors::muted;
}

QString greetingFor(const QTime &localTime)
{
    const int hour = localTime.hour();
    // Hour 11 gives morning, 12 afternoon and 17 evening; minutes are not looked at.
    if (hour < 12)
        return QStringLiteral("Good morning");
    if (hour < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

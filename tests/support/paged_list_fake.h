#pragma once

// Answers list requests the way the service pages them: "after" is a cursor from a previous answer,
// "limit" caps the page, "q" matches number or client name, "status" is a comma list, "sort" orders
// on a top-level key (a leading "-" reverses it), and "meta" carries "next", "total" and "sums".
// Only for client tests that need many rows; the real paging is the service's.

#include "support/scripted_server.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonObject>

#include <algorithm>

namespace testsupport {

inline Reply pagedAnswer(QList<QJsonObject> rows, const RecordedRequest &r)
{
    const QString q = r.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).toLower();
    const QStringList statuses = r.query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const QJsonObject &o) {
                                  const bool text = q.isEmpty() || o.value("number").toString().toLower().contains(q)
                                                    || o.value("client").toObject().value("name").toString().toLower().contains(q)
                                                    || o.value("name").toString().toLower().contains(q);
                                  return !text || (!statuses.isEmpty() && !statuses.contains(o.value("status").toString()));
                              }),
               rows.end());
    QString sort = r.query.queryItemValue(QStringLiteral("sort"));
    if (!sort.isEmpty()) {
        const bool down = sort.startsWith('-');
        // The service's sort names, for the keys the rows carry.
        static const QHash<QString, QString> keys{{"amount", "total"}, {"date", "invoice_date"}, {"due", "due_date"}};
        const QString name = down ? sort.mid(1) : sort;
        const QString key = keys.value(name, name);
        const auto valueOf = [&](const QJsonObject &o) {
            return name == "client" ? o.value("client").toObject().value("name") : o.value(key);
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            const QJsonValue x = valueOf(a), y = valueOf(b);
            const bool less = x.isDouble() ? x.toDouble() < y.toDouble() : x.toString() < y.toString();
            const bool more = x.isDouble() ? x.toDouble() > y.toDouble() : x.toString() > y.toString();
            return down ? more : less;
        });
    }
    const int start = r.query.hasQueryItem("after") ? r.query.queryItemValue("after", QUrl::FullyDecoded).mid(7).toInt() : 0;
    const int limit = r.query.hasQueryItem("limit") ? r.query.queryItemValue("limit").toInt() : 100;
    QJsonArray data;
    double total = 0, balance = 0;
    for (int i = 0; i < rows.size(); ++i) {
        total += rows.at(i).value("total").toDouble();
        balance += rows.at(i).value("total").toDouble() - rows.at(i).value("amount_paid").toDouble();
        if (i >= start && i < start + limit)
            data.append(rows.at(i));
    }
    const int end = start + limit;
    QJsonObject meta{{"limit", limit},
                     {"total", rows.size()},
                     {"next", end < rows.size() ? QJsonValue(QStringLiteral("cursor:%1").arg(end)) : QJsonValue::Null},
                     {"sums", QJsonObject{{"total", total}, {"balance", balance}}}};
    return Reply::json(200, QJsonObject{{"data", data}, {"meta", meta}});
}

} // namespace testsupport

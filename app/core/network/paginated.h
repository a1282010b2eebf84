#pragma once

#include "core/network/json_reader.h"
#include "core/utils/number.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One page of a list: "data" in the order received and what "meta" says about the whole list.
template <class T>
struct Paginated {
    // The sums over every record the filter matches, when the service sent them.
    struct Sums {
        std::optional<Number> total;
        std::optional<Number> balance; // invoices only
    };

    QList<T> data;
    std::optional<qint64> total;  // the count of records the filter matches, not only this page's
    std::optional<QString> next;  // the cursor of the page after this one; nothing on the last page
    Sums sums;

    // `item` turns one element of "data" into a record. A body without a "data" array fails with
    // JsonTypeError. A "next" that is neither text nor null counts as the end of the list.
    template <class F>
    static Paginated fromJson(const QJsonValue &body, F &&item)
    {
        const QJsonObject o = json::requireObject(body, "page");
        const QJsonValue data = o.value(QStringLiteral("data"));
        if (!data.isArray())
            throw JsonTypeError("\"data\" is missing or not a list");
        Paginated page;
        page.data.reserve(data.toArray().size());
        for (const QJsonValue &v : data.toArray())
            page.data.append(item(v));
        const QJsonObject meta = o.value(QStringLiteral("meta")).toObject();
        const QJsonValue total = meta.value(QStringLiteral("total"));
        if (total.isDouble() && total.toDouble() == double(total.toInteger()))
            page.total = total.toInteger();
        const QJsonValue next = meta.value(QStringLiteral("next"));
        if (next.isString() && !next.toString().isEmpty())
            page.next = next.toString();
        const QJsonObject sums = meta.value(QStringLiteral("sums")).toObject();
        page.sums.total = Number::tryFromJson(sums.value(QStringLiteral("total")));
        page.sums.balance = Number::tryFromJson(sums.value(QStringLiteral("balance")));
        return page;
    }
};

#pragma once

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

// One page of a list: "data" in the order received, "meta"."total" when the service sent it.
// Every list in the app is read as the first page of 100.
template <class T>
struct Paginated {
    QList<T> data;
    std::optional<qint64> total;

    // `item` turns one element of "data" into a record. A body without a "data" array fails with
    // JsonTypeError.
    template <class F>
    static Paginated fromJson(const QJsonValue &body, F &&item)
    {
        const QJsonObject o = json::requireObject(body, "page");
        const QJsonValue data = o.value(QStringLiteral("data"));
        if (!data.isArray())
            throw JsonTypeError("\"data\" is missing or not a list");
        Paginated page;
        for (const QJsonValue &v : data.toArray())
            page.data.append(item(v));
        const QJsonValue total = o.value(QStringLiteral("meta")).toObject().value(QStringLiteral("total"));
        if (total.isDouble() && total.toDouble() == double(total.toInteger()))
            page.total = total.toInteger();
        return page;
    }
};

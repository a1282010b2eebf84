#pragma once

#include "features/documents/domain/line_item.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The request bodies of the document operations, written with their keys in a fixed order and sent
// as they are (rest::sendGuarded).
namespace documentbodies {

// What a GST-registered business says about a document's supply.
struct Supply {
    QString placeOfSupply; // a state code
    bool exportUnderLut = false;
    bool reverseCharge = false;
};

// "client_id"; `dateKey` ("valid_until" or "due_date") only with a date; "notes" only when not
// empty, exactly as typed; "items"; then, only with a supply, "place_of_supply", "supply_type"
// ("export" only when exported under LUT) and "reverse_charge".
QByteArray document(const QString &clientId, const char *dateKey, const std::optional<QDate> &date,
                    const QString &notes, const QList<LineItem> &items,
                    const std::optional<Supply> &supply = std::nullopt);
// "amount", "paid_at", and "note" only when present and not empty.
QByteArray payment(const Number &amount, const QDate &paidAt, const std::optional<QString> &note);
QByteArray status(const QString &status);

} // namespace documentbodies

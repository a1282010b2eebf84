/*
 * Builds the JSON request bodies for document operations as bytes through OrderedJson, so keys
 * come out in the order they are added. Each function starts a fresh body, adds the keys it needs,
 * skips the optional ones that are absent, and returns the text.
 */
#include "features/documents/data/document_bodies.h"

#include "core/utils/date_formatter.h"
#include "features/documents/domain/ordered_json.h"

namespace documentbodies {

QByteArray document(const QString &clientId, const char *dateKey, const std::optional<QDate> &date,
                    const QString &notes, const QList<LineItem> &items, const std::optional<Supply> &supply)
{
    OrderedJson body;
    body.add("client_id", clientId);
    // Without a date the key is left out entirely rather than sent empty.
    if (date)
        body.add(QLatin1String(dateKey), DateFormatter::toApiDate(*date));
    if (!notes.isEmpty())
        body.add("notes", notes);
    QList<QByteArray> lines;
    for (const LineItem &line : items)
        lines.append(line.toJsonText());
    // Each line item is rendered on its own and joined as raw array text, so its JSON goes in
    // unchanged.
    body.addText("items", OrderedJson::arrayText(lines));
    if (supply) {
        body.add("place_of_supply", supply->placeOfSupply);
        // supply_type appears only for exports; otherwise the key is absent.
        if (supply->exportUnderLut)
            body.add("supply_type", QStringLiteral("export"));
        body.add("reverse_charge", supply->reverseCharge);
    }
    return body.text();
}

QByteArray payment(const Number &amount, const QDate &paidAt, const std::optional<QString> &note)
{
    OrderedJson body;
    body.add("amount", amount.toJson()).add("paid_at", DateFormatter::toApiDate(paidAt));
    // A missing note and an empty one both leave the "note" key out.
    if (note && !note->isEmpty())
        body.add("note", *note);
    return body.text();
}

QByteArray status(const QString &status)
{
    return OrderedJson().add("status", status).text();
}

} // namespace documentbodies

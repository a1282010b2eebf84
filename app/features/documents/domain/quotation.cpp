/*
 * Reads a quotation from the service's JSON record. The identifying texts and the client are
 * required; the dates, notes, conversion link and GST details are optional.
 */
#include "features/documents/domain/quotation.h"

#include "core/network/json_reader.h"
#include "features/documents/domain/json_list.h"

Quotation Quotation::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "quotation");
    Quotation q;
    q.id = json::requireString(o, "id");
    q.number = json::requireString(o, "number");
    q.status = json::requireString(o, "status");
    q.client = Client::fromJson(json::requireObject(o, "client"));
    q.quoteDate = json::optionalString(o, "quote_date");
    q.validUntil = json::optionalString(o, "valid_until");
    // A missing or null "items" gives a quotation with no lines.
    for (const QJsonValue &line : json::listOrEmpty(o, "items"))
        q.items.append(LineItem::fromJson(line));
    // The sums are not required; they go through Number::fromJson like the other amounts.
    q.subtotal = Number::fromJson(o.value(QLatin1String("subtotal")));
    q.total = Number::fromJson(o.value(QLatin1String("total")));
    q.notes = json::optionalString(o, "notes");
    q.convertedTo = json::optionalString(o, "converted_to");
    // The GST details are read from the same record object, not from a nested one.
    q.gst = DocumentGst::fromRecord(o);
    return q;
}

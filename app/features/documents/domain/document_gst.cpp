/*
 * Reads the GST supply a document was stored with. A missing or null place of supply means the
 * document has none. When a place is present, the other fields take defaults when they are
 * missing; for example, no "supply_type" reads as "intra".
 */
#include "features/documents/domain/document_gst.h"

#include "core/network/json_reader.h"

std::optional<DocumentGst> DocumentGst::fromRecord(const QJsonObject &record)
{
    const QJsonValue place = record.value(QLatin1String("place_of_supply"));
    if (place.isUndefined() || place.isNull())
        return std::nullopt;
    const QJsonObject p = json::requireObject(place, "place of supply");
    DocumentGst gst;
    gst.placeOfSupplyCode = json::requireString(p, "code");
    gst.placeOfSupplyName = json::stringOr(p, "name", QString());
    gst.supplyType = json::stringOr(record, "supply_type", QStringLiteral("intra"));
    gst.reverseCharge = record.value(QLatin1String("reverse_charge")).toBool(false);
    gst.registration = json::stringOr(record, "gst_registration", QStringLiteral("regular"));
    return gst;
}

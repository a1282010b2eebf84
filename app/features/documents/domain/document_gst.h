#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a GST-registered business's document says about its supply, as the service stored it when the
// document was saved: the documents of an unregistered business carry none of it.
struct DocumentGst {
    QString placeOfSupplyCode; // "29"
    QString placeOfSupplyName; // "Karnataka"
    QString supplyType;        // "intra", "inter" or "export"
    bool reverseCharge = false;
    QString registration; // "regular" or "composition", as the business was when it saved

    bool isBillOfSupply() const { return registration == QLatin1String("composition"); }
    bool isExport() const { return supplyType == QLatin1String("export"); }

    // Nothing when the record has no "place_of_supply"; fails with JsonTypeError when it is there but
    // not an object with a "code".
    static std::optional<DocumentGst> fromRecord(const QJsonObject &record);

    bool operator==(const DocumentGst &) const = default;
};

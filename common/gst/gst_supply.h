#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace gst {

// How the business is registered: "none" keeps the plain documents of an unregistered business.
enum class Registration { None, Regular, Composition };
QString registrationKey(Registration r); // "none", "regular", "composition"
std::optional<Registration> registrationFromKey(const QString &key);

// Within the supplier's state, to another state, or out of the country / to an SEZ under LUT.
enum class SupplyType { Intra, Inter, Export };
QString supplyTypeKey(SupplyType t); // "intra", "inter", "export"
std::optional<SupplyType> supplyTypeFromKey(const QString &key);

// The state whose tax a supply pays: the recipient's state code (from the GSTIN of a registered
// recipient, else the state on record), else the supplier's own state.
QString placeOfSupply(const QString &supplierState, const QString &clientGstin, const QString &clientState);

// The supply type of a document: export when it goes out under LUT, else by comparing states.
SupplyType supplyTypeOf(const QString &supplierState, const QString &placeOfSupply, bool exportUnderLut);

// One named part of a line's GST.
struct Component {
    QString name;
    double rate = 0;
    bool operator==(const Component &) const = default;
};

// The parts a GST rate splits into: CGST r/2 + SGST r/2 within a state (UTGST r/2 in a union
// territory without a legislature), IGST r across states, nothing for an export or a zero rate, and
// nothing for a composition business, which charges no tax.
QList<Component> splitRate(double rate, Registration registration, SupplyType type, const QString &placeOfSupply);

// "IGST", "CGST + SGST", "CGST + UTGST" or "No tax (export)" for a supply, as the builder says it.
QString taxKindLabel(Registration registration, SupplyType type, const QString &placeOfSupply);

} // namespace gst

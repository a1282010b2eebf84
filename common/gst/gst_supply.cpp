/*
 * Converts GST registration and supply-type values to and from their stored keys, and works out
 * how a document is taxed. placeOfSupply picks the recipient's state, supplyTypeOf compares it
 * with the supplier's state, and splitRate and taxKindLabel turn registration, supply type and
 * place into the tax parts and their label. The state table decides whether a place is a union
 * territory, so a code it does not know is taxed as a state.
 */
#include "gst/gst_supply.h"

#include "gst/gst_states.h"
#include "gst/gstin.h"

#include <cmath>

namespace gst {

QString registrationKey(Registration r)
{
    // None, and any value outside the three cases, falls out of the switch to "none".
    switch (r) {
    case Registration::Regular:
        return QStringLiteral("regular");
    case Registration::Composition:
        return QStringLiteral("composition");
    case Registration::None:
        break;
    }
    return QStringLiteral("none");
}

// An unknown key, including one cased differently, gives nullopt rather than a default.
std::optional<Registration> registrationFromKey(const QString &key)
{
    if (key == QLatin1String("none"))
        return Registration::None;
    if (key == QLatin1String("regular"))
        return Registration::Regular;
    if (key == QLatin1String("composition"))
        return Registration::Composition;
    return std::nullopt;
}

QString supplyTypeKey(SupplyType t)
{
    switch (t) {
    case SupplyType::Inter:
        return QStringLiteral("inter");
    case SupplyType::Export:
        return QStringLiteral("export");
    case SupplyType::Intra:
        break;
    }
    return QStringLiteral("intra");
}

std::optional<SupplyType> supplyTypeFromKey(const QString &key)
{
    if (key == QLatin1String("intra"))
        return SupplyType::Intra;
    if (key == QLatin1String("inter"))
        return SupplyType::Inter;
    if (key == QLatin1String("export"))
        return SupplyType::Export;
    return std::nullopt;
}

QString placeOfSupply(const QString &supplierState, const QString &clientGstin, const QString &clientState)
{
    // Surrounding spaces and lower-case letters in the GSTIN are accepted; a GSTIN that gives no
    // state code falls through to the state on record.
    const QString fromGstin = stateCodeOfGstin(clientGstin.trimmed().toUpper());
    if (!fromGstin.isEmpty())
        return fromGstin;
    // A client state missing from the table, such as an empty one, is passed over for the
    // supplier's own state, which makes the supply intra-state.
    if (stateByCode(clientState))
        return clientState;
    return supplierState;
}

SupplyType supplyTypeOf(const QString &supplierState, const QString &place, bool exportUnderLut)
{
    if (exportUnderLut)
        return SupplyType::Export;
    // An empty place counts as intra-state.
    return place.isEmpty() || place == supplierState ? SupplyType::Intra : SupplyType::Inter;
}

QList<Component> splitRate(double rate, Registration registration, SupplyType type, const QString &place)
{
    // The negated comparison also rejects NaN, so only a positive rate is split.
    if (registration == Registration::Composition || type == SupplyType::Export || !(rate > 0))
        return {};
    if (type == SupplyType::Inter)
        return {{QStringLiteral("IGST"), rate}};
    // Example: 18% intra-state gives CGST 9 and SGST 9, or CGST 9 and UTGST 9 when the place is a
    // union territory; inter-state gives IGST 18.
    const auto state = stateByCode(place);
    const bool ut = state && state->unionTerritory;
    // Rates are percentages with at most a few decimals; half of one is exact in binary.
    const double half = rate / 2;
    return {{QStringLiteral("CGST"), half}, {ut ? QStringLiteral("UTGST") : QStringLiteral("SGST"), half}};
}

QString taxKindLabel(Registration registration, SupplyType type, const QString &place)
{
    // Checked in the same order as splitRate, but the rate plays no part, so a zero-rated
    // inter-state supply is still labelled IGST.
    if (registration == Registration::Composition)
        return QStringLiteral("No tax (composition)");
    if (type == SupplyType::Export)
        return QStringLiteral("No tax (export under LUT)");
    if (type == SupplyType::Inter)
        return QStringLiteral("IGST");
    const auto state = stateByCode(place);
    return state && state->unionTerritory ? QStringLiteral("CGST + UTGST") : QStringLiteral("CGST + SGST");
}

} // namespace gst

/*
 * Holds the table of state codes and names used on tax documents, and looks states up in it.
 * states builds the list once, in a function-local static, and returns a reference to it.
 * stateByCode scans that list in order for an exact code match. stateLabel turns a code into "name
 * (code)", or returns the code as given when no state matches.
 */
#include "gst/gst_states.h"

namespace gst {

const QList<State> &states()
{
    // UTGST applies in the union territories that have no legislature: 04, 26, 31, 35, 38 and 97.
    // Delhi (07), Puducherry (34) and Jammu and Kashmir (01) charge SGST.
    static const QList<State> all = {
        {QStringLiteral("01"), QStringLiteral("Jammu and Kashmir"), false},
        {QStringLiteral("02"), QStringLiteral("Himachal Pradesh"), false},
        {QStringLiteral("03"), QStringLiteral("Punjab"), false},
        {QStringLiteral("04"), QStringLiteral("Chandigarh"), true},
        {QStringLiteral("05"), QStringLiteral("Uttarakhand"), false},
        {QStringLiteral("06"), QStringLiteral("Haryana"), false},
        {QStringLiteral("07"), QStringLiteral("Delhi"), false},
        {QStringLiteral("08"), QStringLiteral("Rajasthan"), false},
        {QStringLiteral("09"), QStringLiteral("Uttar Pradesh"), false},
        {QStringLiteral("10"), QStringLiteral("Bihar"), false},
        {QStringLiteral("11"), QStringLiteral("Sikkim"), false},
        {QStringLiteral("12"), QStringLiteral("Arunachal Pradesh"), false},
        {QStringLiteral("13"), QStringLiteral("Nagaland"), false},
        {QStringLiteral("14"), QStringLiteral("Manipur"), false},
        {QStringLiteral("15"), QStringLiteral("Mizoram"), false},
        {QStringLiteral("16"), QStringLiteral("Tripura"), false},
        {QStringLiteral("17"), QStringLiteral("Meghalaya"), false},
        {QStringLiteral("18"), QStringLiteral("Assam"), false},
        {QStringLiteral("19"), QStringLiteral("West Bengal"), false},
        {QStringLiteral("20"), QStringLiteral("Jharkhand"), false},
        {QStringLiteral("21"), QStringLiteral("Odisha"), false},
        {QStringLiteral("22"), QStringLiteral("Chhattisgarh"), false},
        {QStringLiteral("23"), QStringLiteral("Madhya Pradesh"), false},
        {QStringLiteral("24"), QStringLiteral("Gujarat"), false},
        {QStringLiteral("26"), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu"), true},
        {QStringLiteral("27"), QStringLiteral("Maharashtra"), false},
        {QStringLiteral("29"), QStringLiteral("Karnataka"), false},
        {QStringLiteral("30"), QStringLiteral("Goa"), false},
        {QStringLiteral("31"), QStringLiteral("Lakshadweep"), true},
        {QStringLiteral("32"), QStringLiteral("Kerala"), false},
        {QStringLiteral("33"), QStringLiteral("Tamil Nadu"), false},
        {QStringLiteral("34"), QStringLiteral("Puducherry"), false},
        {QStringLiteral("35"), QStringLiteral("Andaman and Nicobar Islands"), true},
        {QStringLiteral("36"), QStringLiteral("Telangana"), false},
        {QStringLiteral("37"), QStringLiteral("Andhra Pradesh"), false},
        {QStringLiteral("38"), QStringLiteral("Ladakh"), true},
        {QStringLiteral("97"), QStringLiteral("Other Territory"), true},
    };
    // The third value is true for exactly the six codes the comment above names, and false for
    // every other code. The list is initialised once on the first call and lives until the program
    // ends, so callers may keep the reference.
    return all;
}

std::optional<State> stateByCode(const QString &code)
{
    // The scan is linear over the table's 37 entries. Codes compare as exact strings, so "9" does
    // not match "09". A code that is not in the table, such as "25", gives nullopt.
    for (const State &s : states())
        if (s.code == code)
            return s;
    return std::nullopt;
}

QString stateLabel(const QString &code)
{
    const auto state = stateByCode(code);
    // "29" gives "Karnataka (29)". An unknown or empty code comes back unchanged, so a label is
    // always produced.
    return state ? QStringLiteral("%1 (%2)").arg(state->name, state->code) : code;
}

} // namespace gst

/*
 * Holds the fixed list of offered currencies and turns a code into its display text. display
 * searches the same list that all() returns, so adding an entry there makes a currency both
 * offered and named.
 */
#include "features/settings/domain/currencies.h"

namespace currencies {

const QList<Currency> &all()
{
    // A function-local static: it is built on the first call and shared by every caller through
    // the returned reference. The order written here is the order all() returns.
    static const QList<Currency> list = {
        {QStringLiteral("INR"), QStringLiteral("Indian Rupee")},
        {QStringLiteral("USD"), QStringLiteral("US Dollar")},
        {QStringLiteral("EUR"), QStringLiteral("Euro")},
        {QStringLiteral("GBP"), QStringLiteral("British Pound")},
        {QStringLiteral("AED"), QStringLiteral("UAE Dirham")},
        {QStringLiteral("SGD"), QStringLiteral("Singapore Dollar")},
        {QStringLiteral("AUD"), QStringLiteral("Australian Dollar")},
        {QStringLiteral("CAD"), QStringLiteral("Canadian Dollar")},
        {QStringLiteral("JPY"), QStringLiteral("Japanese Yen")},
        {QStringLiteral("CNY"), QStringLiteral("Chinese Yuan")},
        {QStringLiteral("CHF"), QStringLiteral("Swiss Franc")},
        {QStringLiteral("HKD"), QStringLiteral("Hong Kong Dollar")},
        {QStringLiteral("NZD"), QStringLiteral("New Zealand Dollar")},
        {QStringLiteral("ZAR"), QStringLiteral("South African Rand")},
        {QStringLiteral("SAR"), QStringLiteral("Saudi Riyal")},
        {QStringLiteral("QAR"), QStringLiteral("Qatari Riyal")},
        {QStringLiteral("KWD"), QStringLiteral("Kuwaiti Dinar")},
        {QStringLiteral("BHD"), QStringLiteral("Bahraini Dinar")},
        {QStringLiteral("OMR"), QStringLiteral("Omani Rial")},
        {QStringLiteral("MYR"), QStringLiteral("Malaysian Ringgit")},
        {QStringLiteral("THB"), QStringLiteral("Thai Baht")},
        {QStringLiteral("IDR"), QStringLiteral("Indonesian Rupiah")},
        {QStringLiteral("PHP"), QStringLiteral("Philippine Peso")},
        {QStringLiteral("VND"), QStringLiteral("Vietnamese Dong")},
        {QStringLiteral("PKR"), QStringLiteral("Pakistani Rupee")},
        {QStringLiteral("BDT"), QStringLiteral("Bangladeshi Taka")},
        {QStringLiteral("LKR"), QStringLiteral("Sri Lankan Rupee")},
        {QStringLiteral("NPR"), QStringLiteral("Nepalese Rupee")},
        {QStringLiteral("EGP"), QStringLiteral("Egyptian Pound")},
        {QStringLiteral("NGN"), QStringLiteral("Nigerian Naira")},
        {QStringLiteral("KES"), QStringLiteral("Kenyan Shilling")},
        {QStringLiteral("BRL"), QStringLiteral("Brazilian Real")},
        {QStringLiteral("MXN"), QStringLiteral("Mexican Peso")},
        {QStringLiteral("SEK"), QStringLiteral("Swedish Krona")},
        {QStringLiteral("NOK"), QStringLiteral("Norwegian Krone")},
        {QStringLiteral("DKK"), QStringLiteral("Danish Krone")},
        {QStringLiteral("PLN"), QStringLiteral("Polish Zloty")},
        {QStringLiteral("TRY"), QStringLiteral("Turkish Lira")},
        {QStringLiteral("RUB"), QStringLiteral("Russian Ruble")},
        {QStringLiteral("KRW"), QStringLiteral("South Korean Won")},
    };
    return list;
}

QString display(const QString &code)
{
    // A linear, case-sensitive search over the forty entries: "USD" gives "USD — US Dollar", while
    // "usd" finds nothing.
    for (const Currency &c : all())
        if (c.code == code)
            return c.code + QStringLiteral(" — ") + c.name;
    // An unknown code, the empty one included, comes back unchanged.
    return code;
}

} // namespace currencies

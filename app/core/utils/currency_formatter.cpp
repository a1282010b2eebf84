#include "core/utils/currency_formatter.h"

#include <QLocale>

#include <unicode/currunit.h>
#include <unicode/ucurr.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;

// Building an ICU formatter costs far more than using one, so each currency's is made once.
std::unique_ptr<LocalizedNumberFormatter> makeFormatter(const QString &code, bool price)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string code16(reinterpret_cast<const char16_t *>(code.utf16()), size_t(code.size()));
    icu::CurrencyUnit unit(code16.c_str(), status);
    if (U_FAILURE(status))
        return nullptr;
    const bool rupee = code == QLatin1String("INR");
    auto f = NumberFormatter::with()
                 .unit(unit)
                 .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                 .roundingMode(UNUM_ROUND_HALFUP)
                 .locale(rupee ? icu::Locale("en", "IN") : icu::Locale("en", "US"));
    if (price) {
        // The currency's own digits at least, and a third one when the price has it.
        const int digits = ucurr_getDefaultFractionDigits(code16.c_str(), &status);
        if (U_FAILURE(status))
            return nullptr;
        f = f.precision(icu::number::Precision::minMaxFraction(digits, std::max(digits, 3)));
    }
    return std::make_unique<LocalizedNumberFormatter>(std::move(f));
}

// One cache per thread: a map filled as it is read is not safe to share, and a lock would
// make every amount on a PDF page wait for the others.
const LocalizedNumberFormatter *formatterFor(const QString &code, bool price = false)
{
    static thread_local std::map<std::pair<QString, bool>, std::unique_ptr<LocalizedNumberFormatter>> cache;
    const auto key = std::make_pair(code, price);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, makeFormatter(code, price)).first;
    return it->second.get();
}

QString formatWith(const LocalizedNumberFormatter *f, double amount, const QString &currencyCode, int fallbackDigits)
{
    if (!f) {
        // Not an ISO 4217 code: show the code itself in front of the amount.
        return currencyCode + QLocale(QLocale::English, QLocale::UnitedStates).toString(amount, 'f', fallbackDigits);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString s = f->formatDouble(amount, status).toString(status);
    if (U_FAILURE(status))
        return currencyCode + QString::number(amount, 'f', fallbackDigits);
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

} // namespace

QString CurrencyFormatter::format(double amount, const QString &currencyCode)
{
    return formatWith(formatterFor(currencyCode), amount, currencyCode, 2);
}

QString CurrencyFormatter::formatPrice(double price, const QString &currencyCode)
{
    if (!formatterFor(currencyCode))
        return format(price, currencyCode);
    return formatWith(formatterFor(currencyCode, true), price, currencyCode, 2);
}

double CurrencyFormatter::roundToCents(double value)
{
    if (!std::isfinite(value))
        return value;
    // std::round goes half away from zero and never passes through an integer type.
    return std::round(value * 100) / 100;
}

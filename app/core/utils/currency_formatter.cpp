#include "core/utils/currency_formatter.h"

#include <QLocale>

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using icu::number::LocalizedNumberFormatter;
using icu::number::NumberFormatter;

// Building an ICU formatter costs far more than using one, so each currency's is made once.
std::unique_ptr<LocalizedNumberFormatter> makeFormatter(const QString &code)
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
    return std::make_unique<LocalizedNumberFormatter>(std::move(f));
}

// One cache per thread: a map filled as it is read is not safe to share, and a lock would
// make every amount on a PDF page wait for the others.
const LocalizedNumberFormatter *formatterFor(const QString &code)
{
    static thread_local std::map<QString, std::unique_ptr<LocalizedNumberFormatter>> cache;
    auto it = cache.find(code);
    if (it == cache.end())
        it = cache.emplace(code, makeFormatter(code)).first;
    return it->second.get();
}

} // namespace

QString CurrencyFormatter::format(double amount, const QString &currencyCode)
{
    const LocalizedNumberFormatter *f = formatterFor(currencyCode);
    if (!f) {
        // Not an ISO 4217 code: show the code itself in front of the amount.
        return currencyCode + QLocale(QLocale::English, QLocale::UnitedStates).toString(amount, 'f', 2);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString s = f->formatDouble(amount, status).toString(status);
    if (U_FAILURE(status))
        return currencyCode + QString::number(amount, 'f', 2);
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

double CurrencyFormatter::roundToCents(double value)
{
    if (!std::isfinite(value))
        return value;
    // std::round goes half away from zero and never passes through an integer type.
    return std::round(value * 100) / 100;
}

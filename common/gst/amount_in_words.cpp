/*
 * Spells a rupee amount in words. amountInWords rounds the absolute value to whole paise and
 * splits it into rupees and paise. Each part goes through spellout, which uses ICU's en_IN
 * rule-based spellout, and then through capitalised. Each thread builds its own formatter on first
 * use. If that formatter cannot be built, spellout returns plain digits, which capitalised leaves
 * as they are: "Rupees 118000 Only".
 */
#include "gst/amount_in_words.h"

#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace gst {

namespace {

QString spellout(qint64 value)
{
    // One formatter per thread: the server formats on several.
    thread_local std::unique_ptr<icu::RuleBasedNumberFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("en", "IN"), status);
        return U_FAILURE(status) ? nullptr : std::move(f);
    }();
    if (!format)
        return QString::number(value);
    icu::UnicodeString text;
    format->format(int64_t(value), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// "twenty-three lakh" → "Twenty-Three Lakh": every word and every part after a hyphen.
QString capitalised(QString text)
{
    bool start = true;
    for (QChar &c : text) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c == u' ' || c == u'-';
    }
    return text;
}

} // namespace

QString amountInWords(double rupees)
{
    // fabs drops the sign, so -118000 and 118000 give the same words. For example, 12345678.90
    // becomes 1234567890 paise, so whole is 12345678 and fraction is 90. When fraction is 0, no
    // paise clause is added.
    const qint64 paise = qint64(std::llround(std::fabs(rupees) * 100));
    const qint64 whole = paise / 100;
    const qint64 fraction = paise % 100;
    QString words = QStringLiteral("Rupees ") + capitalised(spellout(whole));
    if (fraction != 0)
        words += QStringLiteral(" and ") + capitalised(spellout(fraction)) + QStringLiteral(" Paise");
    return words + QStringLiteral(" Only");
}

} // namespace gst

/*
 * Builds and checks document numbers. A prefix may contain "{FY}", which is replaced by the
 * financial year. That token also decides whether the counter's series is per year or empty.
 * formatNumber appends the zero-padded counter, and gstPrefixProblem checks a prefix's characters
 * and its length once expanded.
 */
#include "gst/document_numbers.h"

#include <QRegularExpression>

namespace gst {

namespace {
const QString FyToken = QStringLiteral("{FY}");
}

QString financialYear(const QDate &date)
{
    // January to March belong to the year that began the April before. Both halves are taken mod
    // 100, so a start of 2099 gives "99-00".
    const int start = date.month() >= 4 ? date.year() : date.year() - 1;
    return QStringLiteral("%1-%2").arg(start % 100, 2, 10, QChar(u'0')).arg((start + 1) % 100, 2, 10, QChar(u'0'));
}

QString expandPrefix(const QString &prefix, const QDate &date)
{
    if (!prefix.contains(FyToken))
        return prefix;
    QString out = prefix;
    return out.replace(FyToken, financialYear(date));
}

bool restartsEachYear(const QString &prefix)
{
    return prefix.contains(FyToken);
}

QString seriesOf(const QString &prefix, const QDate &date)
{
    return restartsEachYear(prefix) ? financialYear(date) : QString();
}

QString formatNumber(const QString &expandedPrefix, qint64 counter)
{
    // The width is a minimum only: counter 12345 after "INV-" gives "INV-12345", longer than four
    // digits.
    return expandedPrefix + QStringLiteral("%1").arg(counter, CounterDigits, 10, QChar(u'0'));
}

QString gstPrefixProblem(const QString &prefix)
{
    QString bare = prefix;
    // The token is removed first because its braces would fail the pattern.
    bare.replace(FyToken, QString());
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9/-]*$"));
    if (!allowed.match(bare).hasMatch())
        return QStringLiteral("may use only letters, digits, \"-\" and \"/\" (and {FY} for the financial year)");
    // "{FY}" always expands to five characters, so any fixed date gives the same length. For
    // example, "INV/{FY}/" expands to 10 characters, and 10 + 4 = 14 fits. A 13-character prefix
    // fails because 13 + 4 = 17.
    const int length = int(expandPrefix(prefix, QDate(2026, 4, 1)).size());
    if (length + CounterDigits > MaxNumberLength)
        return QStringLiteral("is too long: with a 4-digit counter a number may have at most %1 characters")
            .arg(MaxNumberLength);
    return {};
}

} // namespace gst

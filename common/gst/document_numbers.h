#pragma once

#include <QDate>
#include <QString>

namespace gst {

// The longest document number a tax invoice may carry (CGST Rule 46(b)).
constexpr int MaxNumberLength = 16;
// Counters are written with at least this many digits: INV-0001.
constexpr int CounterDigits = 4;

// "26-27" for any date from 1 April 2026 to 31 March 2027.
QString financialYear(const QDate &date);

// The prefix with its "{FY}" token, if any, replaced for the date: "INV/{FY}/" → "INV/26-27/".
QString expandPrefix(const QString &prefix, const QDate &date);

// Whether the counter starts again at 1 on 1 April: only a prefix that names the year does, so that
// numbers never repeat.
bool restartsEachYear(const QString &prefix);

// The series a document's counter belongs to: its financial year for a prefix with "{FY}", else "".
QString seriesOf(const QString &prefix, const QDate &date);

// prefix + counter with at least CounterDigits digits.
QString formatNumber(const QString &expandedPrefix, qint64 counter);

// Why a prefix cannot number a registered business's documents, or empty when it can: only letters,
// digits, "-" and "/" (and the "{FY}" token), and room left for a 4-digit counter within 16 characters.
QString gstPrefixProblem(const QString &prefix);

} // namespace gst

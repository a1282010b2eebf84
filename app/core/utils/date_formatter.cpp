/*
 * Parses lenient ISO 8601 text into a QDateTime with one anchored regular expression, then checks
 * the date and time it captured. It also writes dates as English "day month year" or as
 * "yyyy-MM-dd" for requests. display runs parse and then dayMonthYear, so any text that parse
 * rejects shows a dash.
 */
#include "core/utils/date_formatter.h"

#include <QRegularExpression>

std::optional<QDateTime> DateFormatter::parse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Date, then optionally a time (T or a blank) with optional seconds, fraction and zone.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "\\s?(?:(Z|z)|([+-])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = iso.match(text->trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // A real calendar check: "2024-02-30" matches the pattern, but QDate makes it invalid and the
    // result is nothing.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    // The fraction is cut or padded to milliseconds: ".5" becomes "500", and ".1234" becomes
    // "123".
    if (m.hasCaptured(7))
        msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Groups that did not match give empty text, and toInt() of that is 0, so a bare date gives
    // midnight. An hour of 24 is invalid and rejected.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    if (m.hasCaptured(8)) // Z
        return QDateTime(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // "+05:30" gives 5·3600 + 30·60 = 19800 s, so 20:00+05:30 becomes 14:30 UTC.
        const int offset = sign * (m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60);
        // Shown as the UTC calendar date, like a text with Z.
        return QDateTime(date, time, Qt::UTC).addSecs(-offset);
    }
    // With no zone the QDateTime uses the default local time spec.
    return QDateTime(date, time);
}

QString DateFormatter::display(const std::optional<QString> &text)
{
    const auto dt = parse(text);
    if (!dt)
        return QStringLiteral("\u2014");
    // The date is taken in the value's own spec, so zoned text shows its UTC date.
    return dayMonthYear(dt->date());
}

QString DateFormatter::dayMonthYear(const QDate &date, bool shortYear)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!date.isValid())
        return QString();
    // Two digits with a leading zero: 2025 gives "25", and 2005 gives "05".
    const QString year = shortYear ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(date.year());
    return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(months[date.month() - 1]) + QLatin1Char(' ') + year;
}

QString DateFormatter::toApiDate(const QDateTime &dateTime) { return toApiDate(dateTime.date()); }

QString DateFormatter::toApiDate(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

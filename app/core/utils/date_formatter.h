#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One way to show a date and one way to write it into a request.
class DateFormatter {
public:
    DateFormatter() = delete;

    // Lenient ISO 8601: "2024-03-05", "2024-03-05T20:00:00Z", "2024-03-05 20:00:00.123+05:30", ...
    // A text with Z or an offset gives a UTC date-time; one without a zone is kept as written.
    static std::optional<QDateTime> parse(const std::optional<QString> &text);
    // "5 Mar 2024" in English whatever the machine's locale; "—" for nothing or no date.
    static QString display(const std::optional<QString> &text);
    // "2024-03-05": the date in its own zone, time of day dropped.
    // "5 Sep 2025", or with `shortYear` "5 Sep 25": the same three-letter month names whatever the
    // system's locale (British English would write "Sept").
    static QString dayMonthYear(const QDate &date, bool shortYear = false);

    static QString toApiDate(const QDateTime &dateTime);
    static QString toApiDate(const QDate &date);
};

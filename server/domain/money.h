#pragma once

#include <QJsonValue>
#include <QVariant>

#include <optional>

namespace dorvelta::server {

// An amount, rate or quantity kept as the client sent it: an integer stays an integer,
// a real stays a real, so what we store is what we answer.
class Number
{
public:
    Number() = default;
    static Number integer(qint64 value);
    static Number real(double value);

    // A JSON number or numeric text ("12.5", " 3 "); nothing for anything else, and for
    // NaN or infinity.
    static std::optional<Number> fromJson(const QJsonValue &value);
    // From a stored column (INTEGER or REAL storage class).
    static Number fromVariant(const QVariant &value);

    bool isInteger() const { return m_isInteger; }
    double toDouble() const { return m_isInteger ? double(m_integer) : m_real; }
    QJsonValue toJson() const;
    QVariant toVariant() const;

private:
    bool m_isInteger = true;
    qint64 m_integer = 0;
    double m_real = 0;
};

// The largest magnitude any number in a request may have. Far above any real amount, and
// small enough that quantity x price x tax over every line of a document stays finite.
constexpr double MaxMagnitude = 1e12;

// Cents, half away from zero, on the double-precision value: the app rounds the same
// way, so its tax rows add up to our stored totals.
double roundToCents(double value);

struct LineAmounts {
    double lineTotal; // pre-tax, rounded to cents
    double tax;       // rounded to cents
};

LineAmounts lineAmounts(double quantity, double unitPrice, double taxRate);

// A sum of money counted in whole paise, as JSON: the nearest double to the decimal amount,
// which Qt writes with at most two decimals. Sums are taken in paise because adding the
// stored doubles drifts (1262141.9999999986 instead of 1262142).
QJsonValue paiseJson(qint64 paise);

// Money that went through arithmetic as JSON: whole values are written as integers by
// Qt anyway, so a real is fine here.
QJsonValue moneyJson(const QVariant &stored);

} // namespace dorvelta::server

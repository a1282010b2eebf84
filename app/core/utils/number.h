#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// An amount, rate or quantity as the service sent it: an integer or a real, as parsed. Any JSON value
// is read through its text, so "18" and 18 are the integer 18, "2.5" and 2.5 the real 2.5, and
// anything else (including "nan" or "inf", which no JSON number can carry) is not a number.
// Qt's JSON stores a whole real such as 18.0 as an integer, so the two kinds stay apart only for
// values typed or computed here and for numbers that arrive as text.
class Number {
public:
    constexpr Number() = default;
    constexpr Number(int v) : _int(v) {}
    constexpr Number(qint64 v) : _int(v) {}
    constexpr Number(double v) : _real(v), _isReal(true) {}

    // Only finite decimal text: optional sign, digits, optional fraction and exponent; blanks around
    // it are ignored. Integral text that does not fit 64 bits becomes a real.
    static std::optional<Number> parse(const QString &text);
    // The field's value, or `fallback` when the value is missing or not a number.
    static Number fromJson(const QJsonValue &v, Number fallback);
    static Number fromJson(const QJsonValue &v) { return fromJson(v, Number(0)); }
    static std::optional<Number> tryFromJson(const QJsonValue &v);

    bool isInteger() const { return !_isReal; }
    bool isReal() const { return _isReal; }
    double toDouble() const { return _isReal ? _real : double(_int); }
    qint64 toInteger() const { return _int; } // only meaningful for an integer

    // 18, 18.0, 2.5: integers without decimals, reals in their shortest form with at least one.
    QString toString() const;
    QJsonValue toJson() const { return _isReal ? QJsonValue(_real) : QJsonValue(_int); }

    // Same kind and same value: 18 and 18.0 differ, as they do in the records.
    bool operator==(const Number &o) const
    {
        return _isReal == o._isReal && (_isReal ? _real == o._real : _int == o._int);
    }

private:
    qint64 _int = 0;
    double _real = 0;
    bool _isReal = false;
};

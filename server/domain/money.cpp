/*
 * Keeps each client number in the form it arrived in, either a 64-bit integer or a finite double.
 * Numbers come in through fromJson for request bodies or fromVariant for stored columns, and go
 * back out through toJson and toVariant unchanged. Money arithmetic rounds to cents at each step.
 * Sums are taken in whole paise and written back as JSON through paiseJson.
 */
#include "domain/money.h"

#include <QRegularExpression>

#include <cmath>

namespace dorvelta::server {

Number Number::integer(qint64 value)
{
    Number n;
    n.m_isInteger = true;
    n.m_integer = value;
    return n;
}

Number Number::real(double value)
{
    Number n;
    n.m_isInteger = false;
    n.m_real = value;
    return n;
}

std::optional<Number> Number::fromJson(const QJsonValue &value)
{
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        // Qt reports a whole JSON number that it holds as a 64-bit integer as LongLong, so 3 stays
        // 3 rather than becoming 3.0.
        if (variant.typeId() == QMetaType::LongLong)
            return integer(variant.toLongLong());
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return real(d);
    }
    if (!value.isString())
        return std::nullopt;
    // Plain decimal text only: no "inf", "nan", hex or thousands separators.
    static const QRegularExpression integral(QStringLiteral(R"(^[+-]?\d+$)"));
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString text = value.toString().trimmed();
    // Integral text beyond the qint64 range fails toLongLong and falls through to the decimal
    // parse, becoming a real.
    if (integral.match(text).hasMatch()) {
        bool ok = false;
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return integer(i);
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return real(d);
}

Number Number::fromVariant(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return integer(value.toLongLong());
    return real(value.toDouble());
}

QJsonValue Number::toJson() const
{
    return m_isInteger ? QJsonValue(m_integer) : QJsonValue(m_real);
}

QVariant Number::toVariant() const
{
    return m_isInteger ? QVariant(m_integer) : QVariant(m_real);
}

double roundToCents(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Scales to cents and rounds half away from zero: -0.125 gives -12.5, then -13, then -0.13.
    // NaN and infinity give 0.
    return std::round(value * 100) / 100;
}

LineAmounts lineAmounts(double quantity, double unitPrice, double taxRate)
{
    const double lineTotal = roundToCents(quantity * unitPrice);
    // Tax is taken on the already rounded line total. Quantity 2 at 12.5 gives 25, and 18% of that
    // gives 4.5.
    return {lineTotal, roundToCents(lineTotal * taxRate / 100)};
}

QJsonValue paiseJson(qint64 paise)
{
    // Whole rupees stay integers in JSON: 12300 paise gives 123, while 12345 gives 123.45.
    if (paise % 100 == 0)
        return QJsonValue(paise / 100);
    return QJsonValue(double(paise) / 100);
}

QJsonValue moneyJson(const QVariant &stored)
{
    return Number::fromVariant(stored).toJson();
}

} // namespace dorvelta::server

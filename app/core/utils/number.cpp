/*
 * Reads text or JSON into a Number and keeps integers apart from reals, then writes a Number back
 * as text. parse tries the integer form first and falls back to a double. tryFromJson sends
 * strings through parse, and fromJson puts its fallback in place of nothing.
 */
#include "core/utils/number.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

std::optional<Number> Number::parse(const QString &text)
{
    static const QRegularExpression integral(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // "9223372036854775808" matches here, but toLongLong fails, so it goes on to become a real.
    if (integral.match(t).hasMatch()) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            return Number(v);
    }
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // isfinite rejects overflowing text such as "1e400", even if the conversion reports success.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return Number(d);
}

std::optional<Number> Number::tryFromJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        // QJsonValue keeps a number written without fraction or exponent as an integer.
        if (v.toVariant().typeId() == QMetaType::LongLong)
            return Number(v.toInteger());
        if (std::isfinite(v.toDouble()))
            return Number(v.toDouble());
        return std::nullopt;
    case QJsonValue::String:
        return parse(v.toString());
    default:
        return std::nullopt;
    }
}

Number Number::fromJson(const QJsonValue &v, Number fallback)
{
    return tryFromJson(v).value_or(fallback);
}

QString Number::toString() const
{
    if (!_isReal)
        return QString::number(_int);
    if (!std::isfinite(_real))
        return _real != _real ? QStringLiteral("NaN") : (_real > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    const double a = std::fabs(_real);
    // Very small or very large magnitudes use exponent form. Zero and everything in [1e-6, 1e21)
    // use fixed notation.
    if (a != 0 && (a < 1e-6 || a >= 1e21))
        return QString::number(_real, 'g', QLocale::FloatingPointShortest);
    QString s = QString::number(_real, 'f', QLocale::FloatingPointShortest);
    // Adds ".0" so a whole real such as 18.0 still reads as a real. Exponent output such as
    // "1e+21" gets nothing added.
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

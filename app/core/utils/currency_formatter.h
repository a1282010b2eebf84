#pragma once

#include <QString>

// One way to show money and one rule for rounding it to hundredths. Safe to call from any
// thread.
class CurrencyFormatter {
public:
    CurrencyFormatter() = delete;

    // "₹1,23,456.50" for INR (Indian grouping, always two decimals); for any other ISO 4217 code the
    // US English currency form with that currency's symbol and digits ("$1,234.50", "¥1,234").
    static QString format(double amount, const QString &currencyCode = QStringLiteral("INR"));
    // A unit price as it was set: like format(), with up to three decimals when the price has them
    // ("₹7.125", "₹7.50", "$0.125"), so that the price shown gives the line's amount shown.
    static QString formatPrice(double price, const QString &currencyCode = QStringLiteral("INR"));

    // Half away from zero on the double-precision product value × 100: 2.675 gives 2.68, 1.005 gives
    // 1.0. A value that is not finite is returned as it is.
    static double roundToCents(double value);
};

/*
 * Pins down the text that CurrencyFormatter and DateFormatter produce, using QTest data tables:
 * each *_data slot declares columns and rows, and the matching slot fetches one row and compares a
 * single call against it. Currency rows cover Indian lakh and crore grouping for the INR code,
 * each code's own count of decimals, the sign placed before the symbol, rounding that carries into
 * a new group, and amounts too large for integer cents. Date rows cover bad input mapping to a
 * dash, Z and offset timestamps reduced to their UTC day, and zone-less text kept as written.
 */
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"

#include <QLocale>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    // German swaps the comma and the point, so any formatter that read the default locale would
    // fail every grouped row below instead of passing by chance on an English-language machine.
    void initTestCase()
    {
        // The output must not follow the machine's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void format_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const QString inr = QStringLiteral("INR");
        QTest::newRow("zero") << 0.0 << inr << QStringLiteral("₹0.00");
        QTest::newRow("thousands") << 1234.5 << inr << QStringLiteral("₹1,234.50");
        // Past three digits, INR groups the rest in pairs: 123456.5 becomes 1,23,456 and then .50.
        QTest::newRow("lakh grouping") << 123456.5 << inr << QStringLiteral("₹1,23,456.50");
        // Ten million gives three digits and then pairs, 1,00,00,000.
        QTest::newRow("crore") << 10000000.0 << inr << QStringLiteral("₹1,00,00,000.00");
        // The minus sign goes before the rupee sign, not between the sign and the digits.
        QTest::newRow("negative") << -500.0 << inr << QStringLiteral("-₹500.00");
        QTest::newRow("negative grouped") << -1234.5 << inr << QStringLiteral("-₹1,234.50");
        // 99999.999 rounds to 100000.00, which gains a sixth digit and so a second separator;
        // rounding has to happen before grouping.
        QTest::newRow("rounds up into next group") << 99999.999 << inr << QStringLiteral("₹1,00,000.00");
        // In cents this is about 1.2e13, far past the 32-bit int range, so the digits must not
        // pass through an int.
        QTest::newRow("large, beyond int cents") << 123456789012.34 << inr << QStringLiteral("₹1,23,45,67,89,012.34");
        QTest::newRow("dollars") << 1234.5 << QStringLiteral("USD") << QStringLiteral("$1,234.50");
        QTest::newRow("negative dollars") << -1234.5 << QStringLiteral("USD") << QStringLiteral("-$1,234.50");
        // No decimal part at all for JPY, so the fraction count comes from the currency code.
        QTest::newRow("yen, no decimals") << 1234.0 << QStringLiteral("JPY") << QStringLiteral("¥1,234");
        // KWD is shown as its code followed by a no-break space (U+00A0), with three decimals.
        QTest::newRow("dinar, three decimals") << 1234.5 << QStringLiteral("KWD") << QStringLiteral("KWD\u00a01,234.500");
        // The INR match is case-sensitive: lower-case inr still shows the rupee sign but uses
        // three-digit grouping, 123,456.50.
        QTest::newRow("lower-case inr is not the rupee path")
            << 123456.5 << QStringLiteral("inr") << QStringLiteral("₹123,456.50");
    }
    void format()
    {
        QFETCH(double, amount);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(CurrencyFormatter::format(amount, code), expected);
    }

    void formatPrice_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const QString inr = QStringLiteral("INR");
        QTest::newRow("whole") << 7.0 << inr << QStringLiteral("₹7.00");
        QTest::newRow("one decimal") << 7.5 << inr << QStringLiteral("₹7.50");
        // Prices keep up to three decimals: 7.125 stays as it is, and 7.1255 rounds at the third
        // place to 7.126.
        QTest::newRow("three decimals kept") << 7.125 << inr << QStringLiteral("₹7.125");
        QTest::newRow("fourth decimal rounded") << 7.1255 << inr << QStringLiteral("₹7.126");
        QTest::newRow("lakh grouping") << 123456.125 << inr << QStringLiteral("₹1,23,456.125");
        QTest::newRow("dollars") << 0.125 << QStringLiteral("USD") << QStringLiteral("$0.125");
        // JPY stays whole here too, so the three-decimal allowance adds no digits to a
        // zero-decimal currency.
        QTest::newRow("yen keeps its own digits") << 1234.0 << QStringLiteral("JPY") << QStringLiteral("¥1,234");
        // 1.5 is filled to three places because that is already the dinar's count.
        QTest::newRow("dinar") << 1.5 << QStringLiteral("KWD") << QStringLiteral("KWD\u00a01.500");
        QTest::newRow("negative") << -7.125 << inr << QStringLiteral("-₹7.125");
    }
    void formatPrice()
    {
        QFETCH(double, price);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(CurrencyFormatter::formatPrice(price, code), expected);
    }

    // With no code argument, format uses INR.
    void formatDefaultsToRupees() { QCOMPARE(CurrencyFormatter::format(1234.5), QStringLiteral("₹1,234.50")); }

    void formatSurvivesOddInput()
    {
        // Neither a non-finite amount nor an unknown code may end the program.
        QVERIFY(!CurrencyFormatter::format(std::numeric_limits<double>::quiet_NaN()).isEmpty());
        QVERIFY(!CurrencyFormatter::format(std::numeric_limits<double>::infinity(), QStringLiteral("USD")).isEmpty());
        // An unknown code still yields the amount with two decimals; only the digits are checked,
        // so the prefix is left open.
        QVERIFY(CurrencyFormatter::format(5, QStringLiteral("not a code")).contains(QStringLiteral("5.00")));
    }

    void formatFromWorkerThreads()
    {
        // Several threads, each starting with an empty cache and asking for the same
        // currencies at once, get what the main thread gets.
        const QList<QPair<double, QString>> cases = {{1234567.5, QStringLiteral("INR")}, {-0.5, QStringLiteral("INR")},
                                                     {1234.5, QStringLiteral("USD")}, {1234.5, QStringLiteral("JPY")},
                                                     {99.99, QStringLiteral("EUR")}, {7, QStringLiteral("XYZ1")}};
        // The reference strings are computed on the main thread before any worker starts.
        QStringList expected;
        for (const auto &[amount, code] : cases)
            expected.append(CurrencyFormatter::format(amount, code));
        QList<QStringList> results(4);
        QList<QThread *> threads;
        for (qsizetype t = 0; t < results.size(); ++t) {
            // Each lambda holds its own element of results by reference; the list is sized
            // beforehand and never resized, so those references stay valid while the threads run.
            threads.append(QThread::create([&cases, &result = results[t]] {
                // The first answer is kept, or the first one that differs from it.
                bool differed = false;
                // Up to 200 rounds raise the chance of overlapping first calls; the loop stops at
                // the first mismatch so that the mismatch is what gets compared.
                for (int round = 0; round < 200 && !differed; ++round) {
                    QStringList one;
                    for (const auto &[amount, code] : cases)
                        one.append(CurrencyFormatter::format(amount, code));
                    // Round 0 sets the baseline, and a later round counts as differing only when
                    // its list is unequal to it.
                    differed = round > 0 && one != result;
                    if (round == 0 || differed)
                        result = one;
                }
            }));
        }
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            // The 30-second limit keeps a hung worker from stalling the run; each thread object is
            // deleted once wait reports it finished.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        for (const QStringList &result : results)
            QCOMPARE(result, expected);
    }

    void roundToCents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Halves round away from zero for both signs: 0.125 gives 0.13 and -0.125 gives -0.13.
        QTest::newRow("half up") << 0.125 << 0.13;
        QTest::newRow("half away from zero when negative") << -0.125 << -0.13;
        // As the row names say, these two rows test rounding of the double product value * 100,
        // not of the decimal text as written.
        QTest::newRow("double product just below half") << 1.005 << 1.0;
        QTest::newRow("double product exactly half") << 2.675 << 2.68;
        QTest::newRow("integer unchanged") << 7.0 << 7.0;
        QTest::newRow("12.5 cents") << 0.125 << 0.13;
        // Times 100 this is about 5e9, above the 32-bit int limit of about 2.1e9, so the rounding
        // must not go through an int.
        QTest::newRow("above int range once multiplied") << 50000000.005 << 50000000.01;
        QTest::newRow("huge") << 1e15 << 1e15;
    }
    void roundToCents()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(CurrencyFormatter::roundToCents(value), expected);
    }

    void roundToCentsKeepsNonFinite()
    {
        // NaN and infinity pass through unchanged; NaN is checked with isnan because NaN never
        // compares equal.
        QVERIFY(std::isnan(CurrencyFormatter::roundToCents(std::numeric_limits<double>::quiet_NaN())));
        QCOMPARE(CurrencyFormatter::roundToCents(std::numeric_limits<double>::infinity()),
                 std::numeric_limits<double>::infinity());
    }

    void display_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // An em dash (U+2014) is the placeholder for anything that is not a usable date.
        const QString dash = QStringLiteral("\u2014");
        QTest::newRow("empty") << QString() << dash;
        QTest::newRow("not a date") << QStringLiteral("tomorrow") << dash;
        // The digits are well formed, but February 30 does not exist, so the result is the dash.
        QTest::newRow("impossible date") << QStringLiteral("2024-02-30") << dash;
        QTest::newRow("date") << QStringLiteral("2024-03-05") << QStringLiteral("5 Mar 2024");
        // A Z timestamp is shown by its UTC day, so an evening time does not roll into the next
        // local day.
        QTest::newRow("UTC evening stays its UTC day") << QStringLiteral("2024-03-05T20:00:00Z") << QStringLiteral("5 Mar 2024");
        QTest::newRow("UTC just before midnight") << QStringLiteral("2024-03-05T23:59:59.999Z") << QStringLiteral("5 Mar 2024");
        // 01:00 at +05:30 is 19:30 UTC on the previous day, hence 4 Mar.
        QTest::newRow("offset converts to UTC") << QStringLiteral("2024-03-05T01:00:00+05:30") << QStringLiteral("4 Mar 2024");
        // Without a zone the written date is kept, even half an hour before the year ends.
        QTest::newRow("no zone as written") << QStringLiteral("2024-12-31T23:30:00") << QStringLiteral("31 Dec 2024");
        // Six fractional digits still parse.
        QTest::newRow("microseconds") << QStringLiteral("2024-01-09T10:11:12.123456Z") << QStringLiteral("9 Jan 2024");
        // A space in place of T, and a time without seconds, are both accepted.
        QTest::newRow("blank separator") << QStringLiteral("2024-07-01 08:00") << QStringLiteral("1 Jul 2024");
        // The month is three letters even for September.
        QTest::newRow("September as Sep") << QStringLiteral("2025-09-05") << QStringLiteral("5 Sep 2025");
    }
    void display()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DateFormatter::display(text), expected);
    }

    // An empty optional gives the same dash as bad text.
    void displayOfNothing() { QCOMPARE(DateFormatter::display(std::nullopt), QStringLiteral("\u2014")); }

    void parseKeepsZone()
    {
        // parse keeps UTC for Z input and gives local time for a plain date; an empty optional
        // gives an empty result.
        QCOMPARE(DateFormatter::parse(QStringLiteral("2024-03-05T20:00:00Z"))->timeSpec(), Qt::UTC);
        QCOMPARE(DateFormatter::parse(QStringLiteral("2024-03-05"))->timeSpec(), Qt::LocalTime);
        QVERIFY(!DateFormatter::parse(std::nullopt));
    }

    void toApiDate()
    {
        // toApiDate writes only the date as yyyy-MM-dd with no zone shift, so 23:59 stays on 5
        // March whether local or UTC.
        QCOMPARE(DateFormatter::toApiDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59))), QStringLiteral("2024-03-05"));
        QCOMPARE(DateFormatter::toApiDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59), Qt::UTC)), QStringLiteral("2024-03-05"));
        // The QDate overload pads month and day to two digits.
        QCOMPARE(DateFormatter::toApiDate(QDate(2031, 11, 9)), QStringLiteral("2031-11-09"));
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"

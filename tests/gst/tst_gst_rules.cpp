// The rules app and server share for GST: place of supply, the split of a rate, the GSTIN check,
// amounts in words and document numbers.

#include "gst/amount_in_words.h"
#include "gst/document_numbers.h"
#include "gst/gst_states.h"
#include "gst/gst_supply.h"
#include "gst/gstin.h"

#include <QTest>

using gst::Component;
using gst::Registration;
using gst::SupplyType;

// Registers the component list so it can be a data column and be compared by QTEST.
Q_DECLARE_METATYPE(QList<gst::Component>)

class TstGstRules : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the business state code, the client GSTIN, the client state, the export flag
    // and the rate, then the expected place, supply-type key and components.
    void split_data()
    {
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("clientGstin");
        QTest::addColumn<QString>("clientState");
        QTest::addColumn<bool>("exportUnderLut");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<Component>>("components");

        const auto c = [](const char *name, double rate) { return Component{QString::fromLatin1(name), rate}; };
        QTest::newRow("same state") << "27" << "27AABCU9603R1ZN" << "" << false << 18.0 << "27" << "intra"
                                    << QList<Component>{c("CGST", 9), c("SGST", 9)};
        QTest::newRow("other state by GSTIN") << "27" << "29AAACR5055K1Z3" << "" << false << 18.0 << "29" << "inter"
                                              << QList<Component>{c("IGST", 18)};
        // The GSTIN and the state on record disagree, and the expected place is 29, the state from
        // the GSTIN, not the 27 on record.
        QTest::newRow("GSTIN wins over the state on record")
            << "27" << "29AAACR5055K1Z3" << "27" << false << 12.0 << "29" << "inter" << QList<Component>{c("IGST", 12)};
        // Business and client both in 04, one of the union territories listed in states(). The 12
        // splits into CGST 6 and UTGST 6 instead of SGST.
        QTest::newRow("union territory") << "04" << "" << "04" << false << 12.0 << "04" << "intra"
                                         << QList<Component>{c("CGST", 6), c("UTGST", 6)};
        QTest::newRow("unregistered client in another state")
            << "27" << "" << "29" << false << 5.0 << "29" << "inter" << QList<Component>{c("IGST", 5)};
        // With neither a client GSTIN nor a client state, the place falls back to the business's
        // own 27, which makes the supply intra-state.
        QTest::newRow("client without state or GSTIN") << "27" << "" << "" << false << 18.0 << "27" << "intra"
                                                       << QList<Component>{c("CGST", 9), c("SGST", 9)};
        // A rate of 3 halves to 1.5 each, so the halves are not rounded to whole numbers.
        QTest::newRow("half of an odd rate") << "27" << "" << "" << false << 3.0 << "27" << "intra"
                                             << QList<Component>{c("CGST", 1.5), c("SGST", 1.5)};
        // Export under LUT gives the type "export" and no components at all. The place is still
        // the business's 27.
        QTest::newRow("export under LUT") << "27" << "" << "" << true << 18.0 << "27" << "export" << QList<Component>{};
        // A zero rate gives no components even for an inter-state supply.
        QTest::newRow("zero rate") << "27" << "29AAACR5055K1Z3" << "" << false << 0.0 << "29" << "inter"
                                   << QList<Component>{};
        // This GSTIN differs from the valid "29…Z3" only in its last character and fails the
        // check. So the client state 33 decides the place.
        QTest::newRow("mistyped GSTIN falls back to the state") << "27" << "29AAACR5055K1Z4" << "33" << false << 18.0
                                                                << "33" << "inter" << QList<Component>{c("IGST", 18)};
    }

    void split()
    {
        QFETCH(QString, business);
        QFETCH(QString, clientGstin);
        QFETCH(QString, clientState);
        QFETCH(bool, exportUnderLut);
        QFETCH(double, rate);
        // Each result feeds the next: the place from placeOfSupply goes into supplyTypeOf, and
        // both go into splitRate.
        const QString place = gst::placeOfSupply(business, clientGstin, clientState);
        QTEST(place, "place");
        const SupplyType type = gst::supplyTypeOf(business, place, exportUnderLut);
        QTEST(gst::supplyTypeKey(type), "type");
        QTEST(gst::splitRate(rate, Registration::Regular, type, place), "components");
        // A composition business charges no tax at all.
        QVERIFY(gst::splitRate(rate, Registration::Composition, type, place).isEmpty());
    }

    void gstin_data()
    {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("state");
        QTest::newRow("good") << "27AABCU9603R1ZN" << true << "27";
        QTest::newRow("good, Karnataka") << "29AAACR5055K1Z3" << true << "29";
        QTest::newRow("wrong check character") << "27AABCU9603R1ZM" << false << "";
        QTest::newRow("old example with a bad check") << "22AAAAA0000A1Z6" << false << "";
        QTest::newRow("lower case") << "27aabcu9603r1zn" << false << "";
        QTest::newRow("short") << "27AABCU9603R1Z" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }

    void gstin()
    {
        QFETCH(QString, gstin);
        QTEST(gst::isValidGstin(gstin), "valid");
        QTEST(gst::stateCodeOfGstin(gstin), "state");
    }

    void states()
    {
        QStringList ut;
        for (const gst::State &s : gst::states())
            if (s.unionTerritory)
                ut << s.code;
        // The codes flagged as union territories, in the order states() lists them. Exactly these
        // six are expected.
        QCOMPARE(ut, (QStringList{"04", "26", "31", "35", "38", "97"}));
        // A label is the state name followed by its code in brackets.
        QCOMPARE(gst::stateLabel("29"), QStringLiteral("Karnataka (29)"));
        QVERIFY(!gst::stateByCode("25")); // merged into 26 in 2020
    }

    void words_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        // Hyphens as ICU's en_IN spellout writes the tens ("twenty-three"), each part capitalised.
        QTest::newRow("paise only") << 0.50 << "Rupees Zero and Fifty Paise Only";
        QTest::newRow("one") << 1.0 << "Rupees One Only";
        // Indian grouping: 100000 reads as one lakh, not a hundred thousand.
        QTest::newRow("a lakh") << 100000.0 << "Rupees One Lakh Only";
        QTest::newRow("lakh and thousand") << 118000.0 << "Rupees One Lakh Eighteen Thousand Only";
        // 12345678.90 groups as 1,23,45,678 and 90 paise: one crore, twenty-three lakh, forty-five
        // thousand, six hundred seventy-eight.
        QTest::newRow("crore with paise") << 12345678.90
                                          << "Rupees One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred "
                                             "Seventy-Eight and Ninety Paise Only";
        QTest::newRow("largest amount on a page")
            << 999999999.99
            << "Rupees Ninety-Nine Crore Ninety-Nine Lakh Ninety-Nine Thousand Nine Hundred Ninety-Nine and "
               "Ninety-Nine Paise Only";
        // 10.005 must round up to 10.01, which gives "One Paise".
        QTest::newRow("rounded to the paisa") << 10.005 << "Rupees Ten and One Paise Only";
    }

    void words()
    {
        QFETCH(double, amount);
        QTEST(gst::amountInWords(amount), "words");
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("financial year") << "INV/{FY}/" << QDate(2026, 4, 1) << "INV/26-27/0001" << "26-27" << true;
        // The financial year runs from 1 April to 31 March, so 31 March 2027 still falls in series
        // 26-27.
        QTest::newRow("31 March is last year") << "INV/{FY}/" << QDate(2027, 3, 31) << "INV/26-27/0001" << "26-27"
                                               << true;
        QTest::newRow("1 April starts a year") << "INV/{FY}/" << QDate(2027, 4, 1) << "INV/27-28/0001" << "27-28"
                                               << true;
        // Without {FY} the series is empty, so the count never restarts.
        QTest::newRow("plain prefix never restarts") << "INV-" << QDate(2027, 4, 1) << "INV-0001" << "" << true;
        QTest::newRow("a space") << "INV " << QDate(2026, 5, 1) << "INV 0001" << "" << false;
        // A 12-character prefix passes gstPrefixProblem, and the 13-character one in the next row
        // fails it.
        QTest::newRow("12 characters fit") << "ABCDEFGHIJKL" << QDate(2026, 5, 1) << "ABCDEFGHIJKL0001" << ""
                                           << true;
        QTest::newRow("13 characters do not") << "ABCDEFGHIJKLM" << QDate(2026, 5, 1) << "ABCDEFGHIJKLM0001" << ""
                                              << false;
        // Refused both ways it could be measured: the prefix is 13 characters as written and 14
        // once expanded to "INVOICE/26-27/".
        QTest::newRow("year token counted as written out") << "INVOICE/{FY}/" << QDate(2026, 5, 1)
                                                           << "INVOICE/26-27/0001" << "26-27" << false;
    }

    void numbers()
    {
        QFETCH(QString, prefix);
        QFETCH(QDate, date);
        QFETCH(bool, allowed);
        // formatNumber pads the count to four digits, so 1 becomes "0001" after the expanded
        // prefix.
        QTEST(gst::formatNumber(gst::expandPrefix(prefix, date), 1), "number");
        QTEST(gst::seriesOf(prefix, date), "series");
        // A prefix counts as allowed exactly when gstPrefixProblem returns no problem text.
        QCOMPARE(gst::gstPrefixProblem(prefix).isEmpty(), allowed);
    }
};

QTEST_GUILESS_MAIN(TstGstRules)
#include "tst_gst_rules.moc"

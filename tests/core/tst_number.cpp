/*
 * Checks Number, a value that records whether it is an integer or a real as well as its numeric
 * value, against JSON input, text parsing and its own toString. tryFromJson gives nothing for a
 * non-number, while fromJson substitutes a default, which is zero when none is given. A JSON
 * number takes its kind from Qt's JSON type, whereas a numeric string takes it from its text, so a
 * quoted 18.0 stays real. Two Numbers of different kinds compare unequal even when their doubles
 * match.
 */
#include "core/utils/number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Lets Number be used as a column type in toString_data.
Q_DECLARE_METATYPE(Number)

class TestNumber : public QObject {
    Q_OBJECT

private slots:
    // Values as they arrive inside a JSON document, read through their text.
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<bool>("isReal");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("18") << true << false << "18";
        // Qt's JSON keeps an integral real as an integer: on the wire 18.0 and 18 are the same.
        QTest::newRow("integral real in JSON") << QByteArray("18.0") << true << false << "18";
        QTest::newRow("real") << QByteArray("2.5") << true << true << "2.5";
        QTest::newRow("negative") << QByteArray("-3") << true << false << "-3";
        QTest::newRow("integral exponent in JSON") << QByteArray("1e3") << true << false << "1000";
        QTest::newRow("real text with .0") << QByteArray("\"18.0\"") << true << true << "18.0";
        // Exponent text is real even though its value is whole, so it prints with .0.
        QTest::newRow("exponent text is real") << QByteArray("\"1e3\"") << true << true << "1000.0";
        QTest::newRow("integer text") << QByteArray("\"18\"") << true << false << "18";
        QTest::newRow("real text") << QByteArray("\"18.50\"") << true << true << "18.5";
        // Blanks around the digits are trimmed before parsing.
        QTest::newRow("text with blanks") << QByteArray("\" 7 \"") << true << false << "7";
        // Twenty nines exceed the integer range, so the text falls back to a real and prints as
        // its nearest double, 1e20, written out in full.
        QTest::newRow("huge integer text is real") << QByteArray("\"99999999999999999999\"") << true << true << "100000000000000000000.0";
        QTest::newRow("nan text") << QByteArray("\"nan\"") << false << false << "";
        QTest::newRow("inf text") << QByteArray("\"inf\"") << false << false << "";
        QTest::newRow("Infinity text") << QByteArray("\"-Infinity\"") << false << false << "";
        QTest::newRow("word") << QByteArray("\"abc\"") << false << false << "";
        // Hex notation is not accepted.
        QTest::newRow("hex") << QByteArray("\"0x10\"") << false << false << "";
        QTest::newRow("empty text") << QByteArray("\"\"") << false << false << "";
        QTest::newRow("null") << QByteArray("null") << false << false << "";
        QTest::newRow("bool") << QByteArray("true") << false << false << "";
        QTest::newRow("object") << QByteArray("{}") << false << false << "";
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isNumber);
        QFETCH(bool, isReal);
        QFETCH(QString, text);
        // The value is wrapped as field v of an object so that bare scalars and strings parse as a
        // document.
        const auto doc = QJsonDocument::fromJson("{\"v\":" + json + "}");
        QVERIFY(doc.isObject());
        const auto n = Number::tryFromJson(doc.object().value(QStringLiteral("v")));
        QCOMPARE(n.has_value(), isNumber);
        if (!isNumber) {
            // For a non-number, fromJson returns the default it is given.
            QCOMPARE(Number::fromJson(doc.object().value(QStringLiteral("v")), Number(4.5)), Number(4.5));
            return;
        }
        QCOMPARE(n->isReal(), isReal);
        QCOMPARE(n->toString(), text);
    }

    void missingKeyGivesDefault()
    {
        const QJsonObject o;
        // A missing key reads as an undefined value and gets the default, which is Number(0) when
        // none is passed.
        QCOMPARE(Number::fromJson(o.value(QStringLiteral("quantity")), Number(1)), Number(1));
        QCOMPARE(Number::fromJson(o.value(QStringLiteral("rate"))), Number(0));
    }

    void toString_data()
    {
        QTest::addColumn<Number>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << Number(18) << "18";
        // A whole real keeps its .0 so its kind stays visible.
        QTest::newRow("whole real") << Number(18.0) << "18.0";
        QTest::newRow("real") << Number(2.5) << "2.5";
        // Reals print in the shortest form that reads back to the same double: 0.3 would not, so
        // all 17 significant digits are shown.
        QTest::newRow("shortest") << Number(0.1 + 0.2) << "0.30000000000000004";
        // A large whole real is written out without an exponent.
        QTest::newRow("large whole real") << Number(1000000.0) << "1000000.0";
        QTest::newRow("negative real") << Number(-0.75) << "-0.75";
        QTest::newRow("zero real") << Number(0.0) << "0.0";
    }
    void toString()
    {
        QFETCH(Number, n);
        QFETCH(QString, text);
        QCOMPARE(n.toString(), text);
    }

    void jsonRoundTripKeepsKind()
    {
        // toJson values go into an object, out to JSON text and back before being read.
        QJsonObject o{{QStringLiteral("a"), Number(18).toJson()}, {QStringLiteral("b"), Number(2.5).toJson()}};
        const auto back = QJsonDocument::fromJson(QJsonDocument(o).toJson()).object();
        QCOMPARE(Number::fromJson(back.value(QStringLiteral("a"))), Number(18));
        QCOMPARE(Number::fromJson(back.value(QStringLiteral("b"))), Number(2.5));
        // Typed text keeps its kind, so a rate entered as 18.0 is shown as 18.0.
        QCOMPARE(Number::parse(QStringLiteral("18.0"))->toString(), QStringLiteral("18.0"));
        QVERIFY(Number(18) != Number(18.0));
        QCOMPARE(Number(18).toDouble(), Number(18.0).toDouble());
    }
};

QTEST_GUILESS_MAIN(TestNumber)
#include "tst_number.moc"

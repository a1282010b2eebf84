// The client record's JSON form and the small rules of the client screens that depend only on a
// name or a count: initials, accent colour, the chips of a card and the count line.

#include "core/constants/app_colors.h"
#include "core/network/json_reader.h"
#include "features/clients/domain/client.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/clients_screen.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Each slot checks one rule of Client, ClientCard or ClientsScreen through calls made on the class
// itself, so no window, container or server is needed.
class TestClientRecords : public QObject {
    Q_OBJECT

private slots:
    // Every key of the service's record is filled here, so comparing toJson with the input minus
    // id shows that writing drops the id and keeps the other eight keys with their values
    // unchanged.
    void readsEveryKeyAndWritesEightInOrder()
    {
        const QJsonObject json{{"id", "c1"}, {"name", "Acme"}, {"contact_name", "Ravi"}, {"email", "a@acme.in"},
                               {"phone", "98200 00000"}, {"gstin", "27AABCU9603R1ZN"}, {"address", "12 MG Road"},
                               {"city", "Pune"}, {"notes", "net 30"}};
        const Client c = Client::fromJson(json);
        QCOMPARE(c.id, QStringLiteral("c1"));
        QCOMPARE(c.contactName, std::optional<QString>("Ravi"));
        QCOMPARE(c.notes, std::optional<QString>("net 30"));
        QJsonObject withoutId = json;
        withoutId.remove("id");
        QCOMPARE(c.toJson(), withoutId);
        // The request body keeps the record's order, not QJsonObject's alphabetical one.
        QCOMPARE(json::keyOrder(c.toJsonText(), {}),
                 QStringList({"name", "contact_name", "email", "phone", "gstin", "address", "city", "notes"}));
    }

    // Both rows must read the same way: an absent optional key and an explicit null each become an
    // empty optional, and writing always emits all eight keys, with the empty ones as JSON null
    // rather than left out.
    void nullAndMissingOptionalsAreNoneAndWrittenAsNull_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("all null") << QJsonObject{{"id", "c1"}, {"name", "Acme"}, {"contact_name", QJsonValue::Null},
                                                 {"email", QJsonValue::Null}, {"phone", QJsonValue::Null},
                                                 {"gstin", QJsonValue::Null}, {"address", QJsonValue::Null},
                                                 {"city", QJsonValue::Null}, {"notes", QJsonValue::Null}};
        QTest::newRow("all missing") << QJsonObject{{"id", "c1"}, {"name", "Acme"}};
    }
    void nullAndMissingOptionalsAreNoneAndWrittenAsNull()
    {
        QFETCH(QJsonObject, json);
        const Client c = Client::fromJson(json);
        for (const auto &field : {c.contactName, c.email, c.phone, c.gstin, c.address, c.city, c.notes})
            QVERIFY(!field.has_value());
        const QJsonObject out = c.toJson();
        QCOMPARE(out.size(), 8);
        for (const QString &key : {"contact_name", "email", "phone", "gstin", "address", "city", "notes"})
            QVERIFY2(out.value(key).isNull(), qPrintable(key));
    }

    // The last row shows the check is not only on id and name: an optional field holding a number,
    // instead of a string or null, also makes fromJson throw JsonTypeError.
    void refusesRecordsWithoutIdOrName_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("no id") << QJsonObject{{"name", "Acme"}};
        QTest::newRow("id is a number") << QJsonObject{{"id", 7}, {"name", "Acme"}};
        QTest::newRow("name is null") << QJsonObject{{"id", "c1"}, {"name", QJsonValue::Null}};
        QTest::newRow("email is a number") << QJsonObject{{"id", "c1"}, {"name", "Acme"}, {"email", 5}};
    }
    void refusesRecordsWithoutIdOrName()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Client::fromJson(json));
    }

    // The rows fix the rule: take the first letters of the first two words, upper-cased; a single
    // word gives its first two letters; runs of spaces and tabs split words; a name made only of
    // blanks gives an empty string.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "acme constructions" << "AC";
        QTest::newRow("three words") << "blue river traders" << "BR";
        QTest::newRow("one word") << "Zed" << "ZE";
        QTest::newRow("one word, lower case") << "acme" << "AC";
        // A one-letter word yields that one letter, with nothing added to make a pair.
        QTest::newRow("one letter") << "a" << "A";
        QTest::newRow("blanks around and between") << "  Rao \t  Interiors  " << "RI";
        QTest::newRow("only blanks") << "   " << "";
        // Letters without case come through as they are, one from each of the first two words.
        QTest::newRow("non-Latin") << "ऋषि एंटरप्राइजेज" << "ऋए";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(ClientCard::initials(name), initials);
    }

    void accentColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("accent");
        // The first UTF-16 code unit modulo 6 picks from #6366F1, #1A7A4A, #B06A00, #C0245E, #0084B4, #7C3AED.
        QTest::newRow("A (65) -> 5") << "Acme" << QColor("#7C3AED");
        QTest::newRow("B (66) -> 0") << "Bharat" << QColor("#6366F1");
        QTest::newRow("C (67) -> 1") << "Cosmos" << QColor("#1A7A4A");
        QTest::newRow("D (68) -> 2") << "Delta" << QColor("#B06A00");
        QTest::newRow("E (69) -> 3") << "Eon" << QColor("#C0245E");
        QTest::newRow("F (70) -> 4") << "Fern" << QColor("#0084B4");
        // Lower case 'a' is 97, and 97 mod 6 is 1, so the same word with a different first-letter
        // case gets a different colour.
        QTest::newRow("a (97) -> 1") << "acme" << QColor("#1A7A4A");
        // The name is not trimmed first: the leading space, 32, gives 32 mod 6 = 2.
        QTest::newRow("leading blank (32) -> 2") << " Acme" << QColor("#B06A00");
        // With no code unit to read, the first colour of the list is used.
        QTest::newRow("empty name takes the first") << "" << QColor("#6366F1");
    }
    void accentColour()
    {
        QFETCH(QString, name);
        QFETCH(QColor, accent);
        QCOMPARE(ClientCard::accentColor(name), accent);
    }

    // The rows fix the chips' order: the city comes first, then one contact chip, which is the
    // phone if there is one and the e-mail otherwise; an empty string counts as absent.
    void chips_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("nothing") << QJsonObject{} << QStringList{};
        QTest::newRow("phone wins over e-mail") << QJsonObject{{"phone", "98200"}, {"email", "a@b.in"}} << QStringList{"98200"};
        QTest::newRow("e-mail without phone") << QJsonObject{{"email", "a@b.in"}} << QStringList{"a@b.in"};
        QTest::newRow("city first") << QJsonObject{{"city", "Pune"}, {"email", "a@b.in"}} << QStringList{"Pune", "a@b.in"};
        QTest::newRow("empty texts count as none") << QJsonObject{{"city", ""}, {"phone", ""}, {"email", "a@b.in"}}
                                                   << QStringList{"a@b.in"};
    }
    void chips()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QStringList, texts);
        // The extra keys are merged onto a minimal valid record, so each row needs to list only
        // the fields it is about.
        QJsonObject json{{"id", "c1"}, {"name", "Acme"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json.insert(it.key(), it.value());
        QStringList shown;
        for (const ClientCard::InfoChip &chip : ClientCard::chipsOf(Client::fromJson(json)))
            shown << chip.text;
        QCOMPARE(shown, texts);
    }

    // Zero gets its own wording; one is singular; any other count is plural and shows the number.
    void countLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << "No clients yet";
        QTest::newRow("one") << 1 << "1 client";
        QTest::newRow("two") << 2 << "2 clients";
        QTest::newRow("twelve") << 12 << "12 clients";
        QTest::newRow("a full page") << 100 << "100 clients";
    }
    void countLine()
    {
        QFETCH(int, count);
        QFETCH(QString, line);
        QCOMPARE(ClientsScreen::countLine(count), line);
    }
};

QTEST_MAIN(TestClientRecords)
#include "tst_client_records.moc"

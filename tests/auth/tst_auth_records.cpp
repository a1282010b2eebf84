// The account records: reading, defaults, the profile's JSON form and copyWith.

#include "core/network/json_reader.h"
#include "features/auth/domain/auth_state.h"
#include "features/auth/domain/business.h"
#include "features/auth/domain/user.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// This object has only the id, name, owner name and email; every optional key is absent. The tests
// add to it from here.
QJsonObject minimalBusiness()
{
    return QJsonObject{{"id", "b1"}, {"name", "Rao Interiors"}, {"owner_name", "Anil Rao"}, {"email", "anil@rao.in"}};
}
} // namespace

class TestAuthRecords : public QObject {
    Q_OBJECT

private slots:
    void businessDefaults_data();
    void businessDefaults();
    void businessReadsEveryField();
    void businessRejects_data();
    void businessRejects();
    void businessToJsonKeysAndOrder();
    void businessCopyWith();
    void userReading();
    void authStateCopyWithKeepsStatusAndUser();
};

// A missing key and an explicit null must both give the same defaults.
void TestAuthRecords::businessDefaults_data()
{
    QTest::addColumn<QJsonObject>("json");
    QJsonObject nulls = minimalBusiness();
    for (const char *key : {"phone", "address", "city", "gstin", "pan", "logo_url", "currency", "tax_label", "invoice_prefix", "quote_prefix"})
        nulls.insert(key, QJsonValue::Null);
    QTest::newRow("keys missing") << minimalBusiness();
    QTest::newRow("keys null") << nulls;
}

void TestAuthRecords::businessDefaults()
{
    QFETCH(QJsonObject, json);
    const Business b = Business::fromJson(json);
    QCOMPARE(b.currency, QString("INR"));
    QCOMPARE(b.taxLabel, QString("GST"));
    QCOMPARE(b.invoicePrefix, QString("INV-"));
    QCOMPARE(b.quotePrefix, QString("QT-"));
    // Optional text fields stay empty when their key is missing or null.
    QVERIFY(!b.phone && !b.address && !b.city && !b.gstin && !b.pan && !b.logoUrl);
    // A default-made record carries the same defaults.
    QCOMPARE(Business().currency, QString("INR"));
    QCOMPARE(Business().quotePrefix, QString("QT-"));
}

void TestAuthRecords::businessReadsEveryField()
{
    QJsonObject json = minimalBusiness();
    json.insert("phone", "+91 98450 12345");
    json.insert("address", "12 MG Road");
    json.insert("city", "Bengaluru");
    json.insert("gstin", "29ABCDE1234F1Z5");
    json.insert("pan", "ABCDE1234F");
    json.insert("logo_url", "/uploads/logo.png");
    json.insert("currency", "USD");
    json.insert("tax_label", "VAT");
    json.insert("invoice_prefix", "RI/");
    json.insert("quote_prefix", "RQ/");
    const Business b = Business::fromJson(json);
    QCOMPARE(b.id, QString("b1"));
    QCOMPARE(b.ownerName, QString("Anil Rao"));
    QCOMPARE(b.city.value_or(""), QString("Bengaluru"));
    QCOMPARE(b.logoUrl.value_or(""), QString("/uploads/logo.png"));
    QCOMPARE(b.currency, QString("USD"));
    QCOMPARE(b.taxLabel, QString("VAT"));
    QCOMPARE(b.invoicePrefix, QString("RI/"));
    QCOMPARE(b.quotePrefix, QString("RQ/"));
}

// Each row is a value that fromJson must throw JsonTypeError for: a required key missing or null,
// an optional key of the wrong type, or a value that is not an object.
void TestAuthRecords::businessRejects_data()
{
    QTest::addColumn<QJsonValue>("json");
    QJsonObject noName = minimalBusiness();
    noName.remove("name");
    QJsonObject nullEmail = minimalBusiness();
    nullEmail.insert("email", QJsonValue::Null);
    QJsonObject numericPhone = minimalBusiness();
    // A number is refused for the phone even when its digits look like a phone number; only text
    // is accepted.
    numericPhone.insert("phone", qint64(9845012345));
    QJsonObject numericCurrency = minimalBusiness();
    numericCurrency.insert("currency", 1);
    QTest::newRow("missing name") << QJsonValue(noName);
    QTest::newRow("null email") << QJsonValue(nullEmail);
    QTest::newRow("phone not text") << QJsonValue(numericPhone);
    QTest::newRow("currency not text") << QJsonValue(numericCurrency);
    QTest::newRow("not an object") << QJsonValue("business");
}

void TestAuthRecords::businessRejects()
{
    QFETCH(QJsonValue, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Business::fromJson(json));
}

// toJsonText writes a fixed key order, writes null for unset optional fields, and leaves out both
// logo_url and id.
void TestAuthRecords::businessToJsonKeysAndOrder()
{
    Business b = Business::fromJson(minimalBusiness());
    b.logoUrl = "/uploads/logo.png";
    b.city = "Pune";
    const QByteArray text = b.toJsonText();
    QCOMPARE(text, QByteArray(R"({"name":"Rao Interiors","owner_name":"Anil Rao","email":"anil@rao.in","phone":null,)"
                              R"("address":null,"city":"Pune","gstin":null,"pan":null,"currency":"INR","tax_label":"GST",)"
                              R"("invoice_prefix":"INV-","quote_prefix":"QT-"})"));
    QCOMPARE(QJsonDocument::fromJson(text).object(), b.toJson());
    // Exactly twelve keys are written for a business that is not GST-registered.
    QCOMPARE(b.toJson().keys().size(), 12);
    QVERIFY(!b.toJson().contains("logo_url"));
    QVERIFY(!b.toJson().contains("id"));

    // Quotes in the name must be escaped so that the text parses back to the same name.
    b.name = "Quote \"Q\" & Co";
    QCOMPARE(QJsonDocument::fromJson(b.toJsonText()).object().value("name").toString(), QString("Quote \"Q\" & Co"));

    // A registered business adds its four GST keys after the twelve; going back to "none" still
    // sends them, so the service hears of it.
    Business registered = b.copyWith({.gstRegistration = "regular", .stateCode = std::optional<QString>("27"), .hsnDigits = 6});
    // The four GST keys follow the twelve, with lut_reference written as null because it was never
    // set.
    QVERIFY(registered.toJsonText().endsWith(R"("quote_prefix":"QT-","gst_registration":"regular","state_code":"27",)"
                                             R"("hsn_digits":6,"lut_reference":null})"));
    // A registration of "none" is still written, so going back from "regular" reaches the service.
    const Business unregistered = registered.copyWith({.gstRegistration = "none"});
    QCOMPARE(QJsonDocument::fromJson(unregistered.toJsonText()).object().value("gst_registration").toString(), QString("none"));
    // The id is added back because toJson leaves it out. Reading the text back restores the GST
    // fields.
    QJsonObject echoed = QJsonDocument::fromJson(registered.toJsonText()).object();
    echoed.insert("id", "b1");
    const Business read = Business::fromJson(echoed);
    QCOMPARE(read.gstRegistration, QString("regular"));
    QCOMPARE(read.stateCode, std::optional<QString>("27"));
    QCOMPARE(read.hsnDigits, 6);
}

// copyWith changes only the fields it is given; every other field, including id, is kept.
void TestAuthRecords::businessCopyWith()
{
    Business b = Business::fromJson(minimalBusiness());
    b.phone = "111";
    const Business kept = b.copyWith({.city = "Mysuru"});
    QCOMPARE(kept.phone.value_or(""), QString("111"));
    QCOMPARE(kept.city.value_or(""), QString("Mysuru"));
    QCOMPARE(kept.id, b.id);

    // An empty string is kept as a present, empty value; it is not treated as "not given" and does
    // not clear the field.
    const Business emptied = b.copyWith({.phone = ""});
    QVERIFY(emptied.phone.has_value());
    QCOMPARE(*emptied.phone, QString());

    // Several fields can change in one call; the invoice prefix, which was not given, keeps its
    // default.
    const Business renamed = b.copyWith({.name = "New", .logoUrl = "/l.png", .quotePrefix = "Q/"});
    QCOMPARE(renamed.name, QString("New"));
    QCOMPARE(renamed.logoUrl.value_or(""), QString("/l.png"));
    QCOMPARE(renamed.quotePrefix, QString("Q/"));
    QCOMPARE(renamed.invoicePrefix, QString("INV-"));
}

// A user needs business_id, and its id must be text. Either fault throws JsonTypeError.
void TestAuthRecords::userReading()
{
    const User u = User::fromJson(QJsonObject{{"id", "u1"}, {"business_id", "b1"}, {"email", "a@b.in"}});
    QCOMPARE(u.businessId, QString("b1"));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, User::fromJson(QJsonObject{{"id", "u1"}, {"email", "a@b.in"}}));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, User::fromJson(QJsonObject{{"id", 1}, {"business_id", "b1"}, {"email", "a@b.in"}}));
}

// copyWith with a business replaces only the business; the status and user carry over.
void TestAuthRecords::authStateCopyWithKeepsStatusAndUser()
{
    const User u{"u1", "b1", "a@b.in"};
    const Business b = Business::fromJson(minimalBusiness());
    const AuthState s = AuthState::authenticated(u, b).copyWith(b.copyWith({.name = "Renamed"}));
    QCOMPARE(s.status, AuthStatus::authenticated);
    QCOMPARE(s.user->id, QString("u1"));
    QCOMPARE(s.business->name, QString("Renamed"));
    // A default-made state starts out as checking.
    QCOMPARE(AuthState().status, AuthStatus::checking);
}

// No widgets are used here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestAuthRecords)
#include "tst_auth_records.moc"

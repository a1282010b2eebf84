// GST on the service: how the business is registered, the client's state, HSN/SAC on lines,
// the tax split the service derives from the place of supply, and numbers by financial year.

#include "server_test_kit.h"

#include "gst/document_numbers.h"
#include "gst/gstin.h"
#include "storage/database.h"
#include "storage/migrations.h"

#include <QNetworkReply>
#include <QSet>
#include <QTest>

using namespace testkit;

namespace {

// A valid GSTIN of the given state (same PAN, right check character).
QString gstinOf(const QString &state)
{
    const QString first = state + QStringLiteral("AAACR5055K1Z");
    return first + gst::gstinCheckCharacter(first);
}

// "CGST 9,SGST 9" for a line's stored components.
QString componentsText(const QJsonObject &line)
{
    // Each component is printed as its name, a space and its rate. QString::arg(double) uses the
    // shortest form, so a stored rate of 9.0 prints as "9". A line with CGST 9 and SGST 9 gives
    // "CGST 9,SGST 9", and a line without components gives an empty string.
    QStringList parts;
    for (const QJsonValue &value : line.value(QStringLiteral("tax_components")).toArray()) {
        const QJsonObject part = value.toObject();
        parts.append(QStringLiteral("%1 %2").arg(part.value(QStringLiteral("name")).toString())
                         .arg(part.value(QStringLiteral("rate")).toDouble()));
    }
    return parts.join(u',');
}

QStringList sortedKeys(const QJsonObject &object)
{
    // The keys are sorted so that a comparison with a written-out key list does not depend on the
    // order the reply used.
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

} // namespace

class TestServerGst : public QObject
{
    Q_OBJECT

private:
    // One server and one signed-up account serve every test slot. Clients, documents and counters
    // pile up from one slot to the next, and the tests are written to allow for that, for example
    // by making names unique or by reading a counter before using it.
    TestServer m_server;
    Account m_account;

    // The access token is replaced whenever advanceTo signs in again, so always read it through
    // this accessor rather than keeping a copy.
    QString token() const { return m_account.accessToken; }

    // The profile as stored, with `changes` on top; the GST keys are those of an unregistered
    // business unless changed.
    Reply putBusiness(const QJsonObject &changes)
    {
        // The body starts from the profile as the server returns it, so fields this helper does
        // not touch are sent back as they are.
        QJsonObject body = m_server.get(QStringLiteral("/api/business"), token()).json();
        // Server-owned fields (id, logo_url and the timestamps) are taken out before the PUT.
        for (const QString &key : {QStringLiteral("id"), QStringLiteral("logo_url"), QStringLiteral("created_at"),
                                   QStringLiteral("updated_at")})
            body.remove(key);
        // These GST keys and both prefixes are always sent, so each call resets them to an
        // unregistered business with 4 HSN digits and the INV-/QT- prefixes. Only keys given in
        // `changes` differ from that base.
        body.insert(QStringLiteral("gst_registration"), QStringLiteral("none"));
        body.insert(QStringLiteral("state_code"), QJsonValue::Null);
        body.insert(QStringLiteral("gstin"), QJsonValue::Null);
        body.insert(QStringLiteral("hsn_digits"), 4);
        body.insert(QStringLiteral("invoice_prefix"), QStringLiteral("INV-"));
        body.insert(QStringLiteral("quote_prefix"), QStringLiteral("QT-"));
        // `changes` is applied last, so any key it names overrides the reset values above.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body.insert(it.key(), it.value());
        return m_server.put(QStringLiteral("/api/business"), body, token());
    }

    // Any extra keys in `more` are applied, but `registration` and `state` always win over those
    // two keys.
    void registerBusiness(const QString &registration, const QString &state, const QJsonObject &more = {})
    {
        QJsonObject changes = more;
        changes.insert(QStringLiteral("gst_registration"), registration);
        changes.insert(QStringLiteral("state_code"), state);
        const Reply reply = putBusiness(changes);
        QVERIFY2(reply.status == 200, reply.body.constData());
    }

    // An empty `gstin` or `state` leaves that key out of the body, so the service has to derive
    // the state or leave it null. Only the new client's id is returned. If the POST fails, the id
    // is an empty string.
    QString client(const QString &gstin, const QString &state)
    {
        QJsonObject body{{QStringLiteral("name"), QStringLiteral("Rao Builders")}};
        if (!gstin.isEmpty())
            body.insert(QStringLiteral("gstin"), gstin);
        if (!state.isEmpty())
            body.insert(QStringLiteral("state_code"), state);
        return m_server.post(QStringLiteral("/api/clients"), body, token()).json().value(QStringLiteral("id")).toString();
    }

    // `kind` is the plural path segment ("invoices" or "quotations"). `client_id` and `items`
    // overwrite the same keys in `extra`.
    Reply postDocument(const QString &kind, const QString &clientId, const QJsonArray &items, const QJsonObject &extra = {})
    {
        QJsonObject body = extra;
        body.insert(QStringLiteral("client_id"), clientId);
        body.insert(QStringLiteral("items"), items);
        return m_server.post(QStringLiteral("/api/") + kind, body, token());
    }

    // Years pass: the sign-in has long expired by then.
    void advanceTo(const QDateTime &when)
    {
        // The clock moves by the number of seconds from the server's current time to `when`, so
        // `when` has to be later than the server's current time.
        m_server.advance(m_server.now().secsTo(when));
        m_account = m_server.logIn(m_account.email);
    }

private slots:
    void initTestCase()
    {
        // The server starts once for the whole suite, and the single account is created here for
        // all slots.
        QVERIFY(m_server.start());
        m_account = m_server.signUp(QStringLiteral("gst@example.in"));
    }

    void init()
    {
        // This runs before every slot, so each one starts with an unregistered business and the
        // default prefixes, whatever the previous slot set.
        QCOMPARE(putBusiness({}).status, 200);
    }

    // This slot relies on init having just reset the profile, and also checks that lut_reference
    // is present as an explicit null rather than left out.
    void aNewBusinessIsUnregistered()
    {
        const QJsonObject business = m_server.get(QStringLiteral("/api/business"), token()).json();
        QCOMPARE(business.value(QStringLiteral("gst_registration")).toString(), QStringLiteral("none"));
        QVERIFY(business.value(QStringLiteral("state_code")).isNull());
        QCOMPARE(business.value(QStringLiteral("hsn_digits")).toInt(), 4);
        QVERIFY(business.contains(QStringLiteral("lut_reference")));
        QVERIFY(business.value(QStringLiteral("lut_reference")).isNull());
    }

    void businessGstKeys_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("badField");
        QTest::addColumn<QString>("state");

        // Each row gives the keys to change, the expected status, the field expected to carry the
        // error (empty on success) and the state expected to be stored on success.
        const auto row = [](const char *name, QJsonObject changes, int status, const QString &field, const QString &state) {
            QTest::newRow(name) << changes << status << field << state;
        };
        row("regular, chosen state", {{"gst_registration", "regular"}, {"state_code", "27"}, {"hsn_digits", 6},
                                      {"lut_reference", "AD270324000123X"}}, 200, {}, "27");
        // gstinOf("29") begins with 29, so the stored state is 29 even though 27 was chosen.
        row("GSTIN wins over the chosen state", {{"gst_registration", "regular"}, {"state_code", "27"}, {"gstin", gstinOf("29")}},
            200, {}, "29");
        row("composition", {{"gst_registration", "composition"}, {"state_code", "04"}}, 200, {}, "04");
        row("unregistered may name a state", {{"state_code", "33"}}, 200, {}, "33");
        row("FY prefix fits", {{"gst_registration", "regular"}, {"state_code", "27"}, {"invoice_prefix", "INV/{FY}/"}},
            200, {}, "27");
        // These rows send an unknown registration text, a number where text is expected, an
        // unknown state code, a registered business with no state, an HSN length outside the
        // allowed ones, an HSN length sent as text, and a LUT reference of 41 characters. Each is
        // refused with 422 on the named field.
        row("bad registration", {{"gst_registration", "gst"}}, 422, "gst_registration", {});
        row("registration not text", {{"gst_registration", 1}}, 422, "gst_registration", {});
        row("unknown state", {{"gst_registration", "regular"}, {"state_code", "99"}}, 422, "state_code", {});
        // putBusiness always sends state_code as null, so a composition business with no state in
        // `changes` is refused.
        row("registered without a state", {{"gst_registration", "composition"}}, 422, "state_code", {});
        row("hsn digits 5", {{"hsn_digits", 5}}, 422, "hsn_digits", {});
        row("hsn digits as text", {{"hsn_digits", "6"}}, 422, "hsn_digits", {});
        row("LUT too long", {{"lut_reference", QString(41, u'A')}}, 422, "lut_reference", {});
        // A space in the invoice prefix is refused only for a registered business. The next row
        // shows the same prefix accepted for an unregistered one.
        row("space in a registered prefix", {{"gst_registration", "regular"}, {"state_code", "27"}, {"invoice_prefix", "INV 1"}},
            422, "invoice_prefix", {});
        row("space in an unregistered prefix", {{"invoice_prefix", "INV 1"}}, 200, {}, {});
        // 12 characters as typed, 13 once the year is written in: no room for the counter.
        row("13-character registered quote prefix", {{"gst_registration", "regular"}, {"state_code", "27"},
                                                     {"quote_prefix", "ABCDEFG/{FY}"}}, 422, "quote_prefix", {});
        // An unregistered business accepts the same 13-character prefix, because the length limit
        // only binds registered businesses.
        row("13-character unregistered quote prefix", {{"quote_prefix", "ABCDEFG/{FY}"}}, 200, {}, {});
    }

    void businessGstKeys()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(int, status);
        QFETCH(QString, badField);
        QFETCH(QString, state);
        const Reply reply = putBusiness(changes);
        QCOMPARE(reply.status, status);
        // On a failure the checks look only at the error fields, and the stored profile is not
        // read back.
        if (status != 200) {
            QVERIFY2(reply.errorFields().contains(badField), reply.body.constData());
            // The fixed "Choose the state" message is expected only when no state was sent at all.
            // When a bad code was sent, the wording is not checked.
            if (badField == QLatin1String("state_code") && !changes.contains(QStringLiteral("state_code")))
                QCOMPARE(reply.errorFields().value(badField).toString(),
                         QStringLiteral("Choose the state where the business is registered."));
            // A prefix error message starts with the field's own name. "invoice_prefix" begins
            // with 'i', so its message starts with "Invoice prefix ", and any other prefix field
            // is expected to start with "Quote prefix ".
            if (badField.endsWith(QLatin1String("_prefix")))
                QVERIFY(reply.errorFields().value(badField).toString().startsWith(
                    badField.startsWith(u'i') ? QStringLiteral("Invoice prefix ") : QStringLiteral("Quote prefix ")));
            return;
        }
        // The profile is read back with a new GET, so the check covers what was stored and not
        // just what the PUT answered.
        const QJsonObject business = m_server.get(QStringLiteral("/api/business"), token()).json();
        // state_code is compared against the row's expected state rather than the sent value,
        // because a GSTIN can replace the chosen state.
        QCOMPARE(business.value(QStringLiteral("state_code")).toString(), state);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.key() != QLatin1String("state_code"))
                QCOMPARE(business.value(it.key()), it.value());
        }
    }

    void anAbsentGstKeyKeepsItsValue()
    {
        // The profile is first set to a regular business with 6 HSN digits and a LUT reference.
        // The PUT below sends none of the four GST keys and must leave all of them as they were.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"),
                         {{QStringLiteral("hsn_digits"), 6}, {QStringLiteral("lut_reference"), QStringLiteral("LUT-1")}});
        // As the app sends it for a profile edit that does not touch GST.
        QJsonObject body = m_server.get(QStringLiteral("/api/business"), token()).json();
        // The body is built directly instead of through putBusiness, because putBusiness always
        // sends the GST keys and would reset them.
        for (const QString &key : {QStringLiteral("gst_registration"), QStringLiteral("state_code"),
                                   QStringLiteral("hsn_digits"), QStringLiteral("lut_reference")})
            body.remove(key);
        body.insert(QStringLiteral("name"), QStringLiteral("Acme Interiors Pvt Ltd"));
        QCOMPARE(m_server.put(QStringLiteral("/api/business"), body, token()).status, 200);
        const QJsonObject business = m_server.get(QStringLiteral("/api/business"), token()).json();
        QCOMPARE(business.value(QStringLiteral("gst_registration")).toString(), QStringLiteral("regular"));
        QCOMPARE(business.value(QStringLiteral("state_code")).toString(), QStringLiteral("27"));
        QCOMPARE(business.value(QStringLiteral("hsn_digits")).toInt(), 6);
        QCOMPARE(business.value(QStringLiteral("lut_reference")).toString(), QStringLiteral("LUT-1"));
    }

    void clientStateCode_data()
    {
        // Rows carry the GSTIN (empty means none), the state as sent, the expected status and the
        // expected stored state.
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("stored");
        // A default QJsonValue is undefined and means the key is left out of the body.
        // QJsonValue::Null sends an explicit null. Both give a stored null, as the "neither" and
        // "null" rows show.
        QTest::newRow("from the GSTIN") << gstinOf("29") << QJsonValue() << 201 << QJsonValue("29");
        QTest::newRow("GSTIN wins") << gstinOf("29") << QJsonValue("27") << 201 << QJsonValue("29");
        QTest::newRow("chosen") << QString() << QJsonValue("33") << 201 << QJsonValue("33");
        QTest::newRow("union territory") << QString() << QJsonValue("04") << 201 << QJsonValue("04");
        QTest::newRow("neither") << QString() << QJsonValue() << 201 << QJsonValue(QJsonValue::Null);
        QTest::newRow("null") << QString() << QJsonValue(QJsonValue::Null) << 201 << QJsonValue(QJsonValue::Null);
        // For the 422 rows the stored column is not read, since the slot returns right after
        // checking the error field.
        QTest::newRow("unknown code") << QString() << QJsonValue("99") << 422 << QJsonValue();
        QTest::newRow("not a code") << QString() << QJsonValue("MH") << 422 << QJsonValue();
        QTest::newRow("not text") << QString() << QJsonValue(27) << 422 << QJsonValue();
    }

    void clientStateCode()
    {
        QFETCH(QString, gstin);
        QFETCH(QJsonValue, state);
        QFETCH(int, status);
        QFETCH(QJsonValue, stored);
        // The data tag goes into the client name. This keeps each row's client unique in the
        // shared account, so the search below finds exactly one match.
        QJsonObject body{{QStringLiteral("name"), QStringLiteral("State Client %1").arg(QTest::currentDataTag())}};
        if (!gstin.isEmpty())
            body.insert(QStringLiteral("gstin"), gstin);
        // Undefined means the key is not sent at all, while an explicit null is sent as null.
        if (!state.isUndefined())
            body.insert(QStringLiteral("state_code"), state);
        const Reply created = m_server.post(QStringLiteral("/api/clients"), body, token());
        QCOMPARE(created.status, status);
        if (status != 201) {
            QVERIFY(created.errorFields().contains(QStringLiteral("state_code")));
            return;
        }
        const QString id = created.json().value(QStringLiteral("id")).toString();
        // Both value and presence are checked. On a null state, value() alone would not tell a
        // stored null apart from a missing key.
        QCOMPARE(created.json().value(QStringLiteral("state_code")), stored);
        QVERIFY(created.json().contains(QStringLiteral("state_code")));
        QCOMPARE(m_server.get(QStringLiteral("/api/clients/") + id, token()).json().value(QStringLiteral("state_code")), stored);
        // The list answers from the read cache: it carries the state as well.
        const QJsonArray found = m_server.get(QStringLiteral("/api/clients?search=State%20Client%20")
                                                  + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(QTest::currentDataTag()))),
                                              token()).json().value(QStringLiteral("data")).toArray();
        // The search matches only this row's client, because no other row's name shares its data
        // tag.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().toObject().value(QStringLiteral("state_code")), stored);
        // A replaced client takes the new state, in the list too.
        body.insert(QStringLiteral("state_code"), QStringLiteral("32"));
        body.remove(QStringLiteral("gstin"));
        // The PUT reply and then the list are both expected to show 32, so the list cannot keep
        // serving the state the client was created with.
        QCOMPARE(m_server.put(QStringLiteral("/api/clients/") + id, body, token()).json().value(QStringLiteral("state_code")),
                 QJsonValue("32"));
        QCOMPARE(m_server.get(QStringLiteral("/api/clients?search=State%20Client%20")
                                  + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(QTest::currentDataTag()))),
                              token()).json().value(QStringLiteral("data")).toArray().first().toObject()
                     .value(QStringLiteral("state_code")),
                 QJsonValue("32"));
    }

    void lineHsnSac_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QJsonValue>("hsn");
        QTest::addColumn<QString>("problem"); // empty: accepted
        const QString lengths = QStringLiteral("Line 1: HSN/SAC must have 4, 6 or 8 digits.");
        QTest::newRow("none, 4 digits") << "none" << QJsonValue("9983") << QString();
        QTest::newRow("none, 5 digits") << "none" << QJsonValue("99831") << lengths;
        QTest::newRow("regular, 6 digits") << "regular" << QJsonValue("998314") << QString();
        QTest::newRow("regular, 8 digits") << "regular" << QJsonValue("99831400") << QString();
        QTest::newRow("regular, fewer than required") << "regular" << QJsonValue("9983")
                                                      << QStringLiteral("Line 1: HSN/SAC must have at least 6 digits.");
        QTest::newRow("regular, letters") << "regular" << QJsonValue("99AB14") << lengths;
        QTest::newRow("regular, 9 digits") << "regular" << QJsonValue("998314001") << lengths;
        // A null HSN/SAC is accepted even when 6 digits are required, and the stored line then has
        // no hsn_sac key at all.
        QTest::newRow("regular, none given") << "regular" << QJsonValue(QJsonValue::Null) << QString();
        // The six digits a regular business must print do not bind a composition one.
        QTest::newRow("composition, 4 digits") << "composition" << QJsonValue("9983") << QString();
    }

    void lineHsnSac()
    {
        QFETCH(QString, registration);
        QFETCH(QJsonValue, hsn);
        QFETCH(QString, problem);
        // Every row sets hsn_digits to 6. An unregistered business goes through putBusiness so
        // that its registration stays none.
        if (registration != QLatin1String("none"))
            registerBusiness(registration, QStringLiteral("27"), {{QStringLiteral("hsn_digits"), 6}});
        else
            QCOMPARE(putBusiness({{QStringLiteral("hsn_digits"), 6}}).status, 200);
        // The line is 1 at 5000 with an 18% rate. Only its hsn_sac changes from row to row.
        QJsonObject item = line(QStringLiteral("Site survey"), 1, 5000, 18);
        item.insert(QStringLiteral("hsn_sac"), hsn);
        // A client with neither GSTIN nor state is created for each row.
        const Reply reply = postDocument(QStringLiteral("invoices"), client({}, {}), {item});
        if (!problem.isEmpty()) {
            QCOMPARE(reply.status, 422);
            QCOMPARE(reply.errorFields().value(QStringLiteral("items[0].hsn_sac")).toString(), problem);
            return;
        }
        QCOMPARE(reply.status, 201);
        const QJsonObject stored = reply.json().value(QStringLiteral("items")).toArray().first().toObject();
        // The hsn_sac key is present exactly when a non-null value was sent, and then it holds the
        // value exactly as sent.
        QCOMPARE(stored.contains(QStringLiteral("hsn_sac")), !hsn.isNull());
        if (!hsn.isNull())
            QCOMPARE(stored.value(QStringLiteral("hsn_sac")), hsn);
    }

    void derivedComponents_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("businessState");
        QTest::addColumn<QString>("clientGstin");
        QTest::addColumn<QString>("clientState");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("components");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("supplyType");
        // Expected figures come from one line of 1 at 1000 plus an untaxed discount of -100. At
        // 18% the tax is 180, the subtotal 900 and the total 1080. A rate of 0, an export or a
        // composition business gives tax 0 and total 900.
        QTest::addColumn<double>("tax"); // on a 1000 line

        // When business and client are in the same state, 18% splits into CGST 9 and SGST 9. When
        // they are in different states, it stays whole as IGST 18.
        QTest::newRow("27/27/18") << "regular" << "27" << gstinOf("27") << "" << 18.0 << QJsonObject()
                                  << "CGST 9,SGST 9" << "27" << "intra" << 180.0;
        QTest::newRow("27/29/18") << "regular" << "27" << gstinOf("29") << "" << 18.0 << QJsonObject()
                                  << "IGST 18" << "29" << "inter" << 180.0;
        // In state 04 the intra-state split is CGST plus UTGST instead of SGST, so 12% becomes 6 +
        // 6.
        QTest::newRow("04/04/12") << "regular" << "04" << "" << "04" << 12.0 << QJsonObject()
                                  << "CGST 6,UTGST 6" << "04" << "intra" << 120.0;
        QTest::newRow("27/unregistered in 29/5") << "regular" << "27" << "" << "29" << 5.0 << QJsonObject()
                                                 << "IGST 5" << "29" << "inter" << 50.0;
        // With no client state at all, the place of supply falls back to the business's own state,
        // so the supply is intra.
        QTest::newRow("27/nothing/18") << "regular" << "27" << "" << "" << 18.0 << QJsonObject()
                                       << "CGST 9,SGST 9" << "27" << "intra" << 180.0;
        // An export carries no components and no tax, but the place of supply still follows the
        // client's GSTIN.
        QTest::newRow("27/29/18 export") << "regular" << "27" << gstinOf("29") << "" << 18.0
                                         << QJsonObject{{"supply_type", "export"}} << "" << "29" << "export" << 0.0;
        // A composition business gets no tax on the line even at an 18% rate, and the supply type
        // is still derived.
        QTest::newRow("27/27/18 composition") << "composition" << "27" << gstinOf("27") << "" << 18.0 << QJsonObject()
                                              << "" << "27" << "intra" << 0.0;
        QTest::newRow("place chosen over the client's") << "regular" << "27" << gstinOf("27") << "" << 18.0
                                                        << QJsonObject{{"place_of_supply", "33"}} << "IGST 18" << "33"
                                                        << "inter" << 180.0;
        // The "intra" sent by the app is ignored. A client in 29 and a business in 27 give inter,
        // and only export is taken as sent.
        QTest::newRow("other supply types are derived") << "regular" << "27" << "" << "29" << 18.0
                                                        << QJsonObject{{"supply_type", "intra"}} << "IGST 18" << "29"
                                                        << "inter" << 180.0;
        QTest::newRow("zero rate") << "regular" << "27" << "" << "" << 0.0 << QJsonObject() << "" << "27" << "intra" << 0.0;
    }

    void derivedComponents()
    {
        QFETCH(QString, registration);
        QFETCH(QString, businessState);
        QFETCH(QString, clientGstin);
        QFETCH(QString, clientState);
        QFETCH(double, rate);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, components);
        QFETCH(QString, place);
        QFETCH(QString, supplyType);
        QFETCH(double, tax);
        // The business is re-registered for each row, because init has reset it to unregistered.
        registerBusiness(registration, businessState);
        const QString clientId = client(clientGstin, clientState);
        // What the app sends is not what is stored: the split is the service's.
        const QJsonArray items{line(QStringLiteral("Interior design"), 1, 1000, rate, testkit::components({{"VAT", rate}})),
                               line(QStringLiteral("Discount"), 1, -100, 0)};
        // Quotations and invoices are both posted with the same items and extra keys, and must
        // derive the same GST split.
        for (const QString kind : {QStringLiteral("quotations"), QStringLiteral("invoices")}) {
            const Reply reply = postDocument(kind, clientId, items, extra);
            QVERIFY2(reply.status == 201, reply.body.constData());
            const QJsonObject document = reply.json();
            const QJsonObject first = document.value(QStringLiteral("items")).toArray().first().toObject();
            QCOMPARE(componentsText(first), components);
            // The stored line rate drops to 0 whenever no tax applies (export, composition, zero
            // rate). Otherwise it keeps the rate that was sent.
            QCOMPARE(first.value(QStringLiteral("tax_rate")).toDouble(), tax == 0 ? 0.0 : rate);
            QCOMPARE(document.value(QStringLiteral("tax_amount")).toDouble(), tax);
            // The total is the 900 subtotal, which is 1000 less the 100 discount, plus the tax.
            QCOMPARE(document.value(QStringLiteral("total")).toDouble(), 900 + tax);
            QCOMPARE(document.value(QStringLiteral("place_of_supply")).toObject().value(QStringLiteral("code")).toString(), place);
            QVERIFY(!document.value(QStringLiteral("place_of_supply")).toObject().value(QStringLiteral("name")).toString().isEmpty());
            QCOMPARE(document.value(QStringLiteral("supply_type")).toString(), supplyType);
            QCOMPARE(document.value(QStringLiteral("reverse_charge")), QJsonValue(false));
            QCOMPARE(document.value(QStringLiteral("gst_registration")).toString(), registration);
            // Read back as stored, in the list as well.
            const QString id = document.value(QStringLiteral("id")).toString();
            // A fresh GET must return the whole document exactly as the create reply gave it,
            // including the derived GST keys.
            QCOMPARE(m_server.get(QStringLiteral("/api/%1/%2").arg(kind, id), token()).json(), document);
        }
    }

    void placeOfSupplyIsNamedAndChecked()
    {
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"));
        // The client has no chosen state, so the place of supply comes from its GSTIN.
        const QString clientId = client(gstinOf("29"), {});
        const QJsonObject document = postDocument(QStringLiteral("invoices"), clientId, {line(QStringLiteral("Design"), 1, 100, 18)},
                                                  {{QStringLiteral("reverse_charge"), true}}).json();
        // The place of supply is an object holding both the code and a state name filled in by the
        // service.
        QCOMPARE(document.value(QStringLiteral("place_of_supply")).toObject(),
                 QJsonObject({{QStringLiteral("code"), QStringLiteral("29")}, {QStringLiteral("name"), QStringLiteral("Karnataka")}}));
        QCOMPARE(document.value(QStringLiteral("reverse_charge")), QJsonValue(true));
        const Reply bad = postDocument(QStringLiteral("invoices"), clientId, {line(QStringLiteral("Design"), 1, 100, 18)},
                                       {{QStringLiteral("place_of_supply"), QStringLiteral("99")}});
        QCOMPARE(bad.status, 422);
        QVERIFY(bad.errorFields().contains(QStringLiteral("place_of_supply")));
        // A document keeps what it was saved under when the business changes afterwards.
        QCOMPARE(putBusiness({}).status, 200);
        const QJsonObject later = m_server.get(QStringLiteral("/api/invoices/") + document.value(QStringLiteral("id")).toString(),
                                               token()).json();
        QCOMPARE(later.value(QStringLiteral("gst_registration")).toString(), QStringLiteral("regular"));
        QCOMPARE(later.value(QStringLiteral("supply_type")).toString(), QStringLiteral("inter"));
    }

    // Without tax, a discount that the taxed lines covered may outweigh them.
    void anExportMayNotComeBelowZero()
    {
        // The tax-free discount of -110 outweighs the 100 line, but the 18 tax keeps the ordinary
        // invoice's total at 100 - 110 + 18 = 8. An export drops that 18, so its total would be
        // -10 and it is refused.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"));
        const QJsonArray items{line(QStringLiteral("Design"), 1, 100, 18), line(QStringLiteral("Discount"), 1, -110, 0)};
        const QString clientId = client({}, {});
        QCOMPARE(postDocument(QStringLiteral("invoices"), clientId, items).status, 201);
        const Reply exported = postDocument(QStringLiteral("invoices"), clientId, items,
                                            {{QStringLiteral("supply_type"), QStringLiteral("export")}});
        QCOMPARE(exported.status, 422);
        // The error is reported on items as a whole, not on any single line.
        QVERIFY(exported.errorFields().contains(QStringLiteral("items")));
    }

    void anUnregisteredRecordKeepsItsKeys()
    {
        // No registration is made here, so the business is still unregistered from init. The GST
        // keys sent below must not appear in the record.
        const QString clientId = client(gstinOf("29"), {});
        // The line is 2 at 500, so 1000, with CGST 9 and SGST 9 sent by the app.
        QJsonObject item = line(QStringLiteral("Painting"), 2, 500, 18, testkit::components({{"CGST", 9}, {"SGST", 9}}));
        const QJsonObject extra{{QStringLiteral("place_of_supply"), QStringLiteral("29")},
                                {QStringLiteral("supply_type"), QStringLiteral("export")},
                                {QStringLiteral("reverse_charge"), true}};
        const QJsonObject invoice = postDocument(QStringLiteral("invoices"), clientId, {item}, extra).json();
        // For an unregistered business the invoice has no place_of_supply, supply_type,
        // reverse_charge or gst_registration, even though all except the last were sent.
        QCOMPARE(sortedKeys(invoice),
                 QStringList({"amount_paid", "client", "client_id", "created_at", "due_date", "id", "invoice_date",
                              "items", "notes", "number", "paid_at", "payments", "quotation_id", "sent_at", "status",
                              "subtotal", "tax_amount", "total", "updated_at"}));
        const QJsonObject quotation = postDocument(QStringLiteral("quotations"), clientId, {item}, extra).json();
        QCOMPARE(sortedKeys(quotation),
                 QStringList({"client", "client_id", "converted_to", "created_at", "id", "items", "notes", "number",
                              "quote_date", "sent_at", "status", "subtotal", "tax_amount", "total", "updated_at",
                              "valid_until"}));
        const QJsonObject stored = invoice.value(QStringLiteral("items")).toArray().first().toObject();
        // A stored line has no hsn_sac key when none was sent.
        QCOMPARE(sortedKeys(stored), QStringList({"description", "id", "line_total", "quantity", "service_id", "tax_amount",
                                                  "tax_components", "tax_rate", "unit", "unit_price"}));
        // The components as sent, the tax as today.
        QCOMPARE(componentsText(stored), QStringLiteral("CGST 9,SGST 9"));
        // The tax is 18% of 1000, counted as usual even though an export was requested: 180.
        QCOMPARE(invoice.value(QStringLiteral("tax_amount")).toDouble(), 180.0);
    }

    void convertingCarriesGst()
    {
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"));
        // An hsn_sac of 4 digits is accepted because init reset hsn_digits to 4.
        QJsonObject item = line(QStringLiteral("Design"), 1, 1000, 18);
        item.insert(QStringLiteral("hsn_sac"), QStringLiteral("9983"));
        // The client's GSTIN is in 27 like the business, but the chosen place 29 makes the supply
        // inter, so the line becomes IGST 18.
        const QJsonObject quotation = postDocument(QStringLiteral("quotations"), client(gstinOf("27"), {}), {item},
                                                   {{QStringLiteral("place_of_supply"), QStringLiteral("29")},
                                                    {QStringLiteral("reverse_charge"), true}}).json();
        const QString base = QStringLiteral("/api/quotations/") + quotation.value(QStringLiteral("id")).toString();
        // The quotation is sent and then marked accepted before it is converted.
        QCOMPARE(m_server.post(base + QStringLiteral("/send"), token()).status, 200);
        QCOMPARE(m_server.patch(base + QStringLiteral("/status"), {{QStringLiteral("status"), QStringLiteral("accepted")}}, token()).status, 200);
        // The business has moved meanwhile; the invoice is what was quoted.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("33"));
        // The conversion runs after the business moved to state 33. The invoice must copy the
        // quotation's GST keys and not derive them again from the new state.
        const Reply converted = m_server.post(base + QStringLiteral("/convert"), token());
        QCOMPARE(converted.status, 201);
        const QJsonObject invoice = converted.json();
        // The derived GST keys and the money totals are all compared against the quotation as it
        // was created.
        for (const QString key : {QStringLiteral("place_of_supply"), QStringLiteral("supply_type"),
                                  QStringLiteral("reverse_charge"), QStringLiteral("gst_registration"),
                                  QStringLiteral("tax_amount"), QStringLiteral("total")})
            QCOMPARE(invoice.value(key), quotation.value(key));
        const QJsonObject first = invoice.value(QStringLiteral("items")).toArray().first().toObject();
        // The line's HSN/SAC and its IGST component come over from the quotation unchanged.
        QCOMPARE(first.value(QStringLiteral("hsn_sac")).toString(), QStringLiteral("9983"));
        QCOMPARE(componentsText(first), QStringLiteral("IGST 18"));
    }

    // Runs with the clock as the suite left it; moves it on to 2027.
    void numbersByFinancialYear()
    {
        // {FY} in the prefix is replaced by the financial year of the invoice date, for example
        // 26-27. That year has its own counter.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"),
                         {{QStringLiteral("invoice_prefix"), QStringLiteral("INV/{FY}/")}});
        const QString clientId = client({}, {});
        // Each call creates one invoice of 1 at 100 and returns its number and date joined by a
        // space, so both are checked in one comparison.
        const auto number = [&] {
            const Reply reply = postDocument(QStringLiteral("invoices"), clientId, {line(QStringLiteral("Visit"), 1, 100)});
            return reply.json().value(QStringLiteral("number")).toString() + u' '
                   + reply.json().value(QStringLiteral("invoice_date")).toString();
        };
        // The clock is moved to just before the financial year turns in April. Two invoices there
        // take 0001 and 0002 under 26-27.
        advanceTo(QDateTime(QDate(2027, 3, 30), QTime(12, 0), Qt::UTC));
        QCOMPARE(number(), QStringLiteral("INV/26-27/0001 2027-03-30"));
        QCOMPARE(number(), QStringLiteral("INV/26-27/0002 2027-03-30"));
        // Once the financial year has turned, the label becomes 27-28 and that year's counter
        // starts again at 0001.
        advanceTo(QDateTime(QDate(2027, 4, 1), QTime(12, 0), Qt::UTC));
        QCOMPARE(number(), QStringLiteral("INV/27-28/0001 2027-04-01"));
        // A plain prefix keeps its one counter across the year.
        const qint64 plainBefore = m_server.db().selectOne(QStringLiteral("SELECT next_invoice_seq AS n FROM businesses WHERE id = ?"),
                                                           {m_account.businessId})->integer(QStringLiteral("n"));
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"), {{QStringLiteral("invoice_prefix"), QStringLiteral("B/")}});
        // Under the plain prefix the next number is that counter, zero-padded to 4 digits, and it
        // is not reset by the new year.
        QCOMPARE(number(), QStringLiteral("B/%1 2027-04-01").arg(plainBefore, 4, 10, QChar(u'0')));
        // Back to the year's prefix: its counter went on where it was.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"), {{QStringLiteral("invoice_prefix"), QStringLiteral("INV/{FY}/")}});
        // Going back to the {FY} prefix continues the 27-28 counter at 0002. The plain invoice in
        // between did not use it.
        QCOMPARE(number(), QStringLiteral("INV/27-28/0002 2027-04-01"));
    }

    void concurrentCreatesInAYearNeverRepeat()
    {
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"),
                         {{QStringLiteral("invoice_prefix"), QStringLiteral("C/{FY}/")}});
        // The year label is computed the same way the service computes it, from the server's
        // current day.
        const QString year = gst::financialYear(m_server.today());
        const QJsonObject body{{QStringLiteral("client_id"), client({}, {})},
                               {QStringLiteral("items"), QJsonArray{line(QStringLiteral("Visit"), 1, 500)}}};
        QSet<QString> numbers;
        // postAtOnce sends 16 identical creates at the same time. Every one must succeed and
        // receive a different number.
        for (const Reply &reply : m_server.postAtOnce(QStringLiteral("/api/invoices"), body, token(), 16)) {
            QCOMPARE(reply.status, 201);
            numbers.insert(reply.json().value(QStringLiteral("number")).toString());
        }
        // 16 distinct numbers prove that no two creates received the same number.
        QCOMPARE(numbers.size(), 16);
        // The year's counter is the business's, whatever the prefix: it goes on from where
        // earlier invoices of the year left it, without a gap.
        QStringList sorted = numbers.values();
        // A plain text sort matches numeric order here, because every counter is zero-padded to 4
        // digits.
        sorted.sort();
        // The lowest counter is whatever earlier invoices of this year left behind, taken from the
        // text after the last '/'.
        const int first = sorted.first().section(u'/', -1).toInt();
        // The 16 numbers must run one after another from that lowest one, with no gaps.
        for (int n = 0; n < 16; ++n)
            QCOMPARE(sorted.at(n), QStringLiteral("C/%1/%2").arg(year).arg(first + n, 4, 10, QChar(u'0')));
    }

    void aNumberPastSixteenCharactersIsRefused()
    {
        const QString clientId = client({}, {});
        // The counter is set directly in the database to 10000, the first value needing 5 digits.
        const auto setCounter = [&] {
            m_server.db().exec(QStringLiteral("UPDATE businesses SET next_invoice_seq = 10000 WHERE id = ?"),
                               {m_account.businessId});
        };
        // 12 + 5 digits: an unregistered business's numbers are as long as they grow.
        QCOMPARE(putBusiness({{QStringLiteral("invoice_prefix"), QStringLiteral("ABCDEFGHIJKL")}}).status, 200);
        // The unregistered business takes the counter at 10000, which gives a 17-character number.
        setCounter();
        QCOMPARE(postDocument(QStringLiteral("invoices"), clientId, {line(QStringLiteral("V"), 1, 1)})
                     .json().value(QStringLiteral("number")).toString(), QStringLiteral("ABCDEFGHIJKL10000"));
        // The same prefix on a registered business must stay within 16 characters.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"),
                         {{QStringLiteral("invoice_prefix"), QStringLiteral("ABCDEFGHIJKL")}});
        // The counter is set back to 10000, because the accepted invoice above moved it on.
        setCounter();
        const Reply refused = postDocument(QStringLiteral("invoices"), clientId, {line(QStringLiteral("V"), 1, 1)});
        // The refusal is 409 with the NUMBER_TOO_LONG code, and the message names the 16-character
        // limit.
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.errorCode(), QStringLiteral("NUMBER_TOO_LONG"));
        QVERIFY(refused.errorMessage().contains(QStringLiteral("16 characters")));
        // Nothing was used up.
        QCOMPARE(m_server.db().selectOne(QStringLiteral("SELECT next_invoice_seq AS n FROM businesses WHERE id = ?"),
                                         {m_account.businessId})->integer(QStringLiteral("n")), 10000);
    }

    // Last: a database as the previous version left it upgrades and keeps its records.
    void anOlderDatabaseUpgradesAndKeepsItsRecords()
    {
        // A registered invoice is created: 1000 at 18% for a client in 29, giving a total of 1180.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"));
        const QJsonObject registered = postDocument(QStringLiteral("invoices"), client(gstinOf("29"), {}),
                                                    {line(QStringLiteral("Design"), 1, 1000, 18)}).json();
        // The business is made unregistered again, so the next invoice carries no GST keys and can
        // be compared whole after the upgrade.
        QCOMPARE(putBusiness({}).status, 200);
        const QJsonObject plain = postDocument(QStringLiteral("invoices"), client({}, {}),
                                               {line(QStringLiteral("Design"), 3, 250, 18, testkit::components({{"CGST", 9}, {"SGST", 9}}))})
                                      .json();
        const QString plainPath = QStringLiteral("/api/invoices/") + plain.value(QStringLiteral("id")).toString();
        // The record as it reads before the schema is cut back to the older form.
        const QJsonObject plainBefore = m_server.get(plainPath, token()).json();

        // A second connection to the same database changes its schema, while m_server keeps
        // serving from it.
        dorvelta::server::Database other;
        QString error;
        QVERIFY2(m_server.openOther(other, &error), qPrintable(error));
        // The counters table and every GST column are dropped from businesses, clients,
        // line_items, quotations and invoices.
        QStringList drops{QStringLiteral("DROP TABLE document_counters")};
        for (const char *column : {"gst_registration", "state_code", "hsn_digits", "lut_reference"})
            drops.append(QStringLiteral("ALTER TABLE businesses DROP COLUMN %1").arg(QLatin1String(column)));
        drops.append(QStringLiteral("ALTER TABLE clients DROP COLUMN state_code"));
        drops.append(QStringLiteral("ALTER TABLE line_items DROP COLUMN hsn_sac"));
        for (const char *table : {"quotations", "invoices"}) {
            for (const char *column : {"gst_registration", "place_of_supply", "supply_type", "reverse_charge"})
                drops.append(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
        }
        // The list indexes that came after the GST step go too: the database is as it stood before it.
        drops.append(testkit::dropListIndexes());
        other.execScript(drops);
        // Setting the schema version to 6 makes migrate run each later step again on the cut-down
        // tables.
        other.setSchemaVersion(6);
        // After the upgrade the GST columns are recreated, so the business reads as unregistered
        // with 4 HSN digits.
        QVERIFY2(dorvelta::server::migrate(other, &error), qPrintable(error));
        other.close();

        // Every record reads as before; the registered one lost only what the old schema had no room for.
        const QJsonObject plainAfter = m_server.get(plainPath, token()).json();
        // The items, the key set and the total of the unregistered invoice must all match what was
        // read before the upgrade.
        QCOMPARE(plainAfter.value(QStringLiteral("items")), plainBefore.value(QStringLiteral("items")));
        QCOMPARE(sortedKeys(plainAfter), sortedKeys(plainBefore));
        QCOMPARE(plainAfter.value(QStringLiteral("total")), plainBefore.value(QStringLiteral("total")));
        const QJsonObject business = m_server.get(QStringLiteral("/api/business"), token()).json();
        QCOMPARE(business.value(QStringLiteral("gst_registration")).toString(), QStringLiteral("none"));
        QCOMPARE(business.value(QStringLiteral("hsn_digits")).toInt(), 4);
        const Reply old = m_server.get(QStringLiteral("/api/invoices/") + registered.value(QStringLiteral("id")).toString(), token());
        QCOMPARE(old.status, 200);
        // The registered invoice still totals 1000 + 180 = 1180, even though its GST keys were
        // dropped.
        QCOMPARE(old.json().value(QStringLiteral("total")).toDouble(), 1180.0);
        // And the upgraded database takes new GST records.
        registerBusiness(QStringLiteral("regular"), QStringLiteral("27"));
        // A new invoice is created after the upgrade. For a client in 29 and a business in 27 it
        // derives inter again.
        const Reply fresh = postDocument(QStringLiteral("invoices"), client(gstinOf("29"), {}), {line(QStringLiteral("Design"), 1, 1000, 18)});
        QCOMPARE(fresh.status, 201);
        QCOMPARE(fresh.json().value(QStringLiteral("supply_type")).toString(), QStringLiteral("inter"));
    }
};

// QTEST_GUILESS_MAIN runs the slots in the order declared, which is why the schema upgrade slot is
// kept last.
QTEST_GUILESS_MAIN(TestServerGst)
#include "tst_server_gst.moc"

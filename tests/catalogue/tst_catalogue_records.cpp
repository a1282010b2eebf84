// Services and tax rates as JSON, the sums and selections of tax rates, what the two forms make of
// typed text, and how a service card reads its unit and tax.

#include "core/network/json_reader.h"
#include "features/services/domain/service.h"
#include "features/services/presentation/service_card.h"
#include "features/services/presentation/service_form.h"
#include "features/services/presentation/services_screen.h"
#include "features/tax_rates/domain/tax_rate.h"
#include "features/tax_rates/domain/tax_choices.h"
#include "features/tax_rates/domain/tax_selection.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "features/tax_rates/presentation/tax_rates_screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// QJsonDocument::fromJson gives a null document for malformed text, and object() of a null
// document or a top-level array is an empty object. A typo in a fixture therefore shows up as
// missing keys rather than as a parse failure.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

TaxRate rate(const char *id, const char *name, Number value, bool isDefault = false)
{
    return TaxRate{QString::fromLatin1(id), QString::fromLatin1(name), value, isDefault, true};
}

// CGST 9 and SGST 9 (both default), IGST 18, and two halves of 2.5.
QList<TaxRate> rates()
{
    // The order matters: chips and components follow list order. storedTaxChoices also assumes the
    // first rates().size() chips are these five. c and s are the only defaults, so a new record
    // starts at 9 + 9 = 18.
    return {rate("c", "CGST", Number(9), true), rate("s", "SGST", Number(9), true), rate("i", "IGST", Number(18)),
            rate("c5", "CGST", Number(2.5)), rate("s5", "SGST", Number(2.5))};
}

// Selections are compared as sets, so the order in which keys are listed in a data row does not
// matter, and a repeated key counts once.
QSet<QString> ids(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

// The chips of `list` with exactly `keys` switched on by the user.
TaxChoices chosen(const QList<TaxRate> &list, const QStringList &keys)
{
    // A stored tax of 0 with no components leaves every chip off (see the "no tax" row), so only
    // the toggled keys end up on. Listing a key twice switches it back off. The "unknown id" row
    // shows that toggling an id with no chip selects nothing.
    TaxChoices choices = TaxChoices::forStored(list, {Number(0), {}});
    for (const QString &key : keys)
        choices.toggle(key);
    return choices;
}

// Each array element goes through TaxComponent::fromJson. Text that is not a JSON array reads as
// an empty array and gives an empty list.
QList<TaxComponent> componentsOf(const QByteArray &json)
{
    QList<TaxComponent> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        out.append(TaxComponent::fromJson(v));
    return out;
}

} // namespace

// Registering Number lets it serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Number)

class TestCatalogueRecords : public QObject {
    Q_OBJECT

private slots:
    // Absent and null keys both fall back to rate 0, tax 18 and active true. Numeric text such as
    // "12.5" is read as a number, but "1,500" is not, so it falls back to 0 rather than 1500.
    // Components are counted as parsed, with text rates such as "9" accepted.
    void serviceReadsJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Number>("rate");
        QTest::addColumn<Number>("taxRate");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("components");
        QTest::newRow("bare") << QByteArray(R"({"id":"s1","name":"Paint"})") << Number(0) << Number(18) << true << 0;
        QTest::newRow("numbers as text") << QByteArray(R"({"id":"s1","name":"Paint","rate":"12.5","tax_rate":"5"})")
                                         << Number(12.5) << Number(5) << true << 0;
        QTest::newRow("grouped text is no number") << QByteArray(R"({"id":"s1","name":"Paint","rate":"1,500"})")
                                                   << Number(0) << Number(18) << true << 0;
        QTest::newRow("nulls") << QByteArray(R"({"id":"s1","name":"Paint","rate":null,"tax_rate":null,"is_active":null,"tax_components":null,"unit":null})")
                               << Number(0) << Number(18) << true << 0;
        QTest::newRow("inactive with parts")
            << QByteArray(R"({"id":"s1","name":"Paint","rate":1500,"tax_rate":18,"is_active":false,"tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":"9"}]})")
            << Number(1500) << Number(18) << false << 2;
    }
    void serviceReadsJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(Number, rate);
        QFETCH(Number, taxRate);
        QFETCH(bool, active);
        QFETCH(int, components);
        const Service s = Service::fromJson(parse(json));
        QCOMPARE(s.rate, rate);
        QCOMPARE(s.taxRate, taxRate);
        QCOMPARE(s.isActive, active);
        QCOMPARE(s.taxComponents.size(), components);
        // The unit is an empty string even when the JSON has "unit":null, while a missing
        // description stays nullopt. The two fields keep different empty states.
        QCOMPARE(s.unit, QString());
        QCOMPARE(s.description, std::nullopt);
    }

    void malformedServiceFails()
    {
        // A service without an id, a tax_components that is an object rather than an array, and a
        // tax rate with only an id all throw JsonTypeError instead of falling back to defaults.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Service::fromJson(parse(R"({"name":"Paint"})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Service::fromJson(parse(R"({"id":"s1","name":"Paint","tax_components":{}})")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, TaxRate::fromJson(parse(R"({"id":"t1"})")));
    }

    void serviceWritesKeysInOrder()
    {
        Service s;
        s.id = QStringLiteral("s1");
        s.name = QStringLiteral("Wall painting");
        s.rate = Number(12.5);
        s.unit = QStringLiteral("Sqft");
        // The id is never written, and description and hsn_sac go out as null when unset. tax_rate
        // is 18 here without being set, which is the Service default. With no components the
        // tax_components key is left out entirely.
        QCOMPARE(s.toJsonText(), QByteArray(R"({"name":"Wall painting","description":null,"rate":12.5,"unit":"Sqft","tax_rate":18,"hsn_sac":null})"));
        s.description = QStringLiteral("Two coats");
        s.taxComponents = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};
        s.hsnSac = QStringLiteral("9954");
        // Once components exist they sit between tax_rate and hsn_sac, so the text form keeps a
        // fixed key order rather than QJsonObject's sorted one.
        QCOMPARE(s.toJsonText(), QByteArray(R"({"name":"Wall painting","description":"Two coats","rate":12.5,"unit":"Sqft","tax_rate":18,)"
                                            R"("tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}],"hsn_sac":"9954"})"));
        // The object form holds the same members.
        QCOMPARE(QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact), QJsonDocument(parse(s.toJsonText())).toJson(QJsonDocument::Compact));
    }

    // A missing is_default reads as false and a missing is_active as true. An unreadable rate "x"
    // becomes 0. The written form drops both id and is_active.
    void taxRateJson()
    {
        const TaxRate bare = TaxRate::fromJson(parse(R"({"id":"t1","name":"CGST","rate":"9"})"));
        QCOMPARE(bare.rate, Number(9));
        QVERIFY(!bare.isDefault);
        QVERIFY(bare.isActive);
        const TaxRate full = TaxRate::fromJson(parse(R"({"id":"t1","name":"VAT","rate":"x","is_default":true,"is_active":false})"));
        QCOMPARE(full.rate, Number(0));
        QVERIFY(full.isDefault);
        QVERIFY(!full.isActive);
        QCOMPARE(full.toJsonText(), QByteArray(R"({"name":"VAT","rate":0,"is_default":true})"));
    }

    // Totals print through Number::toString: 9 + 9 gives "18", but 2.5 + 2.5 gives "5.0", and 18 +
    // 2.5 gives "20.5". Components follow the rate list, not the toggle order, so {"s","c"} still
    // reads "CGST 9, SGST 9".
    void selectedTotal_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("components");
        QTest::newRow("nothing") << QStringList{} << "0" << "";
        QTest::newRow("CGST and SGST") << QStringList{"s", "c"} << "18" << "CGST 9, SGST 9";
        QTest::newRow("halves of 2.5") << QStringList{"c5", "s5"} << "5.0" << "CGST 2.5, SGST 2.5";
        QTest::newRow("mixed kinds") << QStringList{"i", "c5"} << "20.5" << "IGST 18, CGST 2.5";
        QTest::newRow("unknown id") << QStringList{"gone"} << "0" << "";
    }
    void selectedTotal()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, total);
        QFETCH(QString, components);
        const TaxChoices choices = chosen(rates(), selected);
        QCOMPARE(choices.total().toString(), total);
        QStringList parts;
        for (const TaxComponent &c : choices.components())
            parts.append(c.name + QLatin1Char(' ') + c.rate.toString());
        QCOMPARE(parts.join(QStringLiteral(", ")), components);
    }

    // What the chips show for a stored tax, and what they give back untouched and after one toggle.
    void storedTaxChoices_data()
    {
        QTest::addColumn<QString>("storedRate");
        QTest::addColumn<QByteArray>("componentsJson");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("ownChips"); // chips beyond the active rates
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("totalAfter");
        QTest::addColumn<QString>("partsAfter");
        QTest::newRow("matched by name and value") << "18" << QByteArray(R"([{"name":"CGST","rate":9},{"name":"SGST","rate":9}])") << true
                                                   << QStringList{"c", "s"} << QStringList{} << "s" << "9" << "CGST 9";
        QTest::newRow("2.5 and 2.5 match the real halves") << "5.0" << QByteArray(R"([{"name":"CGST","rate":"2.5"},{"name":"SGST","rate":2.5}])")
                                                           << true << QStringList{"c5", "s5"} << QStringList{} << "i" << "23.0"
                                                           << "IGST 18, CGST 2.5, SGST 2.5";
        QTest::newRow("a part no rate matches keeps its own chip")
            << "18" << QByteArray(R"([{"name":"IGST","rate":12},{"name":"CGST","rate":9}])") << true << QStringList{"c", "stored:0"}
            << QStringList{"IGST (12%) · no longer in your rates"} << "stored:0" << "9" << "CGST 9";
        QTest::newRow("a deactivated rate counts as gone") << "5" << QByteArray(R"([{"name":"VAT","rate":5}])") << true
                                                           << QStringList{"stored:0"} << QStringList{"VAT (5%) · no longer in your rates"}
                                                           << "c" << "14" << "CGST 9, VAT 5";
        QTest::newRow("typed 18 beside named rates") << "18" << QByteArray("[]") << true << QStringList{"entered"}
                                                     << QStringList{"18% as entered"} << "c" << "9" << "CGST 9";
        QTest::newRow("typed 18 without named rates: the field holds it") << "18" << QByteArray("[]") << false << QStringList{}
                                                                          << QStringList{} << "" << "18" << "";
        QTest::newRow("no tax: nothing on") << "0" << QByteArray("[]") << true << QStringList{} << QStringList{} << "i" << "18" << "IGST 18";
        QTest::newRow("parts kept when every rate is gone") << "18" << QByteArray(R"([{"name":"CGST","rate":9},{"name":"SGST","rate":9}])")
                                                            << false << QStringList{"stored:0", "stored:1"}
                                                            << QStringList{"CGST (9%) · no longer in your rates", "SGST (9%) · no longer in your rates"}
                                                            << "stored:1" << "9" << "CGST 9";
    }
    void storedTaxChoices()
    {
        QFETCH(QString, storedRate);
        QFETCH(QByteArray, componentsJson);
        QFETCH(bool, withRates);
        QFETCH(QStringList, on);
        QFETCH(QStringList, ownChips);
        QFETCH(QString, toggle);
        QFETCH(QString, totalAfter);
        QFETCH(QString, partsAfter);
        // The deactivated VAT is appended after the five active rates. The "deactivated" row
        // expects VAT only as a "no longer in your rates" chip, so an inactive rate gets no chip
        // of its own and cannot match a stored part.
        QList<TaxRate> list = withRates ? rates() : QList<TaxRate>{};
        if (withRates)
            list.append(TaxRate{QStringLiteral("v"), QStringLiteral("VAT"), Number(5), true, false}); // deactivated
        // Number::parse is dereferenced without a check, so every storedRate in the data must be
        // readable.
        const StoredTax stored{*Number::parse(storedRate), componentsOf(componentsJson)};
        TaxChoices choices = TaxChoices::forStored(list, stored);
        QCOMPARE(choices.selected(), ids(on));
        QStringList own;
        // This skips the chips of the active rates (none when withRates is false) and keeps only
        // the labels of the chips built from the stored tax.
        for (const TaxChoices::Chip &c : choices.chips().mid(withRates ? rates().size() : 0))
            own << c.label;
        QCOMPARE(own, ownChips);
        // Untouched: the stored tax to the paisa.
        QCOMPARE(choices.total().toString(), stored.rate.toString());
        QCOMPARE(choices.components(), stored.components);
        // Rows with no toggle, such as the typed 18 with no named rates, end after the untouched
        // checks.
        if (toggle.isEmpty())
            return;
        choices.toggle(toggle);
        QCOMPARE(choices.total().toString(), totalAfter);
        QStringList parts;
        for (const TaxComponent &c : choices.components())
            parts << c.name + QLatin1Char(' ') + c.rate.toString();
        QCOMPARE(parts.join(QStringLiteral(", ")), partsAfter);
    }

    // forNew switches on only rates that are both active and default. VAT is default but inactive,
    // so it is neither selected nor shown. That is why the chip count equals rates().size() and
    // the total is 9 + 9 = 18. serviceTaxChoices with no service must behave the same.
    void newRecordsStartWithTheActiveDefaults()
    {
        QList<TaxRate> list = rates();
        list.append(TaxRate{QStringLiteral("v"), QStringLiteral("VAT"), Number(5), true, false});
        const TaxChoices fresh = TaxChoices::forNew(list);
        QCOMPARE(fresh.selected(), ids({"c", "s"}));
        QCOMPARE(fresh.chips().size(), rates().size());
        QCOMPARE(fresh.total(), Number(18));
        QCOMPARE(serviceTaxChoices(list, std::nullopt).selected(), ids({"c", "s"}));
    }

    // A rate added from the form is switched on alone: what the user had switched off stays off.
    void anAddedRateIsTheOnlyOneSwitchedOn()
    {
        // c and s start on. After s is switched off, setRates with the new id u turns only u on,
        // so the total is CGST 9 + UTGST 9 = 18 with s still off.
        TaxChoices choices = TaxChoices::forNew(rates());
        choices.toggle(QStringLiteral("s"));
        QList<TaxRate> more = rates();
        more.append(rate("u", "UTGST", Number(9)));
        choices.setRates(more, QStringLiteral("u"));
        QCOMPARE(choices.selected(), ids({"c", "u"}));
        QCOMPARE(choices.total(), Number(18));
    }

    // A typed percentage and named rates do not mix.
    void typedAndNamedExcludeEachOther()
    {
        // A stored 18 with no components turns on only the "entered" chip. Toggling c then
        // switches entered off.
        TaxChoices choices = TaxChoices::forStored(rates(), {Number(18), {}});
        choices.toggle(QStringLiteral("c"));
        QCOMPARE(choices.selected(), ids({"c"}));
        choices.toggle(QStringLiteral("s"));
        // Switching entered back on drops c and s. The total returns to the typed 18 and no
        // components remain.
        choices.toggle(QStringLiteral("entered"));
        QCOMPARE(choices.selected(), ids({"entered"}));
        QCOMPARE(choices.total(), Number(18));
        QVERIFY(choices.components().isEmpty());
    }

    // forNew starts with c and s on. Each toggle flips one chip without touching the other.
    void toggling()
    {
        TaxChoices choices = TaxChoices::forNew(rates());
        choices.toggle(QStringLiteral("c"));
        QCOMPARE(choices.selected(), ids({"s"}));
        choices.toggle(QStringLiteral("c"));
        QCOMPARE(choices.selected(), ids({"c", "s"}));
    }

    // An empty expected means serviceFromForm must return nullopt. Without rates on offer the
    // typed manual tax is used, and unreadable text gives 0. With rates on offer the chips decide
    // and the typed "5" is ignored. With every chip off, tax_rate is 0 and tax_components is left
    // out.
    void serviceForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("manualTax");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QByteArray>("expected"); // empty: refused
        QTest::newRow("blank name") << "   " << "100" << "18" << false << QStringList{} << QByteArray();
        QTest::newRow("rate not a number") << "Paint" << "1,500" << "18" << false << QStringList{} << QByteArray();
        QTest::newRow("rate empty") << "Paint" << "" << "18" << false << QStringList{} << QByteArray();
        QTest::newRow("blanks around the rate") << " Paint " << "  12.5 " << "18" << false << QStringList{}
                                                << QByteArray(R"({"name":"Paint","description":null,"rate":12.5,"unit":"","tax_rate":18,"hsn_sac":null})");
        QTest::newRow("zero and negative rates pass") << "Discount" << "-50" << "0" << false << QStringList{}
                                                      << QByteArray(R"({"name":"Discount","description":null,"rate":-50,"unit":"","tax_rate":0,"hsn_sac":null})");
        QTest::newRow("manual tax unreadable gives 0") << "Paint" << "100" << "abc" << false << QStringList{}
                                                       << QByteArray(R"({"name":"Paint","description":null,"rate":100,"unit":"","tax_rate":0,"hsn_sac":null})");
        QTest::newRow("rates on offer: the chosen pair") << "Paint" << "100" << "5" << true << QStringList{"c", "s"}
                                                         << QByteArray(R"({"name":"Paint","description":null,"rate":100,"unit":"","tax_rate":18,)"
                                                                       R"("tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}],"hsn_sac":null})");
        QTest::newRow("rates on offer, all switched off: no tax") << "Paint" << "100" << "18" << true << QStringList{}
                                                             << QByteArray(R"({"name":"Paint","description":null,"rate":100,"unit":"","tax_rate":0,"hsn_sac":null})");
    }
    void serviceForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, manualTax);
        QFETCH(bool, withRates);
        QFETCH(QStringList, selected);
        QFETCH(QByteArray, expected);
        // The fields are, in order: name, description, rate, unit, manual tax and HSN/SAC. The
        // blank description and HSN/SAC come out as null, and the empty unit as "".
        const ServiceForm form{name, QStringLiteral("  "), rate, QString(), manualTax, QStringLiteral(" ")};
        // The last argument is the id the saved service keeps. It is empty for a new service.
        const std::optional<Service> s = serviceFromForm(form, withRates ? chosen(rates(), selected) : TaxChoices(), QString());
        QCOMPARE(s.has_value(), !expected.isEmpty());
        if (s)
            QCOMPARE(s->toJsonText(), expected);
    }

    // An edited service whose price alone changed keeps its tax, whatever the rates are now.
    void editedServiceKeepsItsTax_data()
    {
        // taxJson is matched with contains, and its trailing comma means the tax members must be
        // followed by another key. Values must survive exactly, for example 12.36 rather than a
        // rounded figure.
        QTest::addColumn<QByteArray>("storedJson");
        QTest::addColumn<QByteArray>("taxJson"); // the tax members sent back
        QTest::newRow("18% typed, no parts") << QByteArray(R"({"id":"p","name":"Painting","rate":100,"tax_rate":18})")
                                            << QByteArray(R"("tax_rate":18,)");
        QTest::newRow("IGST 18, no such rate now") << QByteArray(R"({"id":"f","name":"Fitting","rate":100,"tax_rate":18,"tax_components":[{"name":"IGST","rate":18}]})")
                                                  << QByteArray(R"("tax_rate":18,"tax_components":[{"name":"IGST","rate":18}],)");
        QTest::newRow("CGST 9 + SGST 9, both current") << QByteArray(R"({"id":"c","name":"Tiling","rate":100,"tax_rate":18,"tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}]})")
                                                      << QByteArray(R"("tax_rate":18,"tax_components":[{"name":"CGST","rate":9},{"name":"SGST","rate":9}],)");
        QTest::newRow("12.36 typed long ago") << QByteArray(R"({"id":"o","name":"Old","rate":100,"tax_rate":12.36})")
                                             << QByteArray(R"("tax_rate":12.36,)");
    }
    void editedServiceKeepsItsTax()
    {
        QFETCH(QByteArray, storedJson);
        QFETCH(QByteArray, taxJson);
        // The current rates are only CGST 9 and SGST 9, both defaults. A stored IGST part or a
        // typed 18 must not be replaced by them.
        QList<TaxRate> now = {rate("c", "CGST", Number(9), true), rate("s", "SGST", Number(9), true)};
        const Service stored = Service::fromJson(parse(storedJson));
        // The form is filled from the stored service, and only the price is changed to 250.
        ServiceForm form = ServiceForm::from(stored);
        form.rate = QStringLiteral("250");
        const std::optional<Service> saved = serviceFromForm(form, serviceTaxChoices(now, stored), stored.id);
        QVERIFY(saved);
        // On failure the saved JSON text is printed, so the missing tax members can be seen.
        QVERIFY2(saved->toJsonText().contains(taxJson), saved->toJsonText().constData());
        QCOMPARE(saved->rate, Number(250));
    }

    void serviceFormTrimsAndKeepsTheId()
    {
        const ServiceForm form{QStringLiteral(" Wall painting "), QStringLiteral(" Two coats "), QStringLiteral("1500"),
                               QStringLiteral(" Sq. Mtr "), QString(), QStringLiteral(" 9954 ")};
        // Dereferenced unchecked because the form has a name and a readable rate. The empty
        // TaxChoices and blank manual tax make the tax 0, and every text field comes back trimmed.
        const Service s = *serviceFromForm(form, {}, QStringLiteral("s9"));
        QCOMPARE(s.id, QStringLiteral("s9"));
        QCOMPARE(s.description, QStringLiteral("Two coats"));
        QCOMPARE(s.unit, QStringLiteral("Sq. Mtr"));
        QCOMPARE(s.hsnSac, QStringLiteral("9954"));
        QCOMPARE(s.taxRate, Number(0));
    }

    // A new form starts with an empty price and a typed tax of "18". An edit form writes numbers
    // through Number's text, so a tax built from 18.0 shows as "18.0".
    void formStartsFromTheService()
    {
        const ServiceForm fresh = ServiceForm::from(std::nullopt);
        QCOMPARE(fresh.rate, QString());
        QCOMPARE(fresh.manualTaxRate, QStringLiteral("18"));
        Service s;
        s.name = QStringLiteral("Paint");
        s.rate = Number(12.5);
        s.taxRate = Number(18.0);
        const ServiceForm edit = ServiceForm::from(s);
        QCOMPARE(edit.rate, QStringLiteral("12.5"));
        QCOMPARE(edit.manualTaxRate, QStringLiteral("18.0"));
    }

    // Name and rate are trimmed and 0 is allowed. "5%" and an empty rate are refused like a blank
    // name. is_default is written as passed.
    void taxRateForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("trimmed name") << " VAT " << "5" << QByteArray(R"({"name":"VAT","rate":5,"is_default":false})");
        QTest::newRow("real rate") << "CGST" << " 2.5 " << QByteArray(R"({"name":"CGST","rate":2.5,"is_default":false})");
        QTest::newRow("zero") << "Exempt" << "0" << QByteArray(R"({"name":"Exempt","rate":0,"is_default":false})");
        QTest::newRow("blank name") << "  " << "5" << QByteArray();
        QTest::newRow("percent sign") << "VAT" << "5%" << QByteArray();
        QTest::newRow("empty rate") << "VAT" << "" << QByteArray();
    }
    void taxRateForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QByteArray, expected);
        // The arguments are name, rate text, the default flag and an id, which is empty here.
        const std::optional<TaxRate> r = taxRateFromForm(name, rate, false, QString());
        QCOMPARE(r.has_value(), !expected.isEmpty());
        if (r)
            QCOMPARE(r->toJsonText(), expected);
    }

    // Unit matching ignores case ("KG" gets the kg colour). "Sq. Mtr" takes the square colour
    // although it also names metres. An unknown unit such as "hour" gets the same colour as no
    // unit.
    void cardAccent_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("Sq. Mtr: square wins over metre") << "Sq. Mtr" << QColor(0x6366F1);
        QTest::newRow("Sqft") << "Sqft" << QColor(0x6366F1);
        QTest::newRow("Rft") << "Rft" << QColor(0x1A7A4A);
        QTest::newRow("Nos") << "Nos" << QColor(0x0084B4);
        QTest::newRow("Kg") << "KG" << QColor(0xB06A00);
        QTest::newRow("hour") << "hour" << QColor(0x3A3AE8);
        QTest::newRow("none") << "" << QColor(0x3A3AE8);
    }
    void cardAccent()
    {
        QFETCH(QString, unit);
        QFETCH(QColor, accent);
        QCOMPARE(serviceAccent(unit), accent);
    }

    // With no components, the tag is the tax rate (default 18) followed by the tax label passed to
    // the card. With components, the tag joins each part with " + " and ignores taxRate. The price
    // uses INR's symbol and grouping with two decimals, and appends " / unit" when a unit is set.
    void cardTexts()
    {
        Service s;
        s.name = QStringLiteral("Paint");
        s.rate = Number(1500);
        ServiceCard card(s, QStringLiteral("INR"), QStringLiteral("VAT"), {});
        QCOMPARE(card.priceText(), QStringLiteral("₹1,500.00"));
        QCOMPARE(card.taxTag(), QStringLiteral("18% VAT"));
        s.unit = QStringLiteral("Sqft");
        s.taxComponents = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(2.5)}};
        ServiceCard withUnit(s, QStringLiteral("INR"), QStringLiteral("GST"), {});
        QCOMPARE(withUnit.priceText(), QStringLiteral("₹1,500.00 / Sqft"));
        QCOMPARE(withUnit.taxTag(), QStringLiteral("CGST 9% + SGST 2.5%"));
        s.description = QStringLiteral("A long description that goes on and on about primer, putty, two coats of "
                                       "emulsion, masking, cleaning up afterwards and much more besides.");
        ServiceCard described(s, QStringLiteral("INR"), QStringLiteral("GST"), {});
        // At width 200 the long description is cut to two lines ending in an ellipsis, and the
        // card grows taller at width 400 than one with no description.
        const QStringList lines = described.descriptionLines(200);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(described.heightForWidth(400) > ServiceCard(Service{}, QStringLiteral("INR"), QStringLiteral("GST"), {}).heightForWidth(400));
    }

    // Zero has its own sentence. Only exactly 1 takes the singular.
    void countLines()
    {
        QCOMPARE(serviceCountLine(0), QStringLiteral("No services yet"));
        QCOMPARE(serviceCountLine(1), QStringLiteral("1 service"));
        QCOMPARE(serviceCountLine(100), QStringLiteral("100 services"));
        QCOMPARE(taxRateCountLine(0), QStringLiteral("No tax rates yet"));
        QCOMPARE(taxRateCountLine(1), QStringLiteral("1 tax rate"));
        QCOMPARE(taxRateCountLine(2), QStringLiteral("2 tax rates"));
    }
};

QTEST_MAIN(TestCatalogueRecords)
#include "tst_catalogue_records.moc"

// The line item form: how typed numbers read, which tax rates start selected, and the form itself
// against a scripted service (chips with the defaults on, the typed percentage without named rates,
// a rate card service filling the line, the required-fields message, Enter and Escape).

#include "builder_fixture.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/tax_rates/presentation/tax_rate_chips.h"
#include "support/await.h"
#include "support/service_harness.h"

using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace buildertest;

namespace {

// Builds active-looking TaxRate values from (id, name, rate, isDefault) tuples; the fifth
// constructor field is set to true for every entry, so the tests control only the four tuple
// fields.
QList<TaxRate> rates(const QList<std::tuple<QString, QString, Number, bool>> &list)
{
    QList<TaxRate> out;
    for (const auto &[id, name, rate, isDefault] : list)
        out.append(TaxRate{id, name, rate, isDefault, true});
    return out;
}

// A stored CGST 9 + SGST 9 split whose parts add up to 18; the seeding, startingFields and editing
// tests reuse it as the tax an existing line was saved with.
const QList<TaxComponent> halves = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};

// The chips of `list` with exactly `keys` switched on by the user.
TaxChoices chosen(const QList<TaxRate> &list, const QStringList &keys)
{
    // Starts from a stored tax of 0 with no components, then toggles each key. The lineTax row "no
    // chip" passes no keys and expects rate 0, which shows that nothing is on before the toggles.
    TaxChoices choices = TaxChoices::forStored(list, {Number(0), {}});
    for (const QString &key : keys)
        choices.toggle(key);
    return choices;
}

// The builder with a scripted catalogue, and the form opened on it.
struct FormFixture {
    // The harness signs in and answers the window's requests from scripted replies; the routes are
    // registered on its server.
    ServiceHarness h;
    // The window is built only after every route is registered, so each catalogue request it makes
    // finds a reply.
    std::unique_ptr<BuilderWindow> w;
    // The builder screen the window returns for "/quotations/new"; it is the parent the line item
    // sheet opens over.
    BuilderScreen *builder = nullptr;

    // Clients always come back empty. Services and tax rates come from the arguments, each wrapped
    // in page(). An omitted services array gives an empty rate card, which hides the service
    // picker in chipsStartWithTheDefaults.
    explicit FormFixture(const QJsonArray &taxRates, const QJsonArray &services = {})
    {
        h.signIn();
        h.server.on("GET", "/clients", Reply::json(200, page({})));
        h.server.on("GET", "/services", Reply::json(200, page(services)));
        h.server.on("GET", "/tax-rates", Reply::json(200, page(taxRates)));
        w = std::make_unique<BuilderWindow>(h.container);
        builder = w->open(QStringLiteral("/quotations/new"));
    }
    // The task resolves with the submitted line, or with nullopt when the sheet is dismissed, as
    // the Escape tests show. Passing an existing line opens the form in edit mode with that line's
    // fields and tax.
    QCoro::Task<std::optional<LineItem>> open(std::optional<LineItem> existing = std::nullopt)
    {
        return showLineItemSheet(builder, w->router.get(), std::move(existing));
    }
    // Can be null until the sheet has appeared, which is why every test polls it with QTRY_VERIFY
    // before touching it.
    LineItemForm *form() const { return w->lineForm(); }
};

// Collects the rate ids of the chips that are switched on, in the order the chip row shows them.
// Tests compare this against expected key lists, so that order matters.
QStringList onChips(TaxRateChips *chips)
{
    QStringList out;
    for (TaxRateChip *c : chips->chips())
        if (c->isOn())
            out << c->rateId();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<Number>)

class TestLineItemForm : public QObject {
    Q_OBJECT

private slots:
    // Quantity and price read as integers or reals exactly as typed; anything else keeps the form open.
    void numberReading_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<Number>("q");
        QTest::addColumn<Number>("p");
        QTest::newRow("integers") << "Tiling" << "2" << "1500" << true << Number(2) << Number(1500);
        QTest::newRow("decimals") << "Tiling" << "2.5" << "99.95" << true << Number(2.5) << Number(99.95);
        // "2.0" must compare equal to Number(2.0). The row's name says the reading keeps it a real
        // and does not turn it into the integer 2.
        QTest::newRow("a whole real stays real") << "Tiling" << "2.0" << "10" << true << Number(2.0) << Number(10);
        QTest::newRow("blanks around") << "  Tiling  " << " 3 " << " 40 " << true << Number(3) << Number(40);
        // The reader accepts zero and negative values. Only a string that fails to read refuses
        // the line.
        QTest::newRow("zero and negative taken as typed") << "Discount" << "0" << "-250" << true << Number(0) << Number(-250);
        // The three rows from here on are refused because of a comma, a grouping separator or a
        // currency sign. The number reader takes only a plain dot-decimal form with optional
        // surrounding blanks.
        QTest::newRow("comma as decimal mark") << "Tiling" << "1,5" << "100" << false << Number() << Number();
        QTest::newRow("grouped price") << "Tiling" << "1" << "1,500" << false << Number() << Number();
        QTest::newRow("empty quantity") << "Tiling" << "" << "100" << false << Number() << Number();
        QTest::newRow("letters") << "Tiling" << "two" << "100" << false << Number() << Number();
        QTest::newRow("currency sign") << "Tiling" << "1" << "₹100" << false << Number() << Number();
        // Valid numbers do not save the line when the description is only blanks; trimming leaves
        // it empty.
        QTest::newRow("blank description") << "   " << "1" << "100" << false << Number() << Number();
    }
    void numberReading()
    {
        QFETCH(QString, description);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(bool, reads);
        QFETCH(Number, q);
        QFETCH(Number, p);
        // from(nullopt) gives the fresh defaults checked in startingFields (quantity "1", empty
        // price, tax "0"). Each field under test is then overwritten.
        LineItemFields f = LineItemFields::from(std::nullopt);
        f.description = description;
        f.quantity = quantity;
        f.unitPrice = price;
        // Uses empty tax choices and no id, so only the typed fields decide whether the line
        // reads.
        const std::optional<LineItem> line = lineFromFields(f, {}, std::nullopt);
        QCOMPARE(line.has_value(), reads);
        if (!reads)
            return;
        // The description is stored trimmed, so "  Tiling  " comes back as "Tiling".
        QCOMPARE(line->description, description.trimmed());
        QCOMPARE(line->quantity, q);
        QCOMPARE(line->unitPrice, p);
        // Nothing here supplies a unit, total or id, so the built line leaves all three unset.
        QVERIFY(!line->unit && !line->lineTotal && !line->id);
    }

    // Without named rates the typed percentage is the tax; with them, the chips are.
    void lineTax_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("namedRates");
        QTest::addColumn<Number>("rate");
        QTest::addColumn<QStringList>("componentNames");
        QTest::newRow("typed 12.5") << "12.5" << QStringList{} << false << Number(12.5) << QStringList{};
        QTest::newRow("typed letters give 0") << "abc" << QStringList{} << false << Number(0) << QStringList{};
        QTest::newRow("typed nothing gives 0") << "" << QStringList{} << false << Number(0) << QStringList{};
        // The keys are given as r2, r1, yet the components come out CGST then SGST, following the
        // rate list. Their rates add up as 9 + 9 = 18, and the typed 5 is ignored.
        QTest::newRow("two chips, in the rates' order") << "5" << QStringList{"r2", "r1"} << true << Number(18)
                                                        << QStringList{"CGST", "SGST"};
        // Once named rates exist, the typed field plays no part. Selecting nothing means zero tax,
        // not the typed 5.
        QTest::newRow("no chip: no tax, the typed one ignored") << "5" << QStringList{} << true << Number(0) << QStringList{};
        // 2.5 + 2.5 must equal Number(5.0), a real, not the integer 5.
        QTest::newRow("2.5 and 2.5 give a real") << "" << QStringList{"r4", "r5"} << true << Number(5.0)
                                                 << QStringList{"CGST", "SGST"};
    }
    void lineTax()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        QFETCH(bool, namedRates);
        QFETCH(Number, rate);
        QFETCH(QStringList, componentNames);
        // r4 and r5 reuse the names CGST and SGST at 2.5, so chips are keyed by id and not by
        // name. An empty list means no named rates, and the typed percentage is read instead.
        const QList<TaxRate> list = namedRates ? rates({{"r1", "CGST", Number(9), true}, {"r2", "SGST", Number(9), false},
                                                        {"r3", "IGST", Number(18), false}, {"r4", "CGST", Number(2.5), false},
                                                        {"r5", "SGST", Number(2.5), false}})
                                               : QList<TaxRate>{};
        LineItemFields f = LineItemFields::from(std::nullopt);
        f.description = QStringLiteral("Line");
        f.unitPrice = QStringLiteral("100");
        f.manualTaxRate = typed;
        // With an empty list, chosen() has no chips to toggle. lineFromFields then falls back to
        // manualTaxRate, where "abc" and "" both give 0.
        const std::optional<LineItem> line = lineFromFields(f, chosen(list, selected), std::nullopt);
        QVERIFY(line);
        QCOMPARE(line->taxRate, rate);
        QStringList names;
        for (const TaxComponent &c : line->taxComponents)
            names << c.name;
        QCOMPARE(names, componentNames);
    }

    // The chips a line opens with show exactly its stored tax, and submitting it untouched gives that
    // tax back: a part that no current rate matches keeps a chip of its own.
    void seeding_data()
    {
        QTest::addColumn<int>("sgstRate");
        QTest::addColumn<QString>("lineKind");
        QTest::addColumn<QStringList>("seeded");
        QTest::addColumn<QStringList>("labels"); // the chips beyond the three rates
        QTest::addColumn<Number>("rate");        // submitted untouched
        // A new line switches on only the default rates. cgst is the only default here, so the
        // total is 9.
        QTest::newRow("new line: the defaults") << 9 << "new" << QStringList{"cgst"} << QStringList{} << Number(9);
        // Stored parts that match current rates by name and percentage switch on those rates'
        // chips, giving 9 + 9 = 18.
        QTest::newRow("existing CGST 9 + SGST 9: both") << 9 << "split" << QStringList{"cgst", "sgst"} << QStringList{} << Number(18);
        // With SGST now at 6, the stored SGST 9 matches no rate. It gets an extra chip keyed
        // "stored:1" with the quoted label, and resubmitting still gives 9 + 9 = 18.
        QTest::newRow("SGST changed to 6 since: CGST and the stored SGST 9")
            << 6 << "split" << QStringList{"cgst", "stored:1"} << QStringList{"SGST (9%) · no longer in your rates"} << Number(18);
        // A line stored with 18 and no components gets a single "entered" chip, and the default
        // cgst stays off.
        QTest::newRow("typed 18 beside named rates: kept as entered")
            << 9 << "plain" << QStringList{"entered"} << QStringList{"18% as entered"} << Number(18);
        // A service line selects no chip. Its rate of 18 comes from the stored CGST/SGST halves.
        QTest::newRow("a line from a service: none, the service's tax") << 9 << "service" << QStringList{} << QStringList{} << Number(18);
    }
    void seeding()
    {
        QFETCH(int, sgstRate);
        QFETCH(QString, lineKind);
        QFETCH(QStringList, seeded);
        QFETCH(QStringList, labels);
        QFETCH(Number, rate);
        const QList<TaxRate> list = rates({{"cgst", "CGST", Number(9), true}, {"sgst", "SGST", Number(sgstRate), false},
                                           {"igst", "IGST", Number(18), false}});
        std::optional<LineItem> existing;
        if (lineKind != QLatin1String("new")) {
            // Plain lines carry only the 18 rate. The split and service lines carry halves as
            // their components.
            existing = lineOf("Line", Number(1), Number(100), Number(18), lineKind == QLatin1String("plain") ? QList<TaxComponent>{} : halves);
            if (lineKind == QLatin1String("service"))
                existing->serviceId = QStringLiteral("s1");
        }
        const LineItemFields fields = LineItemFields::from(existing);
        // Seeds the chips from the rate list, the existing line and the fields derived from that
        // line. This is the same order the form uses when it opens.
        const TaxChoices got = lineTaxChoices(list, existing, fields);
        QCOMPARE(got.selected(), QSet<QString>(seeded.begin(), seeded.end()));
        QStringList extra;
        // The first three chips are the three rates. Only chips added after them (stored or
        // entered tax) are compared by label.
        for (const TaxChoices::Chip &c : got.chips().mid(3))
            extra << c.label;
        QCOMPARE(extra, labels);
        LineItemFields filled = fields;
        filled.description = QStringLiteral("Line");
        filled.unitPrice = QStringLiteral("100");
        // Resubmits the seeded choices untouched and keeps the existing id. This checks that
        // seeding and building round-trip the stored tax.
        const std::optional<LineItem> line = lineFromFields(filled, got, existing ? existing->id : std::nullopt);
        QVERIFY(line);
        QCOMPARE(line->taxRate, rate);
        // For existing lines the components must come back exactly as stored, including the "no
        // longer in your rates" SGST 9 part.
        if (existing)
            QCOMPARE(line->taxComponents, existing->taxComponents);
    }

    // What an existing line puts in the fields: numbers as they print, the typed tax only without
    // components, a service's components only for a line from a service.
    void startingFields()
    {
        // Number(2.0) prints as "2.0" and 99.5 as "99.5". The typed tax field shows 12.5 because
        // the line has no components.
        LineItem plain = lineOf("Tiling", Number(2.0), Number(99.5), Number(12.5));
        LineItemFields f = LineItemFields::from(plain);
        QCOMPARE(f.quantity, QStringLiteral("2.0"));
        QCOMPARE(f.unitPrice, QStringLiteral("99.5"));
        QCOMPARE(f.manualTaxRate, QStringLiteral("12.5"));
        QVERIFY(!f.serviceId && f.serviceComponents.isEmpty());
        LineItem split = lineOf("Tiling", Number(2), Number(100), Number(18), halves);
        // A line with components leaves the typed field at "0". Its tax lives in the components,
        // not in the typed percentage.
        QCOMPARE(LineItemFields::from(split).manualTaxRate, QStringLiteral("0"));
        // Without a serviceId, the components are not copied into serviceComponents.
        QVERIFY(LineItemFields::from(split).serviceComponents.isEmpty());
        split.serviceId = QStringLiteral("s1");
        // Setting serviceId alone makes the same components show up as the service's tax.
        QCOMPARE(LineItemFields::from(split).serviceComponents, halves);
        const LineItemFields fresh = LineItemFields::from(std::nullopt);
        QCOMPARE(fresh.quantity, QStringLiteral("1"));
        QCOMPARE(fresh.unitPrice, QString());
        QCOMPARE(fresh.manualTaxRate, QStringLiteral("0"));
    }

    // Two rates, one default: the default is on, the total reads its rate, and the line gets one
    // component; switching every chip off gives no tax at all.
    void chipsStartWithTheDefaults()
    {
        // r1 (IGST 18) is the only default, so only its chip starts on. r2 (VAT 5) starts off.
        FormFixture f({rateJson("r1", "IGST", 18, true), rateJson("r2", "VAT", 5)});
        auto task = f.open();
        // The form and its chips appear asynchronously after open(), so the test polls until both
        // exist.
        QTRY_VERIFY(f.form() && f.form()->chips());
        LineItemForm *form = f.form();
        QCOMPARE(form->title(), QStringLiteral("Add line item"));
        QCOMPARE(onChips(form->chips()), QStringList{"r1"});
        QCOMPARE(form->chips()->totalText(), QStringLiteral("Total: 18%"));
        QVERIFY(!form->manualTaxField()->isVisible());
        QVERIFY(!form->servicePicker()->isVisible()); // an empty rate card offers no picker

        // The quantity is never typed and keeps its default "1", which is why the line comes back
        // with quantity 1.
        QTest::keyClicks(form->descriptionField()->lineEdit(), QStringLiteral("False ceiling"));
        QTest::keyClicks(form->unitPriceField()->lineEdit(), QStringLiteral("850.5"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->description, QStringLiteral("False ceiling"));
        QCOMPARE(line->quantity, Number(1));
        QCOMPARE(line->unitPrice, Number(850.5));
        QCOMPARE(line->taxRate, Number(18));
        // The IGST chip becomes exactly one component carrying its name and rate.
        QCOMPARE(line->taxComponents, (QList<TaxComponent>{{QStringLiteral("IGST"), Number(18)}}));

        auto again = f.open();
        QTRY_VERIFY(f.form() && f.form()->chips());
        // The first chip is r1, the only one on. Clicking it switches it off and the total drops
        // from 18% to 0%.
        QTest::mouseClick(f.form()->chips()->chips().first(), Qt::LeftButton);
        QCOMPARE(f.form()->chips()->totalText(), QStringLiteral("Total: 0%"));
        f.form()->descriptionField()->setText(QStringLiteral("Labour"));
        f.form()->unitPriceField()->setText(QStringLiteral("100"));
        // Calls submit() directly, which builds and returns the line the same way the button click
        // above did.
        f.form()->submit();
        const std::optional<LineItem> untaxed = testsupport::await(std::move(again));
        QVERIFY(untaxed);
        QCOMPARE(untaxed->taxRate, Number(0));
        QVERIFY(untaxed->taxComponents.isEmpty());
    }

    // Editing a CGST/SGST line while SGST has changed to 6 on the rate list: CGST is on and the stored
    // SGST 9 shows as a chip of its own; submitting untouched keeps both, switching it off drops it.
    void editingKeepsTheStoredTax()
    {
        // s is now at 6 while the stored line still holds SGST 9, so the stored part cannot match
        // the s rate.
        FormFixture f({rateJson("c", "CGST", 9, true), rateJson("s", "SGST", 6), rateJson("i", "IGST", 18)});
        LineItem existing = lineOf("Painting", Number(2), Number(1500), Number(18), halves);
        existing.id = QStringLiteral("l7");
        auto task = f.open(existing);
        QTRY_VERIFY(f.form() && f.form()->chips());
        QCOMPARE(f.form()->title(), QStringLiteral("Edit line item"));
        // The submit button keeps the same text in edit mode; only the title changes.
        QCOMPARE(f.form()->submitButton()->text(), QStringLiteral("Add to document"));
        // Number(2) prints as "2", not "2.0".
        QCOMPARE(f.form()->quantityField()->text(), QStringLiteral("2"));
        // CGST 9 still matches rate c. The stored SGST 9 switches on its own extra chip and leaves
        // s (SGST 6) off.
        QCOMPARE(onChips(f.form()->chips()), (QStringList{"c", "stored:1"}));
        QCOMPARE(f.form()->chips()->chips().last()->text(), QStringLiteral("SGST (9%) · no longer in your rates"));
        // The on chips sum to 9 + 9 = 18.
        QCOMPARE(f.form()->chips()->totalText(), QStringLiteral("Total: 18%"));
        f.form()->submit();
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        // An edited line keeps its id, so the caller can replace the original line rather than add
        // a new one.
        QCOMPARE(line->id, std::optional<QString>("l7"));
        QCOMPARE(line->taxComponents, halves);
        QCOMPARE(line->taxRate, Number(18));

        auto again = f.open(existing);
        QTRY_VERIFY(f.form() && f.form()->chips());
        // The last chip is the stored SGST 9. Switching it off leaves only CGST, giving 9%.
        QTest::mouseClick(f.form()->chips()->chips().last(), Qt::LeftButton);
        QCOMPARE(f.form()->chips()->totalText(), QStringLiteral("Total: 9%"));
        f.form()->submit();
        const std::optional<LineItem> switchedOff = testsupport::await(std::move(again));
        QVERIFY(switchedOff);
        QCOMPARE(switchedOff->taxComponents, (QList<TaxComponent>{{QStringLiteral("CGST"), Number(9)}}));
        QCOMPARE(switchedOff->taxRate, Number(9));
    }

    // A typed 18% line on a business with named rates opens with "18% as entered" on and goes back
    // as 18% untouched; a deactivated rate is not offered.
    void typedTaxBesideNamedRates()
    {
        QJsonObject inactive = rateJson("v", "VAT", 5);
        // Marks VAT inactive, so the chip row must leave it out even though the server sent it.
        inactive.insert("is_active", false);
        FormFixture f({rateJson("c", "CGST", 9, true), inactive});
        const LineItem existing = lineOf("Fitting", Number(1), Number(500), Number(18));
        auto task = f.open(existing);
        QTRY_VERIFY(f.form() && f.form()->chips());
        QStringList texts;
        for (TaxRateChip *chip : f.form()->chips()->chips())
            texts << chip->text();
        // Only the active CGST appears, followed by the chip for the line's typed 18%.
        QCOMPARE(texts, (QStringList{"CGST (9%)", "18% as entered"}));
        // The stored tax overrides the defaults for an existing line, so the default CGST stays
        // off.
        QCOMPARE(onChips(f.form()->chips()), QStringList{"entered"});
        // With named rates present, the typed field stays hidden even though the line's tax was
        // typed.
        QVERIFY(!f.form()->manualTaxField()->isVisible());
        f.form()->submit();
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->taxRate, Number(18));
        QVERIFY(line->taxComponents.isEmpty());
    }

    // No named rates: the typed percentage, labelled with the business's tax label, and the way to
    // set up named rates, which opens the tax rates page and comes back to the form as it was.
    void typedPercentageWithoutNamedRates()
    {
        // An empty rate list removes the chips and shows the typed percentage field.
        FormFixture f({});
        auto task = f.open();
        // Waits on selection() because this form never creates chips.
        QTRY_VERIFY(f.form() && f.form()->selection());
        LineItemForm *form = f.form();
        QVERIFY(!form->chips());
        QVERIFY(form->manualTaxField()->isVisible());
        QCOMPARE(form->manualTaxField()->label(), QStringLiteral("GST rate (%)"));
        form->descriptionField()->setText(QStringLiteral("Custom carpentry"));
        form->unitPriceField()->setText(QStringLiteral("2400"));
        form->manualTaxField()->setText(QStringLiteral("12.5"));

        // The link is found by its object name. Clicking it navigates away without resolving the
        // task.
        auto *link = form->findChild<QAbstractButton *>(QStringLiteral("setUpTaxRatesLink"));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QTRY_COMPARE(f.w->router->location(), QStringLiteral("/tax-rates"));
        // The sheet hides while the tax rates page is on top.
        QVERIFY(!ModalSheet::of(form)->isVisible());
        // Popping the route brings the same form back, still open and with what was typed.
        f.w->router->pop();
        QTRY_VERIFY(ModalSheet::of(form)->isVisible());
        QCOMPARE(form->descriptionField()->text(), QStringLiteral("Custom carpentry"));

        QTest::keyClick(form->manualTaxField()->lineEdit(), Qt::Key_Return); // Enter adds the line
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->taxRate, Number(12.5));
        QVERIFY(line->taxComponents.isEmpty());
    }

    // A registered business's line carries one GST rate, typed, that the place of supply splits later:
    // no named chips (CGST alone on an inter-state line would be wrong), the default rates' total to
    // start with, and an edited line showing its whole rate.
    void registeredBusinessTypesOneGstRate()
    {
        // c and s are both defaults, so the typed GST field starts at their total, 9 + 9 = 18.
        FormFixture f({rateJson("c", "CGST", 9, true), rateJson("s", "SGST", 9, true), rateJson("i", "IGST", 18)});
        const Business business = registeredBusiness();
        // After the session check at start, which would otherwise replace the business.
        QTRY_VERIFY(f.h.container.read(authControllerProvider).status != AuthStatus::checking);
        // Swaps in a registered business. The form opened next reads it and shows the single GST
        // field instead of chips.
        f.h.container.notifier(authControllerProvider)->updateBusiness(business);

        auto task = f.open();
        QTRY_VERIFY(f.form() && f.form()->selection());
        LineItemForm *form = f.form();
        QVERIFY(!form->chips());
        QVERIFY(form->manualTaxField()->isVisible());
        QCOMPARE(form->manualTaxField()->label(), QStringLiteral("GST rate (%)"));
        QCOMPARE(form->manualTaxField()->text(), QStringLiteral("18"));
        // The split note is shown and the setup link hidden for a registered business. Both are
        // looked up by object name.
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("gstSplitNote"))->isVisible());
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("setUpTaxRatesLink"))->isVisible());
        form->descriptionField()->setText(QStringLiteral("Cotton curtains"));
        form->unitPriceField()->setText(QStringLiteral("1200"));
        form->manualTaxField()->setText(QStringLiteral("12"));
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->taxRate, Number(12));
        QVERIFY(line->taxComponents.isEmpty());

        // A stored IGST 18 line opens with no chips and its whole 18 in the typed field.
        // Resubmitting returns 18.
        const LineItem stored = lineOf("Wall painting", Number(2), Number(1500), Number(18),
                                       {{QStringLiteral("IGST"), Number(18)}});
        auto again = f.open(stored);
        QTRY_VERIFY(f.form() && f.form()->selection());
        QVERIFY(!f.form()->chips());
        QCOMPARE(f.form()->manualTaxField()->text(), QStringLiteral("18"));
        f.form()->submit();
        const std::optional<LineItem> edited = testsupport::await(std::move(again));
        QVERIFY(edited);
        QCOMPARE(edited->taxRate, Number(18));
    }

    // A service from the rate card fills the description and price and brings its own tax: its
    // components, or the single percentage of one that has none.
    void serviceFillsTheLine_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("taxText");
        QTest::addColumn<Number>("rate");
        QTest::addColumn<int>("components");
        QTest::newRow("with components") << 0 << "Tax: CGST 9% + SGST 9%" << Number(18) << 2;
        QTest::newRow("without components: its percentage") << 1 << "Tax: 18%" << Number(18) << 0;
    }
    void serviceFillsTheLine()
    {
        QFETCH(int, row);
        QFETCH(QString, taxText);
        QFETCH(Number, rate);
        QFETCH(int, components);
        // s1 carries CGST 9 + SGST 9 components and s2 carries none. The one default rate, r1,
        // sets the chips that the service tax later hides.
        FormFixture f({rateJson("r1", "IGST", 18, true)},
                      {serviceJson("s1", "Wall painting", 1500, buildertest::components({{"CGST", 9}, {"SGST", 9}})),
                       serviceJson("s2", "Site visit", 500)});
        auto task = f.open();
        // The picker is shown only because the rate card has services.
        QTRY_VERIFY(f.form() && f.form()->servicePicker()->isVisible());
        LineItemForm *form = f.form();
        // The quantity is typed before picking, to check that picking a service does not overwrite
        // it.
        form->quantityField()->setText(QStringLiteral("3"));
        QTest::mouseClick(form->servicePicker(), Qt::LeftButton);
        QTRY_VERIFY(f.w->picker());
        QCOMPARE(f.w->picker()->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Pick from Rate Card"));
        // Picker rows are found by object name. There is one row per service, in the order the
        // server listed them.
        const auto rows = f.w->picker()->findChildren<QAbstractButton *>(QStringLiteral("pickerRow"));
        QCOMPARE(rows.size(), 2);
        QTest::mouseClick(rows.at(row), Qt::LeftButton);
        // The fields take the service asynchronously, so the test polls until a serviceId is set.
        QTRY_VERIFY(form->fields().serviceId);
        QCOMPARE(form->serviceTaxBox()->text(), taxText);
        QVERIFY(form->serviceTaxBox()->isVisible());
        // The service's tax replaces the chips: the tax box shows and the chip row hides.
        QVERIFY(!form->chips()->isVisible());
        QCOMPARE(form->quantityField()->text(), QStringLiteral("3")); // left as typed
        form->submit();
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->serviceId, std::optional<QString>(row == 0 ? "s1" : "s2"));
        QCOMPARE(line->description, row == 0 ? QStringLiteral("Wall painting") : QStringLiteral("Site visit"));
        QCOMPARE(line->unitPrice, Number(row == 0 ? 1500 : 500));
        QCOMPARE(line->quantity, Number(3));
        QCOMPARE(line->taxRate, rate);
        // s1 brings its two components. s2 brings none, only its single percentage.
        QCOMPARE(line->taxComponents.size(), components);
    }

    // A line that came from a service keeps its service and components when only its quantity changes.
    void editingAServiceLineKeepsItsTax()
    {
        FormFixture f({rateJson("r1", "IGST", 18, true)});
        LineItem existing = lineOf("Wall painting", Number(2), Number(1500), Number(18), halves);
        existing.serviceId = QStringLiteral("s1");
        auto task = f.open(existing);
        // Waits on selection() rather than chips, because a service line shows the service tax
        // box.
        QTRY_VERIFY(f.form() && f.form()->selection());
        QCOMPARE(f.form()->serviceTaxBox()->text(), QStringLiteral("Tax: CGST 9% + SGST 9%"));
        // Only the quantity changes. serviceId and components must survive unchanged from the
        // stored line.
        retype(f.form()->quantityField(), QStringLiteral("4"));
        f.form()->submit();
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(line);
        QCOMPARE(line->serviceId, existing.serviceId);
        QCOMPARE(line->taxComponents, halves);
        QCOMPARE(line->quantity, Number(4));
    }

    // A quantity that does not read keeps the sheet open with the message; Escape then closes it
    // with no line.
    void backspaceEditsAndKeepsTheSheetOpen()
    {
        FormFixture f({});
        auto task = f.open();
        QTRY_VERIFY(f.form());
        LineItemForm *form = f.form();
        form->descriptionField()->lineEdit()->setFocus();
        // Types an extra "x" and removes it with Backspace, to check that Backspace edits the
        // field and does not close the sheet.
        QTest::keyClicks(form->descriptionField()->lineEdit(), QStringLiteral("Tilingx"));
        QTest::keyClick(form->descriptionField()->lineEdit(), Qt::Key_Backspace);
        // Gives the event loop time to act, so the two checks below would catch a sheet that had
        // closed.
        QTest::qWait(50);
        QVERIFY(f.w->lineForm());
        QVERIFY(ModalSheet::of(form)->isVisible());
        QCOMPARE(form->descriptionField()->text(), QStringLiteral("Tiling"));
        // Escape dismisses the sheet, and the task resolves with no line.
        QTest::keyClick(form->descriptionField()->lineEdit(), Qt::Key_Escape);
        QVERIFY(!testsupport::await(std::move(task)));
    }

    // "1,5" does not read as a quantity (see the comma row in numberReading). Enter is refused
    // with a snack message, and Escape then dismisses the sheet with no line.
    void refusedThenDismissed()
    {
        FormFixture f({});
        auto task = f.open();
        QTRY_VERIFY(f.form());
        LineItemForm *form = f.form();
        form->descriptionField()->setText(QStringLiteral("Tiling"));
        form->unitPriceField()->setText(QStringLiteral("100"));
        retype(form->quantityField(), QStringLiteral("1,5"));
        QTest::keyClick(form->quantityField()->lineEdit(), Qt::Key_Return);
        // The same required-fields message appears even though only the quantity fails to read.
        QCOMPARE(f.w->snack(), QStringLiteral("Description, quantity and price are required"));
        QTest::qWait(50);
        QVERIFY(f.w->lineForm());
        QVERIFY(ModalSheet::of(form)->isVisible());
        QTest::keyClick(form->quantityField()->lineEdit(), Qt::Key_Escape);
        const std::optional<LineItem> line = testsupport::await(std::move(task));
        QVERIFY(!line);
        // The window drops its form reference some time after the task resolves, so this is
        // polled.
        QTRY_VERIFY(!f.w->lineForm());
    }
};

// QTEST_MAIN provides main() and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLineItemForm)
#include "tst_line_item_form.moc"

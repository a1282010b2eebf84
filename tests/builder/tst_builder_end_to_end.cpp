// The builder against the real dorvelta-server, driven through its widgets: a quotation made of three
// rate card lines and one typed line is created, shown on its detail screen, edited (a quantity
// changed, a line removed) and saved again; each time the stored totals equal the ones the builder
// showed. An edit of a quotation that was sent meanwhile is refused with the service's own message
// and loses nothing.

#include "builder_fixture.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/async_view.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"
#include "features/settings/data/business_repository.h"
#include "support/await.h"
#include "support/live_server.h"

#include <QJsonDocument>

using namespace buildertest;

namespace {

using Rows = QList<QPair<QString, QString>>;

// Returns the "id" member of the reply's JSON object, or an empty string when it has none; the
// checks at 127 and 261 rely on that empty result to detect a failed create.
QString idOf(const testsupport::LiveServer::Reply &reply) { return reply.object().value("id").toString(); }

// One line through the form: a rate card service picked by its name, or typed texts.
void addServiceLine(BuilderWindow &w, BuilderScreen *b, const QString &service, const QString &quantity)
{
    // The card count is taken before anything is clicked, so the final check waits for exactly one
    // new card rather than for any card at all.
    const qsizetype before = b->lineCards().size();
    QTest::mouseClick(b->addItemButton(), Qt::LeftButton);
    // The line form opens asynchronously, so the test polls until the form exists and its service
    // picker is visible before clicking it.
    QTRY_VERIFY(w.lineForm() && w.lineForm()->servicePicker()->isVisible());
    QTest::mouseClick(w.lineForm()->servicePicker(), Qt::LeftButton);
    QTRY_VERIFY(w.picker());
    QAbstractButton *row = nullptr;
    // Every picker row is scanned and the last one whose text equals the service name wins; when
    // no row matches, the check below fails and prints the name.
    for (QAbstractButton *r : w.picker()->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")))
        if (r->text() == service)
            row = r;
    QVERIFY2(row, qPrintable(service));
    QTest::mouseClick(row, Qt::LeftButton);
    // Waits until the pick has set the form's serviceId, so the quantity is typed into a form that
    // is already bound to the chosen service.
    QTRY_VERIFY(w.lineForm()->fields().serviceId);
    retype(w.lineForm()->quantityField(), quantity);
    QTest::mouseClick(w.lineForm()->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(b->lineCards().size(), before + 1);
}

// A typed line has no service: the description, quantity and price are entered by hand, and Return
// in the price field submits the form instead of the submit button.
void addTypedLine(BuilderWindow &w, BuilderScreen *b, const QString &description, const QString &quantity, const QString &price)
{
    const qsizetype before = b->lineCards().size();
    QTest::mouseClick(b->addItemButton(), Qt::LeftButton);
    QTRY_VERIFY(w.lineForm() && w.lineForm()->chips());
    QTest::keyClicks(w.lineForm()->descriptionField()->lineEdit(), description);
    retype(w.lineForm()->quantityField(), quantity);
    QTest::keyClicks(w.lineForm()->unitPriceField()->lineEdit(), price);
    QTest::keyClick(w.lineForm()->unitPriceField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(b->lineCards().size(), before + 1);
}

// Returns the value of the first row with the label, or an empty string when no row has it.
QString rowValue(const Rows &rows, const QString &label)
{
    for (const auto &[l, v] : rows)
        if (l == label)
            return v;
    return QString();
}

// The stored record's figures in the builder's words.
Rows storedTotals(const Quotation &q)
{
    // The tax rows are recomputed from the stored items, while Subtotal and Total come from the
    // stored record's own fields. The rows are ordered Subtotal, taxes, Total, as the builder lays
    // them out, so whole lists can be compared.
    const DraftTotals taxRows = draftTotals(q.items, false, QStringLiteral("GST"));
    // Both sides are compared as formatted currency strings, so they must agree to the formatter's
    // precision.
    Rows rows{{"Subtotal", CurrencyFormatter::format(q.subtotal.toDouble())}};
    for (const auto &[name, amount] : taxRows.taxRows)
        rows.append({name, CurrencyFormatter::format(amount)});
    rows.append({"Total", CurrencyFormatter::format(q.total.toDouble())});
    return rows;
}

// Looks for the child named "row:" plus the label, then its "rowValue" label; the result is empty
// if either is absent.
QString detailValue(QWidget *detail, const QString &row)
{
    auto *r = detail->findChild<QWidget *>(QStringLiteral("row:") + row);
    auto *v = r ? r->findChild<QLabel *>(QStringLiteral("rowValue")) : nullptr;
    return v ? v->text() : QString();
}

struct Catalogue {
    QString clientId;
};

// Posts the seed data with the signed-in token. Only the client's id is kept, because services are
// later picked by name and tax rates are applied by the builder.
Catalogue seedCatalogue(testsupport::LiveServer &server, const QString &token)
{
    auto post = [&](const QString &path, const QJsonObject &body) {
        return server.call("POST", path, QJsonDocument(body), token);
    };
    Catalogue c;
    c.clientId = idOf(post("/clients", QJsonObject{{"name", "Kapoor Residence"}, {"email", "meera@kapoor.in"}}));
    // The 18% is split CGST 9 plus SGST 9 here, while Wood polish carries a single IGST 18 and
    // Site visit has no tax.
    post("/services", QJsonObject{{"name", "Wall painting"}, {"rate", 18.5}, {"unit", "sq ft"}, {"tax_rate", 18},
                                  {"tax_components", components({{"CGST", 9}, {"SGST", 9}})}});
    post("/services", QJsonObject{{"name", "Wood polish"}, {"rate", 240}, {"unit", "sq ft"}, {"tax_rate", 18},
                                  {"tax_components", components({{"IGST", 18}})}});
    post("/services", QJsonObject{{"name", "Site visit"}, {"rate", 500}, {"unit", "visit"}, {"tax_rate", 0}});
    // CGST and SGST are the defaults; createThenEdit expects a typed line to pick up exactly these
    // two, at 9 each.
    post("/tax-rates", QJsonObject{{"name", "CGST"}, {"rate", 9}, {"is_default", true}});
    post("/tax-rates", QJsonObject{{"name", "SGST"}, {"rate", 9}, {"is_default", true}});
    post("/tax-rates", QJsonObject{{"name", "IGST"}, {"rate", 18}});
    return c;
}

} // namespace

// Each slot starts its own live server and signs up a fresh account, so no test sees another's
// data.
class TestBuilderEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // A business registered in Maharashtra bills a client whose GSTIN is from Karnataka: the builder
    // shows IGST before saving, and the service stores the same split, the HSN and the place of supply.
    void taxInvoiceAcrossStates()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        seedCatalogue(server, app.accessToken());
        const auto made = server.call("POST", "/clients",
                    QJsonDocument(QJsonObject{{"name", "Rao Traders"}, {"gstin", "29AAACR5055K1Z3"}, {"address", "12 MG Road"},
                                              {"city", "Bengaluru"}}),
                    app.accessToken());
        QVERIFY2(!idOf(made).isEmpty(), made.body.toJson().constData());
        // The service is stored with a CGST/SGST split, yet the invoice below must show and store
        // IGST 18. Worked: 20000 × 18% = 3600, total 23600.
        server.call("POST", "/services",
                    QJsonDocument(QJsonObject{{"name", "Interior design"}, {"rate", 20000}, {"hsn_sac", "998391"}, {"tax_rate", 18},
                                              {"tax_components", components({{"CGST", 9}, {"SGST", 9}})}}),
                    app.accessToken());
        // Dereferences the business held by the auth controller, so signUp must already have
        // produced one.
        const Business current = *app.container.read(authControllerProvider).business;
        // The GSTIN is saved through the repository and the service answers with state code 27.
        // The result is then pushed into the auth controller, and the builder is only opened
        // afterwards.
        const Business registered = testsupport::await(app.container.read(businessRepositoryProvider)
                                                           ->update(current.copyWith({.gstin = QStringLiteral("27AABCU9603R1ZN"),
                                                                                      .gstRegistration = QStringLiteral("regular")})));
        QCOMPARE(registered.stateCode, std::optional<QString>("27"));
        app.container.notifier(authControllerProvider)->updateBusiness(registered);

        BuilderWindow w(app.container, QSize(560, 1000));
        BuilderScreen *b = w.open(QStringLiteral("/invoices/new"));
        QVERIFY(b);
        // The placeholder text shows the client field is ready and still empty.
        QTRY_COMPARE(b->clientField()->shownText(), QStringLiteral("Search and select a client"));
        QTest::mouseClick(b->clientField(), Qt::LeftButton);
        QTRY_VERIFY(w.picker());
        QAbstractButton *rao = nullptr;
        for (QAbstractButton *r : w.picker()->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")))
            if (r->text() == QStringLiteral("Rao Traders"))
                rao = r;
        QVERIFY(rao);
        QTest::mouseClick(rao, Qt::LeftButton);
        // Once the client is picked, the supply line names its state and the IGST that applies to
        // it.
        QTRY_COMPARE(b->supplyText(), QStringLiteral("Karnataka (29) · IGST"));
        addServiceLine(w, b, QStringLiteral("Interior design"), QStringLiteral("1"));
        const Rows shown = b->totalsRows();
        QCOMPARE(shown, (Rows{{"Subtotal", "₹20,000.00"}, {"IGST @ 18%", "₹3,600.00"}, {"Total", "₹23,600.00"}}));

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        // Saving navigates on its own; the test polls until the router's current page is an
        // invoice detail screen.
        QTRY_VERIFY(qobject_cast<InvoiceDetailScreen *>(w.router->currentPage()));
        auto *detail = qobject_cast<InvoiceDetailScreen *>(w.router->currentPage());
        // The stored record is fetched through the repository by the detail screen's id,
        // independent of what the UI shows.
        const Invoice stored = testsupport::await(app.container.read(invoicesRepositoryProvider)->get(detail->id()));
        QVERIFY(stored.gst);
        QCOMPARE(stored.gst->placeOfSupplyCode, QStringLiteral("29"));
        QCOMPARE(stored.gst->supplyType, QStringLiteral("inter"));
        QCOMPARE(stored.items.first().hsnSac, std::optional<QString>("998391"));
        QCOMPARE(stored.items.first().taxComponents, (QList<TaxComponent>{{"IGST", Number(18)}}));
        QCOMPARE(stored.total.toDouble(), 23600.0);
        // The detail labels are only filled once the async view reaches its Data face.
        QTRY_COMPARE(detail->view()->face(), AsyncView::Face::Data);
        QCOMPARE(detailValue(detail, "Place of supply"), QStringLiteral("Karnataka (29) · IGST"));
    }

    void createThenEdit()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        seedCatalogue(server, app.accessToken());
        auto repository = app.container.read(quotationsRepositoryProvider);

        BuilderWindow w(app.container, QSize(560, 1000));
        BuilderScreen *b = w.open(QStringLiteral("/quotations/new"));
        QVERIFY(b);
        QTRY_COMPARE(b->clientField()->shownText(), QStringLiteral("Search and select a client"));
        QTest::mouseClick(b->clientField(), Qt::LeftButton);
        QTRY_VERIFY(w.picker());
        // Kapoor Residence is the only client seeded in this test, so the first picker row is that
        // client.
        QTest::mouseClick(w.picker()->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")).first(), Qt::LeftButton);
        QTRY_COMPARE(b->subtitleText(), QStringLiteral("For Kapoor Residence"));

        // The fractional quantities here and the 333.33 price exercise rounding, which must match
        // between the builder's totals and the stored ones.
        addServiceLine(w, b, QStringLiteral("Wall painting"), QStringLiteral("120.5"));
        addServiceLine(w, b, QStringLiteral("Wood polish"), QStringLiteral("14"));
        addServiceLine(w, b, QStringLiteral("Site visit"), QStringLiteral("1"));
        addTypedLine(w, b, QStringLiteral("Scaffolding hire"), QStringLiteral("2.5"), QStringLiteral("333.33"));
        QStringList descriptions;
        for (const LineItem &l : b->draft().lines)
            descriptions << l.description;
        QCOMPARE(descriptions, (QStringList{"Wall painting", "Wood polish", "Site visit", "Scaffolding hire"}));
        const LineItem typed = b->draft().lines.last();
        QCOMPARE(typed.taxComponents, (QList<TaxComponent>{{"CGST", Number(9)}, {"SGST", Number(9)}}));
        const Rows shown = b->totalsRows();
        // Only the first and last labels are checked here; the exact amounts are compared with the
        // stored record at 213.
        QCOMPARE(shown.first().first, QStringLiteral("Subtotal"));
        QCOMPARE(shown.last().first, QStringLiteral("Total"));

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<QuotationDetailScreen *>(w.router->currentPage()));
        auto *detail = qobject_cast<QuotationDetailScreen *>(w.router->currentPage());
        const QString id = detail->id();
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/") + id);
        // The stack holds home then detail: the new-quotation page is replaced, not left
        // underneath.
        QCOMPARE(w.router->stack(), (QStringList{"/home", "/quotations/" + id}));

        const Quotation created = testsupport::await(repository->get(id));
        QCOMPARE(created.items.size(), 4);
        // The picked lines keep their service id; the typed fourth line has none.
        QCOMPARE(created.items.at(0).serviceId.has_value(), true);
        QCOMPARE(created.items.at(3).serviceId.has_value(), false);
        QCOMPARE(storedTotals(created), shown);
        QTRY_COMPARE(detail->view()->face(), AsyncView::Face::Data);
        QCOMPARE(detailValue(detail, "Subtotal"), rowValue(shown, "Subtotal"));
        // The detail screen calls the final row "Grand Total" where the builder says "Total".
        QCOMPARE(detailValue(detail, "Grand Total"), rowValue(shown, "Total"));

        // Edit from the detail screen: change the first line's quantity, remove the third line.
        QTest::mouseClick(detail->findChild<QAbstractButton *>(QStringLiteral("editButton")), Qt::LeftButton);
        QTRY_COMPARE(w.router->location(), QStringLiteral("/quotations/") + id + QStringLiteral("/edit"));
        QTRY_VERIFY(w.builder());
        BuilderScreen *edit = w.builder();
        // The edit builder loads the saved quotation, so it shows the same totals and starts with
        // no unsaved changes.
        QCOMPARE(edit->totalsRows(), shown);
        QVERIFY(!edit->hasUnsavedChanges());
        QTest::mouseClick(edit->lineCards().at(0), Qt::LeftButton);
        QTRY_VERIFY(w.lineForm());
        QCOMPARE(w.lineForm()->quantityField()->text(), QStringLiteral("120.5"));
        retype(w.lineForm()->quantityField(), QStringLiteral("80"));
        // Return in the quantity field submits the line form.
        QTest::keyClick(w.lineForm()->quantityField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(edit->draft().lines.first().quantity, Number(80));
        // Index 2 is Site visit, so removing it leaves Wall painting, Wood polish and Scaffolding
        // hire, as checked at 246.
        QTest::mouseClick(edit->lineCards().at(2)->removeButton(), Qt::LeftButton);
        QTRY_COMPARE(edit->lineCards().size(), 3);
        const Rows edited = edit->totalsRows();
        // Lowering the quantity from 120.5 to 80 lowers the subtotal, so the rows must differ.
        QVERIFY(edited != shown);

        QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(w.router->location(), QStringLiteral("/quotations/") + id);
        // Back on the one detail page it was opened from, showing what was saved.
        QCOMPARE(w.router->stack(), (QStringList{"/home", "/quotations/" + id}));
        // The same detail widget is reused and refreshed after the save, which is why the Grand
        // Total check below polls.
        QCOMPARE(w.router->currentPage(), detail);
        QTRY_COMPARE(detailValue(detail, "Grand Total"), rowValue(edited, "Total"));
        const Quotation stored = testsupport::await(repository->get(id));
        QStringList storedDescriptions;
        for (const LineItem &l : stored.items)
            storedDescriptions << l.description;
        QCOMPARE(storedDescriptions, (QStringList{"Wall painting", "Wood polish", "Scaffolding hire"}));
        QCOMPARE(stored.items.first().quantity.toDouble(), 80.0);
        QCOMPARE(storedTotals(stored), edited);
    }

    void editOfASentQuotationIsRefused()
    {
        testsupport::LiveServer server;
        QVERIFY(server.start());
        testsupport::SignedInApp app(server);
        QVERIFY(app.signUp());
        const Catalogue c = seedCatalogue(server, app.accessToken());
        // The same body creates the quotation and is later sent as the PUT that gets refused.
        const QJsonObject body{{"client_id", c.clientId}, {"notes", "Half in advance"},
                               {"items", QJsonArray{QJsonObject{{"description", "Tiling"}, {"quantity", 3}, {"unit_price", 450}, {"tax_rate", 18}}}}};
        const QString id = idOf(server.call("POST", "/quotations", QJsonDocument(body), app.accessToken()));
        QVERIFY(!id.isEmpty());

        BuilderWindow w(app.container);
        w.open(QStringLiteral("/quotations/") + id + QStringLiteral("/edit"));
        QTRY_VERIFY(w.builder());
        BuilderScreen *b = w.builder();
        // Sent from elsewhere while the builder is open.
        QCOMPARE(server.call("POST", "/quotations/" + id + "/send", {}, app.accessToken()).status, 200);
        // A direct PUT captures the service's refusal code and message, so the snack at 279 can be
        // compared with that exact message.
        const auto refusal = server.call("PUT", "/quotations/" + id, QJsonDocument(body), app.accessToken());
        QCOMPARE(refusal.object().value("error").toObject().value("code").toString(), QStringLiteral("INVALID_STATUS"));
        const QString message = refusal.object().value("error").toObject().value("message").toString();
        QVERIFY(!message.isEmpty());

        b->notesField()->setText(QStringLiteral("Half in advance, rest on completion"));
        b->addLine(lineOf("Grout", Number(2), Number(40), Number(0)));
        b->setTaxExempt(true);
        // The draft is captured before saving; the check at 282 shows the refusal keeps every
        // typed change.
        const DocumentDraft typed = b->draft();
        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(w.snack(), message);
        // Waits for the save button to stop loading, so the location check runs after the request
        // has finished.
        QTRY_VERIFY(!b->saveButton()->isLoading());
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/") + id + QStringLiteral("/edit"));
        QCOMPARE(b->draft(), typed);
        // The stored quotation still has its single Tiling line; Grout never reached the service.
        QCOMPARE(testsupport::await(app.container.read(quotationsRepositoryProvider)->get(id)).items.size(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBuilderEndToEnd)
#include "tst_builder_end_to_end.moc"

// The document builder (empty, with lines, refused by the service, in a small and a large window) and
// the line item form (tax rate chips, a typed percentage, a rate card service), against the scripted
// server.

#include "builder/builder_fixture.h"
#include "core/widgets/modal_sheet.h"
#include "features/auth/presentation/auth_controller.h"
#include "gallery/gallery.h"
#include "support/service_harness.h"

#include <QDir>

using testsupport::Reply;
using namespace buildertest;

namespace {

using gallery::saveShot;

// Scripts the three list replies the builder loads: two clients, one with a long name; two
// services, where only s1 carries a CGST 9 plus SGST 9 split; and four tax rates. With `withRates`
// false the tax-rates page is empty, which the last loop uses to reach the typed percentage field.
void scriptCatalogue(testsupport::ServiceHarness &h, bool withRates)
{
    h.server.on("GET", "/clients", Reply::json(200, page({clientJson("c1", "Kapoor Residence", "meera@kapoor.in"),
                                                          clientJson("c2", "Acme Builders and Interior Contractors Private Limited")})));
    h.server.on("GET", "/services", Reply::json(200, page({serviceJson("s1", "Wall painting", 1500, components({{"CGST", 9}, {"SGST", 9}})),
                                                           serviceJson("s2", "Site visit", 500)})));
    h.server.on("GET", "/tax-rates", Reply::json(200, page(withRates ? QJsonArray{rateJson("r1", "CGST", 9, true), rateJson("r2", "SGST", 9, true),
                                                                                  rateJson("r3", "IGST", 18), rateJson("r4", "Cess", 2.5)}
                                                                       : QJsonArray{})));
}

// Fills a new document the way a user would: it picks a client, sets a date and adds three lines.
// The first line is 18% split into CGST 9 and SGST 9, the second is 18% with no split and a
// fractional quantity of 6.5, and the third has zero tax. It then sets the notes.
void fill(BuilderScreen *b)
{
    Client c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Kapoor Residence");
    b->setClient(c);
    // The date is 14 days after the day the gallery runs, so the date in the shot moves with the
    // run date.
    b->setDate(QDate::currentDate().addDays(14));
    b->addLine(lineOf("Wall painting, two coats, living and dining rooms with ceiling", Number(2), Number(1500), Number(18),
                      {{"CGST", Number(9)}, {"SGST", Number(9)}}));
    b->addLine(lineOf("Wood polish, teak doors", Number(6.5), Number(240), Number(18)));
    b->addLine(lineOf("Site visit", Number(1), Number(500), Number(0)));
    b->notesField()->setText(QStringLiteral("Prices include materials. Work starts within a week of acceptance."));
}

} // namespace

void gallery::builderScreens()
{
    {
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        // Default window size, nothing filled, with the full catalogue.
        BuilderWindow w(h.container);
        w.open("/quotations/new");
        saveShot(w.window, QStringLiteral("builder-quotation-empty"));
    }
    {
        testsupport::ServiceHarness h;
        h.signIn();
        // Only /clients is scripted, and as an empty page, for the state with no clients to
        // choose.
        h.server.on("GET", "/clients", Reply::json(200, page({})));
        BuilderWindow w(h.container);
        w.open("/invoices/new");
        saveShot(w.window, QStringLiteral("builder-invoice-empty-no-clients"));
    }
    // Three sizes: tall and narrow (560 by 1300), the smallest window (380 by 600) and a
    // laptop-wide window (1366 by 850). The extra focus shots are taken only at 380.
    for (const QSize size : {QSize(560, 1300), QSize(380, 600), QSize(1366, 850)}) {
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        BuilderWindow w(h.container, size);
        BuilderScreen *b = w.open("/quotations/new");
        fill(b);
        saveShot(w.window, QStringLiteral("builder-with-lines-%1x%2").arg(size.width()).arg(size.height()));
        if (size.width() == 380) {
            // Index 1 is the second line added by fill. TabFocusReason makes the focus look as it
            // does when reached by keyboard.
            b->lineCards().at(1)->setFocus(Qt::TabFocusReason);
            saveShot(w.window, QStringLiteral("builder-with-lines-380x600-focused-line"), 200);
            b->taxExemptSwitch()->setFocus(Qt::TabFocusReason);
            saveShot(w.window, QStringLiteral("builder-with-lines-380x600-focused-tax-exempt"), 200);
        }
    }
    {
        // A draft sent meanwhile: the service refuses the edit and everything stays as typed.
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        // A stored draft with one split-tax line. GET returns it, and PUT answers 409
        // INVALID_STATUS, so a save reaches the service and is refused.
        QJsonObject q{{"id", "q1"}, {"number", "QT-0007"}, {"status", "draft"}, {"client", clientJson("c1", "Kapoor Residence")},
                      {"valid_until", "2025-04-05"}, {"notes", "Half in advance."},
                      {"items", QJsonArray{QJsonObject{{"description", "Wall painting"}, {"quantity", 2}, {"unit_price", 1500},
                                                       {"tax_rate", 18}, {"tax_components", components({{"CGST", 9}, {"SGST", 9}})}}}}};
        h.server.on("GET", "/quotations/q1", Reply::json(200, q));
        h.server.on("PUT", "/quotations/q1", Reply::error(409, "Only a draft quotation can be edited.", "INVALID_STATUS"));
        BuilderWindow w(h.container, QSize(560, 1000));
        w.open("/quotations/q1/edit");
        // The edit route loads q1 first, so this waits until the builder exists before saving.
        QTRY_VERIFY(w.builder());
        w.builder()->save();
        // Waits for the snack bar text that the refused save produces, and then grabs the screen
        // with the typed values still in place.
        QTRY_VERIFY(!w.snack().isEmpty());
        saveShot(w.window, QStringLiteral("builder-edit-refused"), 250);
    }
    for (const QSize size : {QSize(560, 1300), QSize(380, 600)}) {
        // A GST-registered business in Maharashtra billing Karnataka: IGST by rate, HSN on the lines.
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        // The registered business is set before the window opens, so the builder is built with it.
        h.container.notifier(authControllerProvider)->updateBusiness(buildertest::registeredBusiness());
        BuilderWindow w(h.container, size);
        BuilderScreen *b = w.open("/invoices/new");
        Client c;
        c.id = QStringLiteral("c1");
        c.name = QStringLiteral("Kapoor Residence");
        c.gstin = QStringLiteral("29AAACR5055K1Z3");
        b->setClient(c);
        LineItem painting = lineOf("Wall painting, two coats", Number(2), Number(1500), Number(18), {{"CGST", Number(9)}, {"SGST", Number(9)}});
        // Only the painting line gets an HSN code, so the shot has one line with a code and one
        // without.
        painting.hsnSac = QStringLiteral("998733");
        b->addLine(painting);
        b->addLine(lineOf("Teak polish", Number(6.5), Number(240), Number(5)));
        saveShot(w.window, QStringLiteral("builder-gst-inter-state-%1x%2").arg(size.width()).arg(size.height()));
    }
    {
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        BuilderWindow w(h.container);
        BuilderScreen *b = w.open("/quotations/new");
        // Saves with no client chosen and shoots 250 ms later, to show how that save is refused.
        b->save();
        saveShot(w.window, QStringLiteral("builder-no-client"), 250);
    }
    {
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        BuilderWindow w(h.container);
        BuilderScreen *b = w.open("/quotations/new");
        QTest::qWait(200);
        // -1 opens the form for a new line, while 3 and 1 below open existing lines by index. The
        // wait includes chips(), which need the tax-rates reply.
        b->openLineForm(-1);
        QTRY_VERIFY(w.lineForm() && w.lineForm()->chips());
        saveShot(w.window, QStringLiteral("line-form-chips"));
        // Submitting the empty form gives the required-field shot. Then applying s1 fills the form
        // from that service.
        w.lineForm()->submit();
        saveShot(w.window, QStringLiteral("line-form-required"), 250);
        w.lineForm()->applyService(QStringLiteral("s1"));
        saveShot(w.window, QStringLiteral("line-form-service"), 250);
    }
    {
        // Stored tax that no current rate offers: a part of its own, and a percentage typed as one.
        testsupport::ServiceHarness h;
        h.signIn();
        scriptCatalogue(h, true);
        BuilderWindow w(h.container, QSize(560, 900));
        BuilderScreen *b = w.open("/quotations/new");
        fill(b);
        // The fourth line (index 3) stores CGST 9 plus SGST 6, which comes to 15. Among the
        // scripted rates (CGST 9, SGST 9, IGST 18, Cess 2.5) no SGST is 6.
        b->addLine(lineOf("Fitting", Number(1), Number(800), Number(15), {{"CGST", Number(9)}, {"SGST", Number(6)}}));
        QTest::qWait(200);
        b->openLineForm(3);
        QTRY_VERIFY(w.lineForm() && w.lineForm()->chips());
        saveShot(w.window, QStringLiteral("line-form-stored-tax-no-longer-offered"));
        ModalSheet::of(w.lineForm())->dismiss();
        QTRY_VERIFY(!w.lineForm());
        b->openLineForm(1);
        QTRY_VERIFY(w.lineForm() && w.lineForm()->chips());
        saveShot(w.window, QStringLiteral("line-form-stored-tax-as-entered"));
    }
    for (const QSize size : {QSize(560, 900), QSize(380, 600)}) {
        testsupport::ServiceHarness h;
        h.signIn();
        // No tax rates are scripted, so the form offers a typed percentage. The wait below is for
        // that field to become visible.
        scriptCatalogue(h, false);
        BuilderWindow w(h.container, size);
        BuilderScreen *b = w.open("/invoices/new");
        QTest::qWait(200);
        b->openLineForm(-1);
        QTRY_VERIFY(w.lineForm());
        QTRY_VERIFY(w.lineForm()->manualTaxField()->isVisible());
        w.lineForm()->descriptionField()->setText(QStringLiteral("Custom carpentry"));
        w.lineForm()->unitPriceField()->setText(QStringLiteral("2400"));
        w.lineForm()->manualTaxField()->setText(QStringLiteral("12.5"));
        saveShot(w.window, QStringLiteral("line-form-percentage-%1x%2").arg(size.width()).arg(size.height()));
    }
}

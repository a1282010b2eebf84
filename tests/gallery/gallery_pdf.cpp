// The quotation and invoice PDF preview (record loading, drawn, record failed, no business profile)
// and the rate card export (nothing to choose, a client with ticked services, its preview page), at
// a narrow and a wide window.

#include "documents/documents_fixture.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/pdf/presentation/document_preview.h"
#include "gallery/gallery.h"
#include "pdf/pdf_fixture.h"
#include "support/service_harness.h"

#include <QDir>

using pdftest::PdfWindow;
using testsupport::Reply;

namespace {

using gallery::saveShot;

// Sorts a window size into the tag used in shot names by width alone. A width above 800 gives
// "wide", so 1366 is wide and 380 is narrow, and a width of exactly 800 would count as narrow.
QString tagOf(QSize size) { return size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow"); }

// Wraps an array in the list-reply shape the screens read: a data array plus meta.total set to the
// array's length. page({}) gives an empty data array with a total of 0.
QJsonObject page(const QJsonArray &data) { return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}}; }

// Every service built here has the same tax_rate of 18 and is active, so services differ only in
// id, name, description, rate and unit.
QJsonObject service(const QString &id, const QString &name, const QString &description, double rate, const QString &unit)
{
    return QJsonObject{{"id", id},    {"name", name},     {"description", description}, {"rate", rate},
                       {"unit", unit}, {"tax_rate", 18}, {"is_active", true}};
}

QJsonArray services()
{
    // Four services that cover the layouts the rate card has to draw: a long description, service
    // "b" with an empty description and unit, and two rates per square foot. Ids "a" and "c" are
    // the ones pdfScreens ticks.
    return QJsonArray{service("a", "Architecture drawings", "Floor plans, elevations and a 3D walkthrough of every room", 12000, "sheet"),
                      service("b", "Site visit", "", 1500, ""),
                      service("c", "Carpentry", "Teak and plywood work, polished", 850, "sq ft"),
                      service("d", "False ceiling", "Gypsum board with cove lighting", 95, "sq ft")};
}

QJsonArray clients()
{
    // A single client, so clients().at(0) in the rate card scenario always picks this one.
    return QJsonArray{QJsonObject{{"id", "c1"}, {"name", "Kapoor Residence"}, {"email", "kapoor@example.in"}}};
}

} // namespace

// Each braced block builds its own harness, server replies and window, so nothing carries from one
// shot to the next. The whole set runs once at 380x600 and once at 1366x850.
void gallery::pdfScreens()
{
    // Platform registrations are reset before the in-memory preferences store is registered, so
    // preferences saved by earlier tests don't reach these screens.
    platform::resetForTests();
    platform::registerPreferencesStore(platform::inMemoryPreferences());
    // The spy is installed once, before the size loop, and stays in place for every scenario
    // below.
    pdftest::PrintShareSpy spy;
    spy.install();
    for (const QSize size : {QSize(380, 600), QSize(1366, 850)}) {
        const QString tag = tagOf(size);
        {
            testsupport::ServiceHarness h;
            h.signIn();
            h.server.on("GET", "/auth/me", pdftest::meAnswer());
            h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
            PdfWindow w(h.container, size);
            w.open<PdfPreviewScreen>("/invoices/i1/pdf");
            // Passes 900 ms as the wait before the grab, as do the other shots of a drawn
            // document. The loading, error, no-profile and rate-card list shots pass no wait and
            // take saveShot's declared default.
            saveShot(w.window, QStringLiteral("pdf-preview-loaded-") + tag, 900);
        }
        {
            // A registered business's tax invoice to another state, with the copy choice above it.
            testsupport::ServiceHarness h;
            h.signIn();
            // Starts from the fixture business record and adds GST fields with state_code 27. The
            // invoice below has place of supply 29 and supply type "inter", so the preview draws a
            // tax invoice to another state.
            QJsonObject business = testsupport::record(QStringLiteral("business"));
            business.insert("gstin", "27ABCDE1234F1Z5");
            business.insert("address", "14 Linking Road, Bandra West");
            business.insert("city", "Mumbai");
            business.insert("gst_registration", "regular");
            business.insert("state_code", "27");
            QJsonObject me;
            me.insert("user", testsupport::record(QStringLiteral("user")));
            me.insert("business", business);
            h.server.on("GET", "/auth/me", Reply::json(200, me));
            QJsonObject taxed = doctest::invoice("unpaid", 3540, 0);
            QJsonObject item = doctest::line();
            item.insert("hsn_sac", "998314");
            // The single line item carries one IGST component at 18, which matches the "inter"
            // supply type set on the invoice.
            item.insert("tax_components", QJsonArray{QJsonObject{{"name", "IGST"}, {"rate", 18}}});
            taxed.insert("items", QJsonArray{item});
            taxed.insert("place_of_supply", QJsonObject{{"code", "29"}, {"name", "Karnataka"}});
            taxed.insert("supply_type", "inter");
            h.server.on("GET", "/invoices/g1", Reply::json(200, taxed));
            PdfWindow w(h.container, size);
            w.open<PdfPreviewScreen>("/invoices/g1/pdf");
            saveShot(w.window, QStringLiteral("pdf-preview-gst-invoice-") + tag, 900);
        }
        {
            testsupport::ServiceHarness h;
            h.signIn();
            h.server.on("GET", "/auth/me", pdftest::meAnswer());
            // noAnswer leaves the quotation request pending, so the shot catches the preview while
            // it is still loading.
            h.server.on("GET", "/quotations/q1", Reply::noAnswer());
            PdfWindow w(h.container, size);
            w.open<PdfPreviewScreen>("/quotations/q1/pdf");
            saveShot(w.window, QStringLiteral("pdf-preview-loading-") + tag);
        }
        {
            testsupport::ServiceHarness h;
            h.signIn();
            h.server.on("GET", "/auth/me", pdftest::meAnswer());
            // The record request fails with a 500 and a message, which gives the record-failed
            // shot.
            h.server.on("GET", "/invoices/i1", Reply::error(500, "Could not reach the server. Check your connection."));
            PdfWindow w(h.container, size);
            w.open<PdfPreviewScreen>("/invoices/i1/pdf");
            saveShot(w.window, QStringLiteral("pdf-preview-error-") + tag);
        }
        {
            testsupport::ServiceHarness h;
            h.signIn();
            // Here the profile request fails while the invoice itself loads, which gives the
            // preview with no business profile.
            h.server.on("GET", "/auth/me", Reply::error(500, "Database down"));
            h.server.on("GET", "/invoices/i1", Reply::json(200, doctest::invoice("unpaid", 3540, 0)));
            PdfWindow w(h.container, size);
            w.open<PdfPreviewScreen>("/invoices/i1/pdf");
            saveShot(w.window, QStringLiteral("pdf-preview-no-profile-") + tag);
        }
        {
            testsupport::ServiceHarness h;
            h.signIn();
            h.server.on("GET", "/auth/me", pdftest::meAnswer());
            // Both lists are empty, which gives the rate card with nothing to choose.
            h.server.on("GET", "/clients", Reply::json(200, page({})));
            h.server.on("GET", "/services", Reply::json(200, page({})));
            PdfWindow w(h.container, size);
            w.open<RateCardExportScreen>("/rate-card");
            saveShot(w.window, QStringLiteral("rate-card-empty-") + tag);
        }
        {
            testsupport::ServiceHarness h;
            h.signIn();
            h.server.on("GET", "/auth/me", pdftest::meAnswer());
            h.server.on("GET", "/clients", Reply::json(200, page(clients())));
            h.server.on("GET", "/services", Reply::json(200, page(services())));
            PdfWindow w(h.container, size);
            auto *s = w.open<RateCardExportScreen>("/rate-card");
            // The first shot is taken before any choice. A client and services "a" and "c" are
            // then chosen, and the screen is shot again.
            saveShot(w.window, QStringLiteral("rate-card-nothing-chosen-") + tag);
            s->chooseClient(s->clients().at(0));
            s->toggleService(QStringLiteral("a"));
            s->toggleService(QStringLiteral("c"));
            saveShot(w.window, QStringLiteral("rate-card-selection-") + tag);
            (void)QTest::qWaitFor([&h] { return h.container.read(authControllerProvider).business.has_value(); }, 5000);
            // Before pressing preview, the test waits up to 5 seconds for the auth controller to
            // hold a business.
            QTest::mouseClick(s->previewButton(), Qt::LeftButton);
            saveShot(w.window, QStringLiteral("rate-card-preview-") + tag, 900);
        }
    }
}

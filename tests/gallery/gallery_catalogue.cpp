// The rate card and the tax rates screen with their sheets, against the scripted server: full,
// empty, loading and failed lists, and the add and edit sheets, wide and narrow.

#include "core/router/router.h"
#include "core/widgets/modal_sheet.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/services/presentation/services_screen.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "features/tax_rates/presentation/tax_rates_screen.h"
#include "gallery/gallery.h"
#include "support/service_harness.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <QVBoxLayout>

using testsupport::Reply;

namespace {

// Builds a paged reply body: the rows go under "data" and their count under "meta.total", so the
// five tax rates below give a total of 5 and an empty array gives 0.
QJsonObject page(const QJsonArray &data)
{
    return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}};
}

// The rows cover a range of cases: two defaults, a fractional 2.5 rate, a rate sent as the string
// "5" rather than a number, an inactive row, and two rows both named CGST with different rates (9
// and 2.5).
QJsonArray taxRates()
{
    return QJsonArray{QJsonObject{{"id", "c9"}, {"name", "CGST"}, {"rate", 9}, {"is_default", true}},
                      QJsonObject{{"id", "s9"}, {"name", "SGST"}, {"rate", 9}, {"is_default", true}},
                      QJsonObject{{"id", "i18"}, {"name", "IGST"}, {"rate", 18}},
                      QJsonObject{{"id", "c25"}, {"name", "CGST"}, {"rate", 2.5}},
                      QJsonObject{{"id", "v5"}, {"name", "VAT"}, {"rate", "5"}, {"is_active", false}}};
}

QJsonArray services()
{
    // These two 9% components add up to the 18 in tax_rate of the first service, which is the only
    // service that carries components.
    const QJsonArray gst{QJsonObject{{"name", "CGST"}, {"rate", 9}}, QJsonObject{{"name", "SGST"}, {"rate", 9}}};
    // The six services differ in the optional fields they carry. Some have no description, one has
    // a long description, some have no hsn_sac, one has no unit, and one is inactive. Each has a
    // tax_rate.
    return QJsonArray{
        QJsonObject{{"id", "s1"}, {"name", "Wall painting"}, {"description", "Primer, putty and two coats of emulsion"},
                    {"rate", 28}, {"unit", "Sqft"}, {"tax_rate", 18}, {"tax_components", gst}, {"hsn_sac", "9954"}},
        QJsonObject{{"id", "s2"}, {"name", "Skirting"}, {"rate", 120}, {"unit", "Rft"}, {"tax_rate", 18}},
        QJsonObject{{"id", "s3"}, {"name", "Door fitting"}, {"description", "Frame, shutter, hinges and lock fitted and aligned, with a long description that has to be cut after its second line on narrow windows"},
                    {"rate", 2500}, {"unit", "Nos"}, {"tax_rate", 12}},
        QJsonObject{{"id", "s4"}, {"name", "Steel railing"}, {"rate", 310.5}, {"unit", "Kg"}, {"tax_rate", 18}, {"hsn_sac", "7308"}},
        QJsonObject{{"id", "s5"}, {"name", "Site supervision"}, {"rate", 800}, {"unit", "hour"}, {"tax_rate", 18}, {"is_active", false}},
        QJsonObject{{"id", "s6"}, {"name", "Design consultation"}, {"rate", 15000}, {"tax_rate", 18}}};
}

// Shots is one isolated screen per instance, with its own harness, window and router. The
// destructor clears the current container in its body, which runs before any member is destroyed.
// The window and its screen are destroyed next, and the harness last, because it is declared
// first.
struct Shots {
    testsupport::ServiceHarness h;
    QWidget window;
    std::unique_ptr<Router> router;
    QString tag;

    explicit Shots(QSize size)
    {
        // The harness container is made current here, before put() builds any screen. It stays
        // current until the destructor runs.
        state::ProviderContainer::setCurrent(&h.container);
        h.signIn();
        // The router has no routes and an empty shell, and its resolver returns nullopt for every
        // path. It is built so that TaxRatesScreen has a Router to take by reference.
        router = std::make_unique<Router>(std::vector<Route>{}, ShellRoute{}, [](const QString &) { return std::nullopt; });
        window.resize(size);
        // The window parents the layout and owns it. Zero margins let the screen fill the whole
        // grab.
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        // Widths above 800 count as wide, so 1200 gives "wide" and 430 gives "narrow".
        tag = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
    }
    ~Shots() { state::ProviderContainer::setCurrent(nullptr); }

    void put(QWidget *screen)
    {
        // addWidget reparents the screen to the window. The window then deletes the screen when
        // the Shots instance goes out of scope.
        window.layout()->addWidget(screen);
        window.show();
    }
    void shot(const QString &name, int waitMs = 500)
    {
        // The wait lets replies and transitions land before the grab. The file is named
        // name-tag.png, for example tax-rates-full-wide.png.
        QTest::qWait(waitMs);
        window.grab().save(QDir(gallery::outDir()).filePath(name + QLatin1Char('-') + tag + QStringLiteral(".png")));
    }
};

} // namespace

void gallery::catalogueScreens()
{
    for (const QSize size : {QSize(1200, 800), QSize(430, 800)}) {
        struct Case {
            const char *name;
            Reply services;
            Reply rates;
        };
        // Each case scripts the same kind of reply for both /services and /tax-rates. The replies
        // are a full page, an empty page, a 500 error, or noAnswer, which leaves the request
        // pending so the loading state is what gets shot.
        const QList<Case> cases = {
            {"full", Reply::json(200, page(services())), Reply::json(200, page(taxRates()))},
            {"empty", Reply::json(200, page({})), Reply::json(200, page({}))},
            {"error", Reply::error(500, "The service is not available right now."), Reply::error(500, "The service is not available right now.")},
            {"loading", Reply::noAnswer(), Reply::noAnswer()},
        };
        for (const Case &c : cases) {
            {
                // Each screen gets its own Shots in an inner scope. Its harness, scripts and
                // window are gone before the next Shots is built.
                Shots s(size);
                s.h.server.on("GET", "/services", c.services);
                s.h.server.on("GET", "/tax-rates", c.rates);
                s.put(new ServicesScreen);
                s.shot(QStringLiteral("services-%1").arg(QLatin1String(c.name)));
                // The add sheet is opened only after a list has loaded. "full" names the file
                // with-rates and "empty" names it without-rates, for example
                // service-sheet-add-without-rates-narrow.png.
                if (QLatin1String(c.name) == QLatin1String("full") || QLatin1String(c.name) == QLatin1String("empty")) {
                    showAddServiceSheet(&s.window);
                    s.shot(QStringLiteral("service-sheet-add-%1-rates").arg(QLatin1String(QLatin1String(c.name) == QLatin1String("full") ? "with" : "without")));
                }
            }
            {
                Shots s(size);
                s.h.server.on("GET", "/tax-rates", c.rates);
                s.put(new TaxRatesScreen(*s.router));
                s.shot(QStringLiteral("tax-rates-%1").arg(QLatin1String(c.name)));
            }
        }
        {
            Shots s(size);
            s.h.server.on("GET", "/services", Reply::json(200, page(services())));
            s.h.server.on("GET", "/tax-rates", Reply::json(200, page(taxRates())));
            s.put(new ServicesScreen);
            // The 300 ms wait lets the lists arrive before the edit sheet opens on the first
            // service, the one with two GST components.
            QTest::qWait(300);
            showAddServiceSheet(&s.window, Service::fromJson(services().at(0)));
            s.shot(QStringLiteral("service-sheet-edit"));
        }
        {
            // A service whose stored tax no current rate offers: a deactivated VAT, and a typed 12%.
            Shots s(size);
            s.h.server.on("GET", "/services", Reply::json(200, page(services())));
            s.h.server.on("GET", "/tax-rates", Reply::json(200, page(taxRates())));
            s.put(new ServicesScreen);
            QTest::qWait(300);
            // This takes the fourth service (18%) and replaces its tax with a single 5% VAT
            // component. The only VAT row in taxRates is marked inactive.
            QJsonObject vat = services().at(3).toObject();
            vat.insert("tax_rate", 5);
            vat.insert("tax_components", QJsonArray{QJsonObject{{"name", "VAT"}, {"rate", 5}}});
            showAddServiceSheet(&s.window, Service::fromJson(vat));
            s.shot(QStringLiteral("service-sheet-edit-stored-tax-no-longer-offered"));
            // findChild returns null when no sheet is open, so dismissal is skipped in that case.
            // The 400 ms wait lets the first sheet go before the second one opens.
            ModalSheet *sheet = s.window.findChild<ModalSheet *>();
            if (sheet)
                sheet->dismiss();
            QTest::qWait(400);
            // The third service stores 12%. No row in taxRates has that rate, since they offer 9,
            // 18, 2.5 and 5.
            showAddServiceSheet(&s.window, Service::fromJson(services().at(2)));
            s.shot(QStringLiteral("service-sheet-edit-stored-tax-as-entered"));
        }
        {
            Shots s(size);
            s.h.server.on("GET", "/tax-rates", Reply::json(200, page(taxRates())));
            s.put(new TaxRatesScreen(*s.router));
            // The sheet opens right after the screen is shown, with no separate wait. Only the 500
            // ms inside shot() passes before the grab.
            showAddTaxRateSheet(&s.window);
            s.shot(QStringLiteral("tax-rate-sheet-add"));
        }
        {
            Shots s(size);
            s.h.server.on("GET", "/tax-rates", Reply::json(200, page(taxRates())));
            s.put(new TaxRatesScreen(*s.router));
            // This edits the first rate, CGST at 9%, which is marked as a default.
            showAddTaxRateSheet(&s.window, TaxRate::fromJson(taxRates().at(0)));
            s.shot(QStringLiteral("tax-rate-sheet-edit"));
        }
    }
}

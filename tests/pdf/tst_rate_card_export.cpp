// The rate card export against a scripted service: the select-all toggle, when the preview button
// shows, the field and list texts while loading, failed or empty, the header's count, the order of
// the services on the card, and the preview page with the busy state it leaves behind.

#include "core/widgets/app_bar.h"
#include "core/widgets/app_button.h"
#include "core/widgets/search_picker.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/clients/data/clients_providers.h"
#include "features/services/data/services_repository.h"
#include "features/pdf/presentation/document_preview.h"
#include "pdf/pdf_fixture.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QPushButton>

using pdftest::PdfWindow;
using testsupport::Reply;

namespace {

// Wraps rows in the list envelope that the scripted service answers with. The rows go under "data"
// and their count goes under meta.total, so an empty array gives a total of zero.
QJsonObject page(const QJsonArray &data) { return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}}; }

// Builds one service record. Every record carries the same tax_rate of 18, and an omitted unit
// goes out as an empty string, which later shows up as a tile with no unit text.
QJsonObject service(const QString &id, const QString &name, double rate, bool active = true, const QString &unit = QString())
{
    return QJsonObject{{"id", id}, {"name", name}, {"rate", rate}, {"unit", unit}, {"tax_rate", 18}, {"is_active", active}};
}

// Four services, where the inactive "x" sits between b and c. Tests can then check that it is
// dropped while a, b and c keep the order given here.
QJsonArray threeActiveAndOneInactive()
{
    return QJsonArray{service("a", "Architecture drawings", 12000, true, "sheet"), service("b", "Site visit", 1500),
                      service("x", "Old polishing", 90, false, "sq ft"), service("c", "Carpentry", 850, true, "sq ft")};
}

// Two clients, and only the first has an email. Tests pick by index 0 or 1, so reordering or
// appending here changes which client they expect.
QJsonArray twoClients()
{
    return QJsonArray{QJsonObject{{"id", "c1"}, {"name", "Kapoor Residence"}, {"email", "kapoor@example.in"}},
                      QJsonObject{{"id", "c2"}, {"name", "Mehta Traders"}}};
}

// Holds a signed-in harness and a window showing the rate card screen. s points at the page that w
// opened and is only used while w is alive.
struct Screen {
    testsupport::ServiceHarness h;
    std::unique_ptr<PdfWindow> w;
    RateCardExportScreen *s = nullptr;

    // Every route is scripted before the window opens the page, so the screen's first requests
    // already find their answers.
    Screen(const Reply &clients, const Reply &services)
    {
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/clients", clients);
        h.server.on("GET", "/services", services);
        w = std::make_unique<PdfWindow>(h.container);
        s = w->open<RateCardExportScreen>("/rate-card");
    }
    // Returns true once neither list provider is loading, waiting at most five seconds. It only
    // checks that the loads finished, not that they succeeded.
    bool settled()
    {
        return QTest::qWaitFor([this] {
            return !h.container.read(clientsAllProvider).isLoading() && !h.container.read(servicesAllProvider).isLoading();
        }, 5000);
    }
    // Scans the screen's tiles for the one showing this service id. It returns null when none
    // matches, for example for the inactive "x", so clicking the result needs an id that is
    // listed.
    ServiceCheckTile *tile(const QString &id)
    {
        for (ServiceCheckTile *t : s->tiles())
            if (t->service().id == id)
                return t;
        return nullptr;
    }
};

} // namespace

class TestRateCardExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each one starts from a reset platform
    // with an empty in-memory preferences store.
    void init()
    {
        platform::resetForTests();
        platform::registerPreferencesStore(platform::inMemoryPreferences());
    }

    // Only active services are offered, in the rate card's order.
    void listsTheActiveServicesOnly()
    {
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        QVERIFY(f.settled());
        QStringList ids;
        for (ServiceCheckTile *t : f.s->tiles())
            ids << t->service().id;
        QCOMPARE(ids, (QStringList{"a", "b", "c"}));
        // A unit is shown with a leading "/ ". Service b was built without a unit, so its unit
        // text is empty, and its rate of 1500 is expected with a thousands separator.
        QCOMPARE(f.tile("c")->unitText(), QStringLiteral("/ sq ft"));
        QCOMPARE(f.tile("b")->unitText(), QString());
        QVERIFY(f.tile("b")->rateText().contains(QStringLiteral("1,500")));
    }

    void selectAllToggle_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("labelBefore");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("labelAfter");
        // The "some ticked" row shows that a partial selection still offers "Select all", and that
        // pressing it ticks every listed tile rather than flipping each one.
        QTest::newRow("none ticked") << QStringList() << "Select all" << QStringList{"a", "b", "c"} << "Deselect all";
        QTest::newRow("some ticked") << QStringList{"c"} << "Select all" << QStringList{"a", "b", "c"} << "Deselect all";
        QTest::newRow("all ticked") << QStringList{"a", "b", "c"} << "Deselect all" << QStringList() << "Select all";
    }
    void selectAllToggle()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, labelBefore);
        QFETCH(QStringList, after);
        QFETCH(QString, labelAfter);
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        QVERIFY(f.settled());
        // Ticks come from real clicks on the tiles, so the label checked next is the screen's
        // reaction to input.
        for (const QString &id : ticked)
            QTest::mouseClick(f.tile(id), Qt::LeftButton);
        QCOMPARE(f.s->toggleAllButton()->text(), labelBefore);
        QVERIFY(f.s->toggleAllButton()->isVisible());
        f.s->toggleAllButton()->click();
        // selectedIds is a set with no fixed order, so it is sorted before being compared with the
        // row's sorted list.
        QStringList selected = f.s->selectedIds().values();
        selected.sort();
        QCOMPARE(selected, after);
        QCOMPARE(f.s->toggleAllButton()->text(), labelAfter);
        // The inactive service never joins, not even through "Select all".
        QVERIFY(!f.s->selectedIds().contains(QStringLiteral("x")));
        // Each tile's own ticked state must agree with the expected ids, so the toggle has to
        // update the tiles as well as the set.
        for (ServiceCheckTile *t : f.s->tiles())
            QCOMPARE(t->isSelected(), after.contains(t->service().id));
    }

    void previewButtonNeedsAClientAndAService_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<int>("services");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing chosen") << false << 0 << false;
        QTest::newRow("client only") << true << 0 << false;
        QTest::newRow("services only") << false << 2 << false;
        // Only the rows with a client and at least one service expect the button. The two-service
        // row checks that more ticks keep it shown.
        QTest::newRow("client and one service") << true << 1 << true;
        QTest::newRow("client and two services") << true << 2 << true;
    }
    void previewButtonNeedsAClientAndAService()
    {
        QFETCH(bool, client);
        QFETCH(int, services);
        QFETCH(bool, shown);
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        QVERIFY(f.settled());
        if (client)
            f.s->chooseClient(f.s->clients().at(0));
        // Ticks follow this order, so services = 1 ticks only a, and services = 2 ticks a and c.
        const QStringList ids{"a", "c"};
        for (int i = 0; i < services; ++i)
            QTest::keyClick(f.tile(ids.at(i)), Qt::Key_Space); // the keyboard ticks as a tap does
        // canPreview and the button's visibility are held to the same flag, so the getter and the
        // widget cannot disagree.
        QCOMPARE(f.s->canPreview(), shown);
        QCOMPARE(f.s->previewButton()->isVisible(), shown);
        // The header names the client and counts the ticks.
        QCOMPARE(f.s->subtitle()->text(), client ? QStringLiteral("For Kapoor Residence") : QStringLiteral("Select client and services"));
        // The pill is hidden at zero ticks. Otherwise its text counts the ticks, so two ticks read
        // "2 selected".
        QCOMPARE(f.s->countPill()->isVisible(), services > 0);
        if (services > 0)
            QCOMPARE(f.s->countPill()->text(), QStringLiteral("%1 selected").arg(services));
    }

    // While loading, after a failure and with nothing there, the field says there are no clients
    // and does not open; the services card says there are none and the toggle is gone.
    void emptyLoadingAndFailedLists_data()
    {
        QTest::addColumn<Reply>("clients");
        QTest::addColumn<Reply>("services");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("servicesShown");
        // noAnswer leaves both requests pending, so the screen is seen mid-load. The loading,
        // failed and empty rows all expect the same placeholder.
        QTest::newRow("still loading") << Reply::noAnswer() << Reply::noAnswer() << "No clients yet" << false;
        QTest::newRow("failed") << Reply::error(500, "Database down") << Reply::error(500, "Database down") << "No clients yet" << false;
        QTest::newRow("empty") << Reply::json(200, page({})) << Reply::json(200, page({})) << "No clients yet" << false;
        // Clients load here, so the field offers a search, but the only service is inactive and
        // the card still shows its empty state.
        QTest::newRow("only inactive services") << Reply::json(200, page(twoClients()))
                                                << Reply::json(200, page(QJsonArray{service("x", "Old", 10, false)}))
                                                << "Search and select a client" << false;
        QTest::newRow("loaded") << Reply::json(200, page(twoClients())) << Reply::json(200, page(threeActiveAndOneInactive()))
                                << "Search and select a client" << true;
    }
    void emptyLoadingAndFailedLists()
    {
        QFETCH(Reply, clients);
        QFETCH(Reply, services);
        QFETCH(QString, placeholder);
        QFETCH(bool, servicesShown);
        Screen f(clients, services);
        // A fixed wait is used instead of settled(), because in the still-loading row the
        // providers never stop loading and settled() would time out.
        QTest::qWait(300);
        QCOMPARE(f.s->clientField()->placeholder(), placeholder);
        QCOMPARE(f.s->clientField()->shownText(), placeholder);
        QCOMPARE(f.s->tiles().isEmpty(), !servicesShown);
        // The tiles are missing exactly when the "noActiveServices" widget exists, and the toggle
        // is visible only alongside the tiles.
        QCOMPARE(f.s->findChild<QWidget *>(QStringLiteral("noActiveServices")) != nullptr, !servicesShown);
        QCOMPARE(f.s->toggleAllButton()->isVisible(), servicesShown);
        // Clicking the field tries to open the picker. A sheet is expected only when the
        // placeholder is the search prompt, that is, when clients have loaded.
        QTest::mouseClick(f.s->clientField(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(f.w->window.findChild<SearchPickerSheet *>() != nullptr, placeholder != QStringLiteral("No clients yet"));
    }

    // Picking a client through the sheet fills the field and the header.
    void pickingAClient()
    {
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        QVERIFY(f.settled());
        // pickClient returns a task that completes when the sheet closes. The sheet is created
        // after the call returns, so the window is polled until it appears.
        auto picking = f.s->pickClient();
        SearchPickerSheet *sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = f.w->window.findChild<SearchPickerSheet *>()) != nullptr; }, 2000));
        // finish(1) chooses the second row, c2 in twoClients order. The task is awaited before the
        // field and header are read, so the choice has been applied.
        sheet->finish(1);
        testsupport::await(std::move(picking));
        QCOMPARE(f.s->chosenClientId(), std::optional<QString>(QStringLiteral("c2")));
        QCOMPARE(f.s->clientField()->shownText(), QStringLiteral("Mehta Traders"));
        QCOMPARE(f.s->subtitle()->text(), QStringLiteral("For Mehta Traders"));
    }

    // "Add new client" opens the client form; once it closes, the list is fetched again and the
    // picker opens anew with the new client in it.
    void addingAClientReopensThePickerWithIt()
    {
        // The refetched list is the original two clients with c3 appended, which makes c3 row
        // index 2 in the reopened sheet.
        QJsonArray three = twoClients();
        three.append(QJsonObject{{"id", "c3"}, {"name", "Zen Studio"}});
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        // Re-registers /clients with a queue of answers given in turn. The first load gets two
        // clients and the refetch gets three.
        f.h.server.on("GET", "/clients", QList<Reply>{Reply::json(200, page(twoClients())), Reply::json(200, page(three))});
        QVERIFY(f.settled());
        auto picking = f.s->pickClient();
        SearchPickerSheet *sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = f.w->window.findChild<SearchPickerSheet *>()) != nullptr; }, 2000));
        auto *addNew = sheet->findChild<QAbstractButton *>(QStringLiteral("addNewEntry"));
        QVERIFY(addNew);
        addNew->click();
        // Pressing "add new" ends the first picking task, and the router then moves on to the
        // client form.
        testsupport::await(std::move(picking));
        QVERIFY(QTest::qWaitFor([&] { return f.w->router->location() == QStringLiteral("/clients/new"); }, 2000));
        // Popping the form's page is what is expected to trigger the refetch and reopen the
        // picker.
        f.w->router->pop(); // the form closes (saved)

        // An older sheet may still exist, so the wait accepts only a sheet listing three rows,
        // which can only be built from the refetched list.
        auto rowsOf = [](SearchPickerSheet *s) { return s->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")).size(); };
        SearchPickerSheet *again = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (auto *s : f.w->window.findChildren<SearchPickerSheet *>())
                if (rowsOf(s) == 3)
                    again = s;
            return again != nullptr;
        }, 5000));
        // Exactly two GET /clients requests are expected: the first load and one refetch.
        QCOMPARE(f.h.server.requests("GET", "/clients").size(), 2);
        // finish(2) picks the third row, which is c3.
        again->finish(2);
        QVERIFY(QTest::qWaitFor([&] { return f.s->chosenClientId() == std::optional<QString>(QStringLiteral("c3")); }, 2000));
        QCOMPARE(f.s->subtitle()->text(), QStringLiteral("For Zen Studio"));
    }

    // Ticked C then A, the card lists A before C (the rate card's order); the page is titled after
    // the client, the button is busy while it is open and the choice survives coming back.
    void previewListsServicesInRateCardOrder()
    {
        pdftest::PrintShareSpy spy;
        // The spy is installed before the screen opens, so the share made later is recorded in
        // spy.calls.
        spy.install();
        Screen f(Reply::json(200, page(twoClients())), Reply::json(200, page(threeActiveAndOneInactive())));
        QVERIFY(f.settled());
        // Besides the two lists, this waits for the signed-in business to be loaded before the
        // preview is opened.
        QVERIFY(QTest::qWaitFor([&] { return f.h.container.read(authControllerProvider).business.has_value(); }, 5000));
        f.s->chooseClient(f.s->clients().at(0));
        QTest::mouseClick(f.tile("c"), Qt::LeftButton);
        // c is ticked before a. chosenServices still returns a first, because it follows the
        // listed order rather than the tick order.
        QTest::mouseClick(f.tile("a"), Qt::LeftButton);
        QStringList names;
        for (const Service &s : f.s->chosenServices())
            names << s.name;
        QCOMPARE(names, (QStringList{"Architecture drawings", "Carpentry"}));

        // A QPointer turns null if the screen is deleted, so the later wait fails instead of
        // touching a freed page.
        QPointer<RateCardExportScreen> screen = f.s;
        QTest::mouseClick(f.s->previewButton(), Qt::LeftButton);
        auto *page = qobject_cast<RateCardPreview *>(f.w->router->currentPage());
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Rate Card — Kapoor Residence"));
        // Busy is checked right after the click, while the preview page is on top.
        QVERIFY(screen->isBusy());
        // The PDF appears asynchronously. Only when the preview shows its Pages face are its bytes
        // read as text.
        QVERIFY(QTest::qWaitFor([page] { return page->preview()->face() == DocumentPreview::Face::Pages; }, 5000));
        const QString text = pdftest::pdfText(page->preview()->shownBytes());
        // The first service's name must occur and come before Carpentry. The whole extracted text
        // is printed on failure.
        QVERIFY2(text.indexOf("Architecture drawings") >= 0 && text.indexOf("Architecture drawings") < text.indexOf("Carpentry"),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Site visit")));
        QVERIFY(text.contains(QStringLiteral("Kapoor Residence")));
        QTest::mouseClick(page->preview()->shareButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return spy.calls->size() == 1; }, 3000));
        // The shared file name uses a plain hyphen and ends in .pdf, unlike the page title, which
        // uses a dash.
        QCOMPARE(spy.calls->first().name, QStringLiteral("Rate card - Kapoor Residence.pdf"));

        f.w->router->pop();
        // After the pop, the same screen instance must be current again with busy cleared and both
        // ticks kept.
        QVERIFY(QTest::qWaitFor([screen] { return screen && !screen->isBusy(); }, 2000));
        QCOMPARE(f.w->router->currentPage(), screen.data());
        QCOMPARE(screen->selectedIds(), (QSet<QString>{"a", "c"}));
        QVERIFY(screen->previewButton()->isVisible());
    }

    void keyboardOnly_data()
    {
        QTest::addColumn<QSize>("size");
        // A narrow and a wide window, so the tab chain and the full-width preview are checked in
        // both layouts.
        QTest::newRow("narrow") << QSize(380, 600);
        QTest::newRow("wide") << QSize(1366, 850);
    }
    void keyboardOnly()
    {
        QFETCH(QSize, size);
        // Built by hand instead of through Screen, because the window has to be given a size.
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/auth/me", pdftest::meAnswer());
        h.server.on("GET", "/clients", Reply::json(200, page(twoClients())));
        h.server.on("GET", "/services", Reply::json(200, page(threeActiveAndOneInactive())));
        PdfWindow w(h.container, size);
        auto *s = w.open<RateCardExportScreen>("/rate-card");
        // Waits on the screen's own tiles and clients, since layout and focus need them on screen,
        // not just loaded.
        QVERIFY(QTest::qWaitFor([s] { return s->tiles().size() == 3 && !s->clients().isEmpty(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return h.container.read(authControllerProvider).business.has_value(); }, 5000));
        QCOMPARE(w.window.width(), size.width());
        s->chooseClient(s->clients().at(0));
        // Space on a focused tile ticks it; then the preview button joins the chain.
        s->tiles().at(1)->setFocus();
        QTest::keyClick(s->tiles().at(1), Qt::Key_Space);
        const QStringList chain = w.tabChain();
        for (const char *name : {"backButton", "clientField", "toggleAllButton", "previewButton"})
            QVERIFY2(chain.contains(QLatin1String(name)), qPrintable(chain.join(',')));
        // All three tiles share the object name "serviceCheckTile", so the check counts them
        // instead of looking for one.
        QVERIFY2(chain.count(QStringLiteral("serviceCheckTile")) == 3, qPrintable(chain.join(QLatin1Char(','))));
        // Enter on the preview button opens the preview; Escape comes back with the choice kept.
        s->previewButton()->setFocus();
        // Return on the focused button opens the preview at once; the current page is read without
        // waiting.
        QTest::keyClick(s->previewButton(), Qt::Key_Return);
        auto *preview = qobject_cast<RateCardPreview *>(w.router->currentPage());
        QVERIFY(preview);
        QCOMPARE(preview->width(), size.width());
        preview->setFocus();
        // Escape closes the preview. The wait then expects the screen back with only b ticked.
        QTest::keyClick(preview, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return w.router->currentPage() == s; }, 2000));
        QCOMPARE(s->selectedIds(), (QSet<QString>{"b"}));
        s->setFocus();
        // Escape on the screen itself leaves it, landing on "/home".
        QTest::keyClick(s, Qt::Key_Escape);
        QCOMPARE(w.router->location(), QStringLiteral("/home"));
    }

    // The long client name is cut in the title bar rather than pushing the page wider.
    void aLongClientNameIsCutInTheTitle()
    {
        // Builds the preview directly from a bare container with no harness or server, and with an
        // empty service list, so only the client name shapes the title.
        Business business;
        business.name = QStringLiteral("Rao Interiors");
        Client client;
        client.id = QStringLiteral("c9");
        client.name = QStringLiteral("Acme Builders and Interior Contractors Private Limited of Greater Bengaluru");
        state::ProviderContainer container;
        PdfWindow w(container, QSize(380, 600));
        auto *page = new RateCardPreview(*w.router, business, client, {});
        // The page is handed to the router as a QVariant-wrapped widget under its route.
        w.router->push(QStringLiteral("/rate-card/preview"), QVariant::fromValue<QWidget *>(page));
        QTest::qWait(50);
        const QString shown = page->findChild<AppBar *>()->title();
        QVERIFY(shown.startsWith(QStringLiteral("Rate Card — Acme")));
        // The title keeps its start and ends in an ellipsis, which shows the client name was
        // elided to fit 380 pixels.
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        QVERIFY(page->width() <= 380);
    }
};

// QTEST_MAIN creates the application and runs each private slot, including every data row, calling
// init before each.
QTEST_MAIN(TestRateCardExport)
#include "tst_rate_card_export.moc"

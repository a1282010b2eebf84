// The clients screen, the add-client form and a client's screen in the app's route table, against a
// scripted server: what they show, what they send, where they go, and what they refresh.

#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/async_view.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/list_tile_card.h"
#include "core/widgets/status_chip.h"
#include "features/clients/data/clients_providers.h"
#include "features/clients/presentation/add_client_screen.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/client_detail_screen.h"
#include "features/clients/presentation/clients_screen.h"
#include "clients_fixture.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using clientstest::clientJson;
using clientstest::ClientsFixture;
using clientstest::page;
using clientstest::someClients;
using testsupport::RecordedRequest;
using testsupport::Reply;

namespace {

// Drives the clients screen, the add and edit form and a client's screen through the fixture's
// router and window while the fixture's server replies from scripts. Each test then checks widgets
// found by object name, the request bodies and queries the server recorded, and where the router
// ends up. The helpers at the top turn a screen into its cards or card names, turn the recorded
// GET /clients requests into a list of search terms, and type, read and click by object name. A
// list asking again shows up as one more entry from searches, which is how refreshes are counted.
// init sets the dialog's scripted answer to false before every test, so a confirm dialog that a
// test does not script is declined.
QList<ClientCard *> cards(QWidget *screen) { return screen->findChildren<ClientCard *>(); }

// Reads each card's client name in the order findChildren returns the cards, so an empty list
// means no card is on screen.
QStringList names(QWidget *screen)
{
    QStringList out;
    for (ClientCard *c : cards(screen))
        out << c->client().name;
    return out;
}

// One entry per recorded GET /clients, in recording order: the decoded search value, or "<all>"
// when the request has no search item at all. A search item with empty text still gives "" rather
// than "<all>", which keeps "asked with empty text" apart from "asked for everyone".
QStringList searches(const ClientsFixture &f)
{
    QStringList out;
    for (const RecordedRequest &r : f.h.server.requests("GET", "/clients"))
        out << (r.query.hasQueryItem("search") ? r.query.queryItemValue("search", QUrl::FullyDecoded) : QStringLiteral("<all>"));
    return out;
}

// Returns null if no ClientsScreen was built. Otherwise it waits up to five seconds for the body
// to leave the loading face and ignores a timeout, so a caller still gets the screen to inspect.
ClientsScreen *openClients(ClientsFixture &f)
{
    f.router.go(QStringLiteral("/clients"));
    f.show();
    auto *s = f.w.window.findChild<ClientsScreen *>();
    // The first answer has arrived (a test that scripts no answer sees the loading face).
    if (s)
        (void)QTest::qWaitFor([s] { return s->body()->face() != AsyncView::Face::Loading; }, 5000);
    return s;
}

// Sends real key clicks to the field's inner line edit rather than setting its text, so the field
// reacts as it does to typing and the keys add to any text already there.
void type(QWidget *screen, const char *field, const QString &text)
{
    QTest::keyClicks(screen->findChild<AppTextField *>(QString::fromLatin1(field))->lineEdit(), text);
}

// Returns the field's text as the form holds it, untrimmed, so trailing blanks can be checked.
QString fieldText(QWidget *screen, const char *field)
{
    return screen->findChild<AppTextField *>(QString::fromLatin1(field))->text();
}

// QVERIFY2 returns from this helper only, so a missing widget fails the test while the calling
// test keeps running.
void click(QWidget *screen, const char *name)
{
    auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name));
    QVERIFY2(w, name);
    QTest::mouseClick(w, Qt::LeftButton);
}

// Two quotations and one invoice for one owner. The totals 1180, 500.5 and 123456.5 are expected
// on the detail screen as ₹1,180.00, ₹500.50 and ₹1,23,456.50, the last grouped in the Indian
// style.
QJsonObject documentsJson()
{
    const QJsonObject owner = clientJson("c1", "Acme");
    return QJsonObject{
        {"quotations", QJsonArray{QJsonObject{{"id", "q1"}, {"number", "QT-0001"}, {"status", "sent"}, {"client", owner}, {"total", 1180}},
                                  QJsonObject{{"id", "q2"}, {"number", "QT-0002"}, {"status", "accepted"}, {"client", owner}, {"total", 500.5}}}},
        {"invoices", QJsonArray{QJsonObject{{"id", "i1"}, {"number", "INV-0001"}, {"status", "partial"}, {"client", owner}, {"total", 123456.5}}}}};
}

} // namespace

// Each slot builds its own ClientsFixture, so scripted replies, recorded requests and router state
// do not carry from one test to the next.
class TestClientsScreens : public QObject {
    Q_OBJECT

private slots:
    void init() { AppDialog::setNextAnswer(false); }

    // The count line is singular at one and plural otherwise, and zero shows the empty-state
    // wording instead of "0 clients".
    void listShowsCardsCountAndEmptyState_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << "No clients yet";
        QTest::newRow("one") << 1 << "1 client";
        QTest::newRow("twelve") << 12 << "12 clients";
    }
    // With a count of zero an EmptyState must exist, and with any other count it must not; the
    // only request made is the first, unfiltered one.
    void listShowsCardsCountAndEmptyState()
    {
        QFETCH(int, count);
        QFETCH(QString, line);
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(count))));
        auto *s = openClients(f);
        QVERIFY(s);
        QCOMPARE(s->countText(), line);
        QCOMPARE(cards(s).size(), count);
        auto *empty = s->findChild<EmptyState *>();
        QCOMPARE(empty != nullptr, count == 0);
        if (empty) {
            QCOMPARE(empty->title(), QStringLiteral("No clients yet"));
            QCOMPARE(empty->message(), QStringLiteral("Add your first client to get started."));
        }
        QCOMPARE(searches(f), QStringList{"<all>"});
    }

    // A list that could not be loaded has no count: the header says so, never "No clients yet".
    void aListThatFailsToLoadIsNotCalledEmpty()
    {
        ClientsFixture f;
        // A 500 reply with an error body. openClients returns once the body leaves the loading
        // face, and QTRY_COMPARE then waits for the header to change.
        f.h.server.on("GET", "/clients", Reply::json(500, QJsonObject{{QStringLiteral("error"), QJsonObject{
            {QStringLiteral("code"), QStringLiteral("INTERNAL_ERROR")},
            {QStringLiteral("message"), QStringLiteral("Something went wrong on the server.")}}}}));
        auto *s = openClients(f);
        QVERIFY(s);
        QTRY_COMPARE(s->countText(), QStringLiteral("Clients could not be loaded"));
        // Passes when there is no empty state, or when there is one with some other title.
        QVERIFY(!s->findChild<EmptyState *>() || s->findChild<EmptyState *>()->title() != QStringLiteral("No clients yet"));
    }

    // Three keystrokes make three requests. The answers come back in reverse order, and only the
    // last text's answer is shown.
    void searchSendsEveryKeystrokeAndShowsOnlyTheLastAnswer()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", [](const RecordedRequest &r) {
            const QString term = r.query.queryItemValue("search", QUrl::FullyDecoded);
            if (term.isEmpty())
                return Reply::json(200, page(someClients(5)));
            // "a" waits 600 ms and "ac" 300 ms, so the replies arrive in the order acm, ac, a, the
            // reverse of the requests.
            const int delay = term == "a" ? 600 : term == "ac" ? 300 : 0;
            QJsonArray hits;
            // A term of length n gets 4 - n hits: "a" three, "ac" two, and "acm" exactly one,
            // named "acm hit 0".
            for (int i = 0; i < 4 - int(term.size()); ++i)
                hits.append(clientJson(QStringLiteral("%1-%2").arg(term).arg(i), QStringLiteral("%1 hit %2").arg(term).arg(i)));
            return Reply::json(200, page(hits)).after(delay);
        });
        auto *s = openClients(f);
        // openClients already waited for the first answer, so the unfiltered count is in place
        // without a retry.
        QCOMPARE(s->countText(), QStringLiteral("5 clients"));
        click(s, "searchToggle");
        QVERIFY(s->isSearchMode());
        QTRY_VERIFY(s->searchField()->isVisible());
        // Typed as a person types: the app gets a turn between keystrokes.
        for (const QChar c : QStringLiteral("acm")) {
            QTest::keyClick(s->searchField(), c.toLatin1());
            QTest::qWait(20);
        }
        // The provider holds the full text right after typing, before any reply has come back.
        QCOMPARE(f.h.container.read(clientSearchProvider), QStringLiteral("acm"));
        // Each keystroke made its own request: quick keystrokes are not merged into one.
        QTRY_COMPARE(searches(f), (QStringList{"<all>", "a", "ac", "acm"}));
        QTRY_COMPARE(names(s), QStringList{"acm hit 0"});
        QCOMPARE(s->countText(), QStringLiteral("1 client"));
        // The older answers arrive later and change nothing.
        QTest::qWait(800);
        QCOMPARE(names(s), QStringList{"acm hit 0"});
        QCOMPARE(s->countText(), QStringLiteral("1 client"));
    }

    void searchWithoutHitsSaysSo()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", [](const RecordedRequest &r) {
            // A searched request gets an empty page and an unsearched one gets three clients.
            return Reply::json(200, page(r.query.hasQueryItem("search") ? QJsonArray{} : someClients(3)));
        });
        auto *s = openClients(f);
        click(s, "searchToggle");
        QTest::keyClicks(s->searchField(), QStringLiteral("zz"));
        QTRY_VERIFY(s->findChild<EmptyState *>());
        QCOMPARE(s->findChild<EmptyState *>()->title(), QStringLiteral("No clients found"));
        QCOMPARE(s->findChild<EmptyState *>()->message(), QStringLiteral("Try a different search term."));
        // The search empty state has its own title and message, but the header count reads the
        // same as for an empty list.
        QCOMPARE(s->countText(), QStringLiteral("No clients yet"));
    }

    void closingSearchClearsTextAndListsEveryone()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", [](const RecordedRequest &r) {
            // A searched request gets one client and an unsearched one four, so the card count
            // shows which reply is on screen.
            return Reply::json(200, page(r.query.hasQueryItem("search") ? someClients(1) : someClients(4)));
        });
        auto *s = openClients(f);
        click(s, "searchToggle");
        QTest::keyClicks(s->searchField(), QStringLiteral("b"));
        QTRY_COMPARE(cards(s).size(), 1);
        // Closing the search clears the field and the provider and asks for everyone again, which
        // is the third entry, "<all>".
        click(s, "searchToggle");
        QVERIFY(!s->isSearchMode());
        QCOMPARE(s->searchField()->text(), QString());
        QCOMPARE(f.h.container.read(clientSearchProvider), QString());
        QTRY_COMPARE(cards(s).size(), 4);
        QCOMPARE(searches(f), (QStringList{"<all>", "b", "<all>"}));
        QTRY_VERIFY(!s->searchField()->isVisible());
        // Opening and closing an unused search asks nothing more.
        click(s, "searchToggle");
        click(s, "searchToggle");
        // The short wait lets any request from the extra toggles be recorded before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(searches(f).size(), 3);
    }

    void leavingTheAreaForgetsTheSearch()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(2))));
        auto *s = openClients(f);
        click(s, "searchToggle");
        QTest::keyClicks(s->searchField(), QStringLiteral("x"));
        // Waits until the search request is recorded before navigating away.
        QTRY_COMPARE(searches(f).size(), 2);
        f.router.go(QStringLiteral("/dashboard"));
        // Moving to another route drops the search provider from the container; the wait allows
        // for that to happen after the route change.
        QTRY_VERIFY(!f.h.container.exists(clientSearchProvider));
        // The screen is opened again in browse mode, and its newest request carries no search.
        s = openClients(f);
        QVERIFY(!s->isSearchMode());
        QCOMPARE(searches(f).last(), QStringLiteral("<all>"));
    }

    void cardAndAddButtonNavigate()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(3))));
        // The detail read never gets a reply: this test only checks that the route opens the
        // detail page, not what the page shows.
        f.h.server.on("GET", "/clients/c2", Reply::noAnswer());
        auto *s = openClients(f);
        QTest::mouseClick(cards(s).at(2), Qt::LeftButton);
        QCOMPARE(f.router.location(), QStringLiteral("/clients/c2"));
        QVERIFY(f.page<ClientDetailScreen>());
        // s is used again after pop, so going back from the pushed route leaves the same list
        // screen in place.
        f.router.pop();
        click(s, "addClientButton");
        QCOMPARE(f.router.location(), QStringLiteral("/clients/new"));
        QVERIFY(f.page<AddClientScreen>());
    }

    void failedLoadOffersRetry()
    {
        ClientsFixture f;
        // The replies in the list are used one per request: the first load gets a 500 with a
        // message, and the retry gets two clients.
        f.h.server.on("GET", "/clients", QList<Reply>{Reply::error(500, "The service is down for maintenance."),
                                                      Reply::json(200, page(someClients(2)))});
        auto *s = openClients(f);
        // openClients already waited past loading, so the error face is there at once, showing the
        // service's message as sent.
        QCOMPARE(s->body()->face(), AsyncView::Face::Error);
        QCOMPARE(s->body()->errorText(), QStringLiteral("The service is down for maintenance."));
        // The retry button belongs to the async body, so it is looked up there.
        click(s->body(), "retryButton");
        QTRY_COMPARE(cards(s).size(), 2);
    }

    // An empty name and a name made only of blanks are both refused, so the check trims the name
    // before testing it.
    void nameIsRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    void nameIsRequired()
    {
        QFETCH(QString, name);
        ClientsFixture f;
        f.router.go(QStringLiteral("/clients/new"));
        f.show();
        auto *s = f.page<AddClientScreen>();
        type(s, "nameField", name);
        type(s, "emailField", QStringLiteral("a@acme.in"));
        click(s, "saveButton");
        QCOMPARE(AppSnack::currentMessage(s), QStringLiteral("Client name is required"));
        // The snack shows at once on click; the short wait gives a stray POST time to be recorded
        // before checking that none was sent.
        QTest::qWait(50);
        QVERIFY(f.h.server.requests("POST", QStringLiteral("/clients")).isEmpty());
        QVERIFY(!s->isSaving());
    }

    // Trimmed texts, blank ones as null (never ""), every key present; then the form closes and
    // both lists ask again.
    void savesTrimmedFieldsBlankOnesAsNull()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(1))));
        // The 150 ms delay keeps the save in flight long enough to see isSaving and the ignored
        // second click.
        f.h.server.on("POST", "/clients", Reply::json(201, clientJson("c9", "Acme Interiors")).after(150));
        // The handle is kept in pickers so the listener lasts to the end of the test; it makes the
        // all-clients list one of the lists expected to ask again.
        const auto pickers = f.h.container.listen(clientsAllProvider, [](const auto &) {});
        openClients(f);
        f.router.push(QStringLiteral("/clients/new"));
        auto *s = f.page<AddClientScreen>();
        type(s, "nameField", QStringLiteral("  Acme Interiors "));
        type(s, "contactField", QStringLiteral("   "));
        type(s, "phoneField", QStringLiteral(" 98200 12345"));
        type(s, "cityField", QStringLiteral("Pune "));
        type(s, "gstinField", QStringLiteral("27aabcu9603r1zn"));
        click(s, "saveButton");
        QVERIFY(s->isSaving());
        click(s, "saveButton"); // busy: ignored
        // A successful save returns the router to the list that pushed the form.
        QTRY_COMPARE(f.router.location(), QStringLiteral("/clients"));
        QCOMPARE(f.h.server.requests("POST", "/clients").size(), 1);
        // Keys come in a fixed order. The blank contact and the untouched email, address and notes
        // are all null, and the GSTIN is sent in lower case, as it was typed.
        QCOMPARE(f.h.server.requests("POST", "/clients").first().body,
                 QByteArray(R"({"name":"Acme Interiors","contact_name":null,"email":null,"phone":"98200 12345",)"
                            R"("gstin":"27aabcu9603r1zn","address":null,"city":"Pune","notes":null})"));
        // The screen's list and the pickers' list (asked once before) both ask again.
        QTRY_COMPARE(searches(f).size(), 4);
    }

    void refusedSaveShowsTheServiceMessageAndKeepsTheForm()
    {
        ClientsFixture f;
        const QString message = QStringLiteral("This GSTIN is not valid: a character seems to be mistyped.");
        // A 422 reply with a code: the screen shows the service's message unchanged rather than
        // its own text.
        f.h.server.on("POST", "/clients", Reply::error(422, message, "VALIDATION_ERROR"));
        f.router.go(QStringLiteral("/clients/new"));
        f.show();
        auto *s = f.page<AddClientScreen>();
        type(s, "nameField", QStringLiteral("Acme"));
        type(s, "gstinField", QStringLiteral("27AABCU9603R1ZX"));
        click(s, "saveButton");
        // Waiting for saving to end means the reply has been handled before the checks run.
        QTRY_VERIFY(!s->isSaving());
        QCOMPARE(AppSnack::currentMessage(s), message);
        QCOMPARE(f.router.location(), QStringLiteral("/clients/new"));
        // The form keeps what was typed, including the GSTIN that was refused.
        QCOMPARE(fieldText(s, "nameField"), QStringLiteral("Acme"));
        QCOMPARE(fieldText(s, "gstinField"), QStringLiteral("27AABCU9603R1ZX"));
    }

    void backClosesWithoutSaving()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(1))));
        openClients(f);
        f.router.push(QStringLiteral("/clients/new"));
        auto *s = f.page<AddClientScreen>();
        type(s, "nameField", QStringLiteral("Acme"));
        click(s, "backButton");
        QCOMPARE(f.router.location(), QStringLiteral("/clients"));
        // Back leaves without sending anything, even though a name was typed.
        QVERIFY(f.h.server.requests("POST", "/clients").isEmpty());
    }

    // "Edit" opens the add form filled in with the client. Saving sends every field, what the form
    // does not show (the notes) as it was; on success the client's screen comes back read again with
    // the lists, and says so; a refusal keeps the form as typed.
    void editSendsEveryFieldAndRefreshes_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<QString>("notice");
        const QString refusal = QStringLiteral("This GSTIN is not valid: a character seems to be mistyped.");
        // Each row gives the PUT reply, where the router should end up, and the snack text
        // expected on the window.
        QTest::newRow("saved") << Reply::json(200, clientJson("c1", "Acme Interiors")) << "/clients/c1" << "Client updated";
        QTest::newRow("refused") << Reply::error(422, refusal, "VALIDATION_ERROR") << "/clients/c1/edit" << refusal;
    }
    void editSendsEveryFieldAndRefreshes()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, landing);
        QFETCH(QString, notice);
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(2))));
        // The stored client has a contact, a city, a GSTIN and notes, so the PUT can show which of
        // them the edits change and which pass through.
        f.h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme", {{"contact_name", "Ravi"}, {"city", "Pune"},
                                                                                      {"gstin", "27AABCU9603R1ZX"}, {"notes", "Pays late"}})));
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        // The 100 ms delay keeps the save in flight for the isSaving check just after the click.
        f.h.server.on("PUT", "/clients/c1", reply.after(100));
        const auto pickers = f.h.container.listen(clientsAllProvider, [](const auto &) {});
        openClients(f);
        f.router.push(QStringLiteral("/clients/c1"));
        auto *detail = f.page<ClientDetailScreen>();
        // Edit is clicked only after the detail has its data, so the form can be filled from it.
        QTRY_COMPARE(detail->body()->face(), AsyncView::Face::Data);
        click(detail, "editButton");
        QCOMPARE(f.router.location(), QStringLiteral("/clients/c1/edit"));
        auto *s = f.page<AddClientScreen>();
        QVERIFY(s && s->isEditing());
        QCOMPARE(s->findChild<QLabel *>("screenTitle")->text(), QStringLiteral("Edit client"));
        QCOMPARE(s->findChild<AppButton *>("saveButton")->text(), QStringLiteral("Save changes"));
        // The fields fill after the route opens, so the first check waits and the rest are then in
        // place.
        QTRY_COMPARE(fieldText(s, "nameField"), QStringLiteral("Acme"));
        QCOMPARE(fieldText(s, "contactField"), QStringLiteral("Ravi"));
        QCOMPARE(fieldText(s, "cityField"), QStringLiteral("Pune"));
        // The client has no email, so the email field stays empty.
        QCOMPARE(fieldText(s, "emailField"), QString());
        // Counts are taken after all loading is done, so the checks below measure only what the
        // save causes.
        const int listsBefore = int(searches(f).size());
        const int readsBefore = int(f.h.server.requests("GET", "/clients/c1").size());

        // Typing adds to "Acme" and gives "Acme Interiors ", which the body must send trimmed as
        // "Acme Interiors".
        type(s, "nameField", QStringLiteral(" Interiors "));
        // setText replaces the text outright; the cleared city is sent as null.
        s->findChild<AppTextField *>("cityField")->setText(QString());
        s->findChild<AppTextField *>("gstinField")->setText(QStringLiteral("27AABCU9603R1ZN"));
        click(s, "saveButton");
        QVERIFY(s->isSaving());
        QTRY_COMPARE(f.h.server.requests("PUT", "/clients/c1").size(), 1);
        const bool saved = landing == QLatin1String("/clients/c1");
        // On a refusal the router stays on the form, so waiting for saving to end makes sure the
        // reply was handled.
        if (!saved)
            QTRY_VERIFY(!s->isSaving());
        QTRY_COMPARE(f.router.location(), landing);
        // Both rows send the same body, so a refused save is checked against exactly what was
        // sent.
        QCOMPARE(f.h.server.requests("PUT", "/clients/c1").first().body,
                 QByteArray(R"({"name":"Acme Interiors","contact_name":"Ravi","email":null,"phone":null,)"
                            R"("gstin":"27AABCU9603R1ZN","address":null,"city":null,"notes":"Pays late"})"));
        // The snack is looked up on the window because after a successful save the form is gone.
        QTRY_COMPARE(AppSnack::currentMessage(&f.w.window), notice);
        QVERIFY(f.h.server.requests("POST", "/clients").isEmpty());
        if (saved) {
            // A successful save reads the client once more and asks both lists again, the screen's
            // and the all-clients one.
            QTRY_COMPARE(int(f.h.server.requests("GET", "/clients/c1").size()), readsBefore + 1);
            QTRY_COMPARE(int(searches(f).size()), listsBefore + 2);
        } else {
            // After a refusal the name keeps its trailing blank, as typed.
            QCOMPARE(fieldText(s, "nameField"), QStringLiteral("Acme Interiors "));
            QCOMPARE(int(searches(f).size()), listsBefore);
        }
    }

    // Opened on its own, the form waits greyed for the client; one that cannot be read is never sent.
    void editFormWaitsForTheClient_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("filled");
        // Both replies wait 200 ms, so the disabled form can be checked before any answer arrives.
        QTest::newRow("read") << Reply::json(200, clientJson("c1", "Acme")).after(200) << true;
        QTest::newRow("gone") << Reply::error(404, "This client does not exist.", "NOT_FOUND").after(200) << false;
    }
    void editFormWaitsForTheClient()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, filled);
        ClientsFixture f;
        f.h.server.on("GET", "/clients/c1", reply);
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        // The edit route is opened directly, with no client screen before it, so the form reads
        // the client itself.
        f.router.go(QStringLiteral("/clients/c1/edit"));
        f.show();
        auto *s = f.page<AddClientScreen>();
        auto *form = s->findChild<QWidget *>("clientForm");
        QVERIFY(!form->isEnabled());
        if (filled) {
            QTRY_VERIFY(form->isEnabled());
            QCOMPARE(fieldText(s, "nameField"), QStringLiteral("Acme"));
        } else {
            QTRY_COMPARE(AppSnack::currentMessage(s), QStringLiteral("This client does not exist."));
            QVERIFY(!form->isEnabled());
            // Calling save directly gets past the disabled form, so this checks that the screen
            // itself refuses to send.
            s->save();
            QTest::qWait(50);
            QVERIFY(f.h.server.requests("PUT", "/clients/c1").isEmpty());
        }
    }

    void detailShowsRowsAndDocumentsInOrder()
    {
        ClientsFixture f;
        f.h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme", {{"contact_name", "Ravi"}, {"email", "a@acme.in"},
                                                                                      {"phone", "98200"}, {"gstin", "27AABCU9603R1ZN"},
                                                                                      {"address", "12 MG Road"}, {"city", "Pune"}})));
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, documentsJson()));
        f.router.go(QStringLiteral("/clients/c1"));
        f.show();
        auto *s = f.page<ClientDetailScreen>();
        QTRY_COMPARE(s->body()->face(), AsyncView::Face::Data);
        QCOMPARE(s->findChild<QLabel *>("clientName")->text(), QStringLiteral("Acme"));
        QCOMPARE(s->findChild<QLabel *>("clientContact")->text(), QStringLiteral("Ravi"));
        QStringList rows;
        // The rows are read in this listed order; only the GSTIN row adds a prefix to its value.
        for (const char *row : {"emailRow", "phoneRow", "addressRow", "gstinRow"})
            rows << s->findChild<QWidget *>(row)->findChild<QLabel *>("infoText")->text();
        QCOMPARE(rows, (QStringList{"a@acme.in", "98200", "12 MG Road", "GSTIN: 27AABCU9603R1ZN"}));
        QStringList docs;
        // The expected list puts the quotations before the invoice, each in the order sent, which
        // is the order findChildren finds the cards in.
        for (auto *card : s->findChildren<ListTileCard *>("documentCard"))
            docs << card->title() + " | " + card->subtitle() + " | " + qobject_cast<StatusChip *>(card->trailing())->label();
        // Status labels are shown capitalised, so "sent" becomes "Sent".
        QCOMPARE(docs, (QStringList{"QT-0001 | ₹1,180.00 | Sent", "QT-0002 | ₹500.50 | Accepted", "INV-0001 | ₹1,23,456.50 | Partial"}));
        QVERIFY(!s->findChild<QLabel *>("noDocuments"));
        // The card at index 2 is the invoice, which opens the invoice route by its id, i1.
        QTest::mouseClick(s->findChildren<ListTileCard *>("documentCard").at(2), Qt::LeftButton);
        QTRY_COMPARE(f.router.location(), QStringLiteral("/invoices/i1"));
    }

    void detailWithoutDocumentsOrDetails()
    {
        ClientsFixture f;
        // Only a city is given, so the contact line and every optional row are left out rather
        // than shown blank.
        f.h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme", {{"city", "Pune"}})));
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        f.router.go(QStringLiteral("/clients/c1"));
        auto *s = f.page<ClientDetailScreen>();
        QTRY_COMPARE(s->body()->face(), AsyncView::Face::Data);
        QCOMPARE(s->findChild<QLabel *>("noDocuments")->text(), QStringLiteral("No quotations or invoices yet."));
        for (const char *absent : {"clientContact", "emailRow", "phoneRow", "addressRow", "gstinRow"})
            QVERIFY2(!s->findChild<QWidget *>(absent), absent);
    }

    void detailLoadFailureOffersRetry()
    {
        ClientsFixture f;
        // The first read gets a 404 with a message and the retry gets the client.
        f.h.server.on("GET", "/clients/c1", QList<Reply>{Reply::error(404, "This client does not exist."), Reply::json(200, clientJson("c1", "Acme"))});
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        f.router.go(QStringLiteral("/clients/c1"));
        auto *s = f.page<ClientDetailScreen>();
        QTRY_COMPARE(s->body()->face(), AsyncView::Face::Error);
        QCOMPARE(s->body()->errorText(), QStringLiteral("This client does not exist."));
        // The documents are not asked for while the client itself has failed to load.
        QCOMPARE(f.h.server.requests("GET", "/clients/c1/documents").size(), 0);
        click(s->body(), "retryButton");
        QTRY_COMPARE(s->body()->face(), AsyncView::Face::Data);
    }

    void removal_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("landing");
        // The cancelled row's reply is never used, because no DELETE is sent; a 204 with no body
        // counts as removed.
        QTest::newRow("cancelled") << false << Reply::raw(204, "", "") << "/clients/c1";
        QTest::newRow("removed") << true << Reply::raw(204, "", "") << "/clients";
        QTest::newRow("refused") << true << Reply::error(404, "This client does not exist.") << "/clients/c1";
    }
    void removal()
    {
        QFETCH(bool, confirm);
        QFETCH(Reply, reply);
        QFETCH(QString, landing);
        ClientsFixture f;
        f.h.server.on("GET", "/clients", Reply::json(200, page(someClients(2))));
        f.h.server.on("GET", "/clients/c1", Reply::json(200, clientJson("c1", "Acme")));
        f.h.server.on("GET", "/clients/c1/documents", Reply::json(200, QJsonObject{{"quotations", QJsonArray{}}, {"invoices", QJsonArray{}}}));
        f.h.server.on("DELETE", "/clients/c1", reply);
        const auto pickers = f.h.container.listen(clientsAllProvider, [](const auto &) {});
        openClients(f);
        f.router.push(QStringLiteral("/clients/c1"));
        auto *s = f.page<ClientDetailScreen>();
        QTRY_COMPARE(s->body()->face(), AsyncView::Face::Data);
        const int listsBefore = int(searches(f).size());
        // Scripts the confirm dialog's answer before the click opens it.
        AppDialog::setNextAnswer(confirm);
        click(s, "deleteButton");
        QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Remove client?"));
        QTRY_COMPARE(f.router.location(), landing);
        // The wait lets a late DELETE be recorded before the count is checked.
        QTest::qWait(100);
        QCOMPARE(f.h.server.requests("DELETE", "/clients/c1").size(), confirm ? 1 : 0);
        const bool removed = landing == "/clients";
        // Both the screen's list and the pickers' list ask again after a removal, and only then.
        QTRY_COMPARE(int(searches(f).size()), listsBefore + (removed ? 2 : 0));
        if (confirm && !removed) {
            QCOMPARE(AppSnack::currentMessage(s), QStringLiteral("This client does not exist."));
            // After a refusal the delete button is enabled again, so removal can be tried once
            // more.
            QVERIFY(s->findChild<QWidget *>("deleteButton")->isEnabled());
        }
    }
};

QTEST_MAIN(TestClientsScreens)
#include "tst_clients_screens.moc"

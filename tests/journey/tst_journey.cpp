// A business owner's first week, as they live it: signing up with the mailed code, describing the
// business, following the tour, setting up tax rates, services and clients — all through the app's
// own window against a real dorvelta-server with an empty database, by clicks and keys only. Each
// step checks what the screen shows and, where money is involved, what the service stored, and
// leaves a picture of the window in the build folder.

#include "app_shell/app_shell.h"
#include "core/router/router.h"
#include "core/tour/app_showcase.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/digit_box.h"
#include "features/auth/presentation/mode_tabs.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/clients_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/dashboard/presentation/dashboard_widgets.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/search_picker.h"
#include "features/documents/presentation/documents_screen.h"
#include "features/pdf/presentation/document_preview.h"
#include "features/pdf/presentation/pdf_preview_screen.h"
#include "features/settings/presentation/delete_account_sheet.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "features/settings/presentation/pdf_choice_cards.h"
#include "features/settings/presentation/settings_widgets.h"
#include "core/widgets/status_chip.h"
#include "features/documents/presentation/builder_screen.h"
#include "features/documents/presentation/builder_widgets.h"
#include "features/documents/presentation/line_item_sheet.h"
#include "features/documents/presentation/record_payment_sheet.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/services/presentation/service_card.h"
#include "features/services/presentation/services_screen.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "features/tax_rates/presentation/tax_rate_chips.h"
#include "features/tax_rates/presentation/tax_rates_screen.h"
#include "support/live_server.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <QTest>

namespace {

// Each grab is numbered in the order taken, so the folder reads as the journey.
void shot(QWidget *window, const QString &step)
{
    // Counts grabs across every call in this process and only grows, so the first call alone
    // (count still 0) empties the folder. Pictures from an earlier, longer run therefore never sit
    // among this run's.
    static int taken = 0;
    // The folder is fixed at build time by a macro, so the pictures land in the build tree and not
    // in a temporary folder.
    const QDir dir(QStringLiteral(DORVELTA_JOURNEY_PNG_DIR));
    if (taken == 0) {
        // Clearing and then recreating gives each run a fresh folder. mkpath also makes any
        // missing parent folders.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
    // Incremented before the name is built, so the first picture is numbered 01 and not 00.
    ++taken;
    // Sheets rise, cards fade in and the tour's tooltip grows: the picture is taken once they are still.
    QTest::qWait(500);
    // The number is padded to two digits with zeros. For example, the second grab with step
    // "sign-up" is saved as "02-sign-up.png", which sorts before "10-…". grab() paints the window
    // with all its children, including sheets and the tour overlay.
    window->grab().save(dir.filePath(QStringLiteral("%1-%2.png").arg(taken, 2, 10, QLatin1Char('0')).arg(step)));
}

// Clicks like a person: a left press and release at the widget's centre, in the widget's own
// coordinates.
void clickOn(QWidget *w)
{
    // A failed QVERIFY here returns only from this helper and the caller goes on. That is why
    // firstWeek checks QTest::currentTestFailed after every step.
    QVERIFY(w);
    // The empty modifier set means no Shift or Ctrl is held, so the click is not read as extending
    // a selection or as a shortcut.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Replaces the text of a field inside a sheet or form, key by key.
void typeInto(QWidget *parent, const char *field, const QString &text)
{
    // findChild searches all descendants by object name, so the field is found however deep it
    // sits in the sheet's layout.
    auto *f = parent->findChild<AppTextField *>(QString::fromLatin1(field));
    // The field's object name is the failure message, so a renamed field shows up directly in the
    // test log.
    QVERIFY2(f, field);
    // What is typed replaces the selection, as when a person selects a field's text and types over
    // it; no Backspace, which some key schemes read as "back".
    if (QLineEdit *line = f->lineEdit()) {
        // Selecting first makes the typed keys replace whatever the field held, such as a
        // prefilled price or quantity, rather than append to it.
        line->selectAll();
        QTest::keyClicks(line, text);
    } else {
        // Multi-line fields have no line edit. Their editor is treated as a plain-text editor and
        // gets the same select-then-type handling.
        auto *multi = qobject_cast<QPlainTextEdit *>(f->editor());
        multi->selectAll();
        QTest::keyClicks(multi, text);
    }
}

// The text of the first page of a PDF.
QString pdfText(const QByteArray &bytes)
{
    // The buffer and the document live only for this call, so the text is read out before they go.
    QBuffer buffer;
    buffer.setData(bytes);
    // QPdfDocument reads from an open device, so the buffer is opened read-only before the load.
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    // A failed load gives no pages, and then an empty string. Every "contains" check on the result
    // then fails with the empty text printed, instead of crashing on page 0.
    return doc.pageCount() > 0 ? doc.getAllText(0).text() : QString();
}

// The service may send amounts as JSON numbers or as strings. Going through QVariant turns both
// into a double: 51400 and "51400" both give 51400.0, and a missing key gives 0.0.
double number(const QJsonValue &v) { return v.toVariant().toDouble(); }

// One row of the rate card, holding the texts typed into the add-service sheet.
struct ServiceEntry {
    QString name;
    QString rate;
    QString unit;
    QString hsnSac;
};

// One client, holding the texts typed into the client form. The first two digits of each GSTIN are
// the state code that taxInvoiceToAnotherState relies on.
struct ClientEntry {
    QString name;
    QString contact;
    QString email;
    QString phone;
    QString city;
    QString gstin;
};

// A line as the owner adds it: from the rate card (`service` set, the price filled by it) or typed.
struct LineEntry {
    // The rate-card entry to pick. When empty, the line is typed by hand instead.
    QString service;
    // For picked lines this is what the form must show once the service fills it in. For typed
    // lines it is what gets typed.
    QString description;
    // Typed in both cases, after the description and price are set.
    QString quantity;
    // For picked lines this must equal the service's rate (e.g. "120"). For typed lines it is
    // typed.
    QString unitPrice;
};

// Four lines for Kapoor Residence, all at CGST 9 % + SGST 9 %:
// 240 × 120 + 600 × 25 + 6 × 850 + 1 × 2,500 = 51,400; tax 9,252 (4,626 each); total 60,652.
const QList<LineEntry> quotationLines = {{"False ceiling", "False ceiling", "240", "120"},
                                         {"Wall painting", "Wall painting", "600", "25"},
                                         {"Electrical work", "Electrical work", "6", "850"},
                                         {QString(), "Site cleaning", "1", "2500"}};

// The value of the labelled row of a totals card ("row:Subtotal", "taxRow:CGST").
QString rowValue(QWidget *root, const QString &row)
{
    // Each step can come back null: no page, no row with that object name, or no "rowValue" label
    // in it. Any miss gives an empty string, so a comparison fails instead of dereferencing null.
    QWidget *r = root ? root->findChild<QWidget *>(row) : nullptr;
    auto *value = r ? r->findChild<QLabel *>(QStringLiteral("rowValue")) : nullptr;
    return value ? value->text() : QString();
}

// The same address is used at sign-up and when signing in again, so the second sign-in reaches the
// account created at the start.
const QString ownerEmail = QStringLiteral("anil@rao.in");

} // namespace

// Only firstWeek is a slot. The steps are plain private methods, so QtTest cannot run them alone
// or in another order. Each step starts on the screen where the previous one stopped.
class TestJourney : public QObject {
    Q_OBJECT

private slots:
    // The single test function. It runs every step in order against one server and one window.
    void firstWeek();

private:
    // Needs an empty database: the app must open on onboarding, and the server's first mailed code
    // must belong to this sign-up.
    void signUp();
    void describeTheBusiness();
    void followTheTour();
    void addTaxRates();
    void addServices();
    void addClients();
    void homeCountsTheClients();
    // Sets quotationId, which sendAcceptConvert and documentsFoundByClient then use.
    void buildTheQuotation();
    // Sets invoiceId from the route the convert button leads to. Later steps read that invoice
    // back from the service.
    void sendAcceptConvert();
    void sendTheInvoiceAndGetPaid();
    void homeShowsTheTakings();
    void documentsFoundByClient();
    void fixAClientsAddress();
    void invoicePdfInBold();
    void signOutAndBackIn();
    // Expects to start on the home screen, where signOutAndBackIn leaves the window.
    void everythingStillThere();
    // Expects to start in Settings, where everythingStillThere leaves the window. It relies on the
    // rate card and on the second client's state code.
    void taxInvoiceToAnotherState();
    void deleteTheAccount();
    // Settings is the fifth area of the navigation bar (index 4).
    void openSettings();

    // Picks `label` in the open search picker, narrowing the list by typing `search` first.
    void pick(const QString &search, const QString &label);
    // The page's own back button, as the user leaves a pushed screen.
    void goBack(const QString &expected);
    // The home screen's "New Quotation" or "New Invoice", up to the builder inviting a client search;
    // null after a failure.
    BuilderScreen *newFromHome(DocumentType type);
    // Reads the status chip on the current page. It is empty when no chip exists yet, for example
    // while a page is loading, so the QTRY loops keep polling until the label appears.
    QString statusShown() const
    {
        auto *chip = app->page()->findChild<StatusChip *>(QStringLiteral("statusChip"));
        // The label comes from the chip's status through StatusChip::lookFor, so it is the text
        // the chip is set up to show for that status (e.g. "Draft").
        return chip ? StatusChip::lookFor(chip->status()).label : QString();
    }

    // Third segment of the route after saving, e.g. "/quotations/abc" gives "abc".
    QString quotationId;
    // Taken from the route the app opens after converting the quotation.
    QString invoiceId;

    // The stored list at `path` ("data" of the first page).
    QJsonArray stored(const QString &path) const
    {
        // Uses the access token the app stored in the shared map, so the service is asked as the
        // signed-in owner. Only "data" of the first page is read, which is enough for the few
        // records made here.
        return server.call("GET", path, {}, tokens->value(QStringLiteral("access_token"))).object().value(QStringLiteral("data")).toArray();
    }
    QJsonObject storedObject(const QString &path) const
    {
        // The whole response object, for single records such as "/business" or "/invoices/<id>"
        // that are not wrapped in a list.
        return server.call("GET", path, {}, tokens->value(QStringLiteral("access_token"))).object();
    }
    // Null when the shell is not shown (onboarding, sign-in, setup), or when the router's shell
    // widget is not an AppShell.
    TourNavBar *navBar() const
    {
        auto *shell = qobject_cast<AppShell *>(app->router().shellWidget());
        return shell ? shell->inner()->navBar() : nullptr;
    }
    // Indices as used here: 0 home, 1 documents, 2 clients, 3 services, 4 settings.
    void goToArea(int index, const QString &location)
    {
        // A failed check returns from this helper only, and the caller's later QTRY checks then
        // fail on the location.
        QVERIFY(navBar());
        clickOn(navBar()->item(index));
        // The click is done only once the route has changed, so the caller can look up the new
        // page right away.
        QTRY_COMPARE(app->location(), location);
    }

    // Owns the server process. It must start before the app exists, because the app is built with
    // its API base.
    testsupport::LiveServer server;
    // Shared with the app, which writes tokens into it on sign-in and clears them on sign-out. The
    // test reads the same map to call the service as the owner and to check that tokens were
    // dropped.
    std::shared_ptr<QMap<QString, QString>> tokens = std::make_shared<QMap<QString, QString>>();
    // Built in firstWeek only after the server is up, because the constructor needs the server's
    // API base.
    std::unique_ptr<testsupport::LiveApp> app;
};

void TestJourney::firstWeek()
{
    // Without the server nothing else can run, so a failed start ends the test at once.
    QVERIFY2(server.start(), "dorvelta-server did not start");
    // A fixed window size keeps the pictures and the tour's placement the same from run to run.
    app = std::make_unique<testsupport::LiveApp>(tokens, server.apiBase(), QSize(1280, 860));

    signUp();
    // A failed QVERIFY or QCOMPARE inside a step returns only from that step. Checking here stops
    // the journey before later steps act on a screen that never came up.
    if (QTest::currentTestFailed())
        return;
    describeTheBusiness();
    if (QTest::currentTestFailed())
        return;
    followTheTour();
    if (QTest::currentTestFailed())
        return;
    addTaxRates();
    if (QTest::currentTestFailed())
        return;
    addServices();
    if (QTest::currentTestFailed())
        return;
    addClients();
    if (QTest::currentTestFailed())
        return;
    homeCountsTheClients();
    if (QTest::currentTestFailed())
        return;
    buildTheQuotation();
    if (QTest::currentTestFailed())
        return;
    sendAcceptConvert();
    if (QTest::currentTestFailed())
        return;
    sendTheInvoiceAndGetPaid();
    if (QTest::currentTestFailed())
        return;
    homeShowsTheTakings();
    if (QTest::currentTestFailed())
        return;
    documentsFoundByClient();
    if (QTest::currentTestFailed())
        return;
    fixAClientsAddress();
    if (QTest::currentTestFailed())
        return;
    invoicePdfInBold();
    if (QTest::currentTestFailed())
        return;
    signOutAndBackIn();
    if (QTest::currentTestFailed())
        return;
    everythingStillThere();
    if (QTest::currentTestFailed())
        return;
    taxInvoiceToAnotherState();
    if (QTest::currentTestFailed())
        return;
    deleteTheAccount();
    if (QTest::currentTestFailed())
        return;
    // Tears the window down while the server is still running. After an early return the app is
    // kept until the test object is destroyed.
    app.reset();
}

void TestJourney::signUp()
{
    // The first screen can take a while, because the app first talks to the fresh server. Hence
    // the longer timeout.
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/onboarding"), 10000);
    shot(app->window.get(), "onboarding");
    app->click("getStartedButton");
    QTRY_COMPARE(app->location(), QString("/login"));

    // The first ModeTabs on the login page. Its sign-up tab shows the business and name fields
    // typed next.
    QTest::mouseClick(app->page()->findChild<ModeTabs *>()->signupTab(), Qt::LeftButton);
    app->type("businessNameField", QStringLiteral("Rao Interiors"));
    app->type("fullNameField", QStringLiteral("Anil Rao"));
    app->type("emailField", ownerEmail);
    shot(app->window.get(), "sign-up");
    // Asks the service to mail a code. The app then moves to code entry.
    app->click("sendCodeButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/otp-verify"), 10000);

    QString code;
    // Mail index 0 is the first mail the server sent, which is this sign-up's code. The assignment
    // sits inside the condition, so `code` keeps the value that ended the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!(code = server.codeAfter(0)).isEmpty(), 10000);
    // Code entry must put keyboard focus in a digit box by itself, because the code is typed into
    // whatever has focus.
    QTRY_VERIFY(qobject_cast<DigitBox *>(QApplication::focusWidget()));
    shot(app->window.get(), "code-entry");
    testsupport::typeIntoFocus(code);
    // A new account goes on to the business setup, not to the dashboard.
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/setup"), 10000);
}

void TestJourney::describeTheBusiness()
{
    // The business name typed at sign-up must come back in the setup's subline, which shows it
    // reached the service and the app.
    QTRY_COMPARE(app->find<QLabel>("subline")->text(),
                 QStringLiteral("Details for Rao Interiors — shown on every document you send."));
    app->type("phoneField", QStringLiteral("+91 98765 43210"));
    app->type("addressField", QStringLiteral("14 Hill Road, Bandra West"));
    app->type("cityField", QStringLiteral("Mumbai"));
    app->type("gstinField", QStringLiteral("27AAPFR1234K1ZX"));
    app->type("panField", QStringLiteral("AAPFR1234K"));
    shot(app->window.get(), "profile-setup");
    app->click("saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/dashboard"), 10000);
    // The dashboard must sit inside the shell with its navigation bar, which goToArea needs later.
    QVERIFY(app->router().isShellShown());

    // Checks what the service stored, not only what the window shows.
    const QJsonObject business = storedObject(QStringLiteral("/business"));
    QCOMPARE(business.value(QStringLiteral("gstin")).toString(), QStringLiteral("27AAPFR1234K1ZX"));
    QCOMPARE(business.value(QStringLiteral("pan")).toString(), QStringLiteral("AAPFR1234K"));
    QCOMPARE(business.value(QStringLiteral("city")).toString(), QStringLiteral("Mumbai"));
    // The app's own session copy of the business must hold the new GSTIN too, not only the
    // service.
    QCOMPARE(app->session().business->gstin.value_or(QString()), QStringLiteral("27AAPFR1234K1ZX"));
}

void TestJourney::followTheTour()
{
    TourScope *scope = nullptr;
    // The tour starts by itself on a new account's first visit to the dashboard. Waits for the
    // overlay to exist and to run.
    QTRY_VERIFY_WITH_TIMEOUT((scope = app->window->findChild<TourScope *>()) && scope->isRunning(), 10000);
    // Keys and titles pair up by index, one per tour step, in the order the tour must visit them.
    const QStringList keys = {"stats", "newQuote", "newInvoice", "docsNav", "clientsNav", "servicesNav", "settingsNav"};
    const QStringList titles = {"Business Overview", "New Quotation", "New Invoice", "Documents", "Clients", "Services",
                                "Brand & Settings"};
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(scope->currentKey()->name, keys.at(i));
        QCOMPARE(scope->tooltip()->title(), titles.at(i));
        // Each step must point at a widget that is actually shown, so the tooltip is never
        // anchored to something hidden.
        QVERIFY(scope->currentKey()->widget && scope->currentKey()->widget->isVisible());
        shot(app->window.get(), QStringLiteral("tour-%1").arg(keys.at(i)));
        // Clicks the overlay near its top-left corner, away from the tooltip. Each click must move
        // the tour one step on, and the click after the last step ends it.
        QTest::mouseClick(scope, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // After the last click the overlay must stop running and hide, leaving the dashboard usable.
    QVERIFY(!scope->isRunning());
    QVERIFY(!scope->isVisible());
    QCOMPARE(app->location(), QStringLiteral("/dashboard"));
}

void TestJourney::addTaxRates()
{
    // In Settings the owner adds the logo first, then opens the tax rates.
    openSettings();
    // The logo box shows up once Settings has loaded.
    LogoBox *logo = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((logo = app->page()->findChild<LogoBox *>()), 10000);
    QTemporaryDir pictures;
    // A plain 240 × 240 square is enough for an image file the app can upload and show.
    QImage picture(240, 240, QImage::Format_RGB32);
    picture.fill(QColor(0x3A, 0x3A, 0xE8));
    const QString logoFile = pictures.filePath(QStringLiteral("rao-logo.png"));
    // The file must exist before the dialog's answer is set, or the upload has nothing to read.
    QVERIFY(picture.save(logoFile));
    // Set before the click, so the file dialog the logo box opens gets this path without a person
    // choosing it.
    FileDialog::setNextFileName(logoFile);
    clickOn(logo);
    // The snack appears only after the upload finishes, hence the longer timeout.
    QTRY_COMPARE_WITH_TIMEOUT(AppSnack::currentMessage(app->page()), QStringLiteral("Logo updated"), 10000);
    QTRY_VERIFY(app->session().business->logoUrl.has_value());
    // The stored business must now carry a logo address, not only the session.
    QVERIFY(!storedObject(QStringLiteral("/business")).value(QStringLiteral("logo_url")).toString().isEmpty());
    // The box must also show the picture, which may arrive later than the snack.
    QTRY_VERIFY_WITH_TIMEOUT(!logo->image().isNull(), 10000);
    shot(app->window.get(), "settings-logo");

    app->click("taxRatesRow");
    QTRY_COMPARE(app->location(), QString("/tax-rates"));
    auto *screen = qobject_cast<TaxRatesScreen *>(app->page());
    QVERIFY(screen);
    // The empty database means no rates exist yet, and the count line says so.
    QTRY_COMPARE_WITH_TIMEOUT(screen->countLine()->text(), QStringLiteral("No tax rates yet"), 10000);

    // Both rates are 9 % and both are marked default, so later services and typed lines start with
    // both of them: 9 + 9 = 18 %.
    for (const char *name : {"CGST", "SGST"}) {
        app->click("addButton");
        AddTaxRateSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = app->window->findChild<AddTaxRateSheet *>()));
        typeInto(sheet, "nameField", QString::fromLatin1(name));
        typeInto(sheet, "rateField", QStringLiteral("9"));
        // The default switch is clicked once per rate, and the result is checked below on both the
        // cards and the service.
        clickOn(sheet->findChild<QAbstractButton *>(QStringLiteral("defaultSwitch")));
        shot(app->window.get(), QStringLiteral("tax-rate-%1").arg(QString::fromLatin1(name).toLower()));
        clickOn(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        // The sheet closes only after a successful save. Waiting for it keeps the next click on
        // "addButton" from reaching a sheet that is still open.
        QTRY_VERIFY_WITH_TIMEOUT(!app->window->findChild<AddTaxRateSheet *>(), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(screen->countLine()->text(), QStringLiteral("2 tax rates"), 10000);
    // The QTRY waits for the cards to be rebuilt after the second save, before the loop reads
    // them.
    QTRY_COMPARE(screen->findChildren<TaxRateCard *>().size(), 2);
    for (TaxRateCard *card : screen->findChildren<TaxRateCard *>()) {
        // Each card's tags must be exactly "Default", nothing more.
        QCOMPARE(card->tags(), QStringList{QStringLiteral("Default")});
        QCOMPARE(card->rateText(), QStringLiteral("9%"));
    }
    shot(app->window.get(), "tax-rates");
    const QJsonArray rates = stored(QStringLiteral("/tax-rates"));
    QCOMPARE(rates.size(), 2);
    for (const QJsonValue &r : rates) {
        QVERIFY(r.toObject().value(QStringLiteral("is_default")).toBool());
        QCOMPARE(number(r.toObject().value(QStringLiteral("rate"))), 9.0);
    }
    // Back in Settings, where goToArea can reach the navigation bar again.
    goBack(QStringLiteral("/settings"));
}

void TestJourney::addServices()
{
    goToArea(3, QStringLiteral("/services"));
    // The page is either the services screen itself or a widget that holds it, so both lookups are
    // tried.
    auto *screen = qobject_cast<ServicesScreen *>(app->page()->findChild<ServicesScreen *>());
    if (!screen)
        screen = qobject_cast<ServicesScreen *>(app->page());
    QVERIFY(screen);
    QTRY_COMPARE_WITH_TIMEOUT(screen->countLine()->text(), QStringLiteral("No services yet"), 10000);

    // Every service uses HSN/SAC 9954. taxInvoiceToAnotherState later checks that this code is
    // carried from the picked service into the invoice line.
    const QList<ServiceEntry> services = {{"False ceiling", "120", "Sqft", "9954"},
                                          {"Wall painting", "25", "Sqft", "9954"},
                                          {"Electrical work", "850", "Nos", "9954"}};
    for (const ServiceEntry &s : services) {
        clickOn(screen->findChild<QWidget *>(QStringLiteral("addButton")));
        AddServiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = app->window->findChild<AddServiceSheet *>()));
        // A new service starts with both default rates chosen.
        QTRY_VERIFY(sheet->chips());
        QCOMPARE(sheet->chips()->totalText(), QStringLiteral("Total: 18%"));
        typeInto(sheet, "nameField", s.name);
        typeInto(sheet, "rateField", s.rate);
        typeInto(sheet, "unitField", s.unit);
        typeInto(sheet, "hsnSacField", s.hsnSac);
        // Pictures are named by the service's first word lowered, e.g. "False ceiling" gives
        // "service-false".
        shot(app->window.get(), QStringLiteral("service-%1").arg(s.name.section(QLatin1Char(' '), 0, 0).toLower()));
        clickOn(sheet->findChild<AppButton *>(QStringLiteral("saveButton")));
        // Waits for the sheet to close, so the next pass finds the add button with no sheet in
        // front of it.
        QTRY_VERIFY_WITH_TIMEOUT(!app->window->findChild<AddServiceSheet *>(), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(screen->countLine()->text(), QStringLiteral("3 services"), 10000);
    QTRY_COMPARE(screen->findChildren<ServiceCard *>().size(), 3);
    for (ServiceCard *card : screen->findChildren<ServiceCard *>())
        QCOMPARE(card->taxTag(), QStringLiteral("CGST 9% + SGST 9%"));
    shot(app->window.get(), "services");

    const QJsonArray saved = stored(QStringLiteral("/services"));
    QCOMPARE(saved.size(), 3);
    // Each typed service is matched by name in the stored list, because the list's order is not
    // assumed. If names repeated, the last match would win.
    for (const ServiceEntry &s : services) {
        QJsonObject found;
        for (const QJsonValue &v : saved)
            if (v.toObject().value(QStringLiteral("name")).toString() == s.name)
                found = v.toObject();
        QVERIFY2(!found.isEmpty(), qPrintable(s.name));
        QCOMPARE(number(found.value(QStringLiteral("rate"))), s.rate.toDouble());
        QCOMPARE(found.value(QStringLiteral("unit")).toString(), s.unit);
        // The stored combined rate is 18 and the split has two components, as chosen by the
        // default rates.
        QCOMPARE(number(found.value(QStringLiteral("tax_rate"))), 18.0);
        QCOMPARE(found.value(QStringLiteral("tax_components")).toArray().size(), 2);
    }
}

void TestJourney::addClients()
{
    // The clients area is index 2 of the navigation bar.
    goToArea(2, QStringLiteral("/clients"));
    auto *screen = app->page()->findChild<ClientsScreen *>();
    if (!screen)
        screen = qobject_cast<ClientsScreen *>(app->page());
    QVERIFY(screen);
    // Waits for the first fetch, which on an empty database gives the empty-state text.
    QTRY_COMPARE_WITH_TIMEOUT(screen->countText(), QStringLiteral("No clients yet"), 10000);

    // The first client's GSTIN starts with 27, the business's own state code. The second starts
    // with 24, which makes an invoice to it cross state lines later.
    const QList<ClientEntry> clients = {
        {"Kapoor Residence", "Meera Kapoor", "meera@kapoor.in", "+91 99200 11223", "Pune", "27AABCU9603R1ZN"},
        {"Shah Textiles", "Rohan Shah", "rohan@shahtextiles.in", "+91 98250 44556", "Surat", "24AADCS5678L1ZU"}};
    for (const ClientEntry &c : clients) {
        // Adding a client opens a full-page form at its own route, not a sheet.
        clickOn(screen->findChild<QWidget *>(QStringLiteral("addClientButton")));
        QTRY_COMPARE(app->location(), QString("/clients/new"));
        app->type("nameField", c.name);
        app->type("contactField", c.contact);
        app->type("emailField", c.email);
        app->type("phoneField", c.phone);
        app->type("cityField", c.city);
        // Skipped for a client without a GSTIN, so the field is left empty rather than typed over
        // with nothing.
        if (!c.gstin.isEmpty())
            app->type("gstinField", c.gstin);
        shot(app->window.get(), QStringLiteral("client-%1").arg(c.name.section(QLatin1Char(' '), 0, 0).toLower()));
        app->click("saveButton");
        // Saving returns to the list. The next pass clicks the add button from there again.
        QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/clients"), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(screen->countText(), QStringLiteral("2 clients"), 10000);
    QStringList shown;
    for (ClientCard *card : screen->findChildren<ClientCard *>())
        shown << card->client().name;
    shown.sort();
    QCOMPARE(shown, (QStringList{"Kapoor Residence", "Shah Textiles"}));
    shot(app->window.get(), "clients");

    const QJsonArray saved = stored(QStringLiteral("/clients"));
    QCOMPARE(saved.size(), 2);
    // Only the first client's GSTIN and city are checked on the service. Other records pass
    // through the loop untouched.
    for (const QJsonValue &v : saved) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("name")).toString() == QLatin1String("Kapoor Residence")) {
            QCOMPARE(o.value(QStringLiteral("gstin")).toString(), QStringLiteral("27AABCU9603R1ZN"));
            QCOMPARE(o.value(QStringLiteral("city")).toString(), QStringLiteral("Pune"));
        }
    }
}

// Coming back to the home area fetches the figures again: the two clients are counted, and with no
// invoice yet nothing is taken or outstanding.
void TestJourney::homeCountsTheClients()
{
    // Coming back to the home area triggers a fresh fetch of the figures.
    goToArea(0, QStringLiteral("/dashboard"));
    StatsGrid *stats = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((stats = app->page()->findChild<StatsGrid *>()) && stats->isVisible(), 10000);
    // Waits on the clients figure because the figures arrive after the page shows. The other
    // values are read only once this one has updated.
    QTRY_COMPARE_WITH_TIMEOUT(stats->clients()->value(), QStringLiteral("2"), 10000);
    // Money is shown with the rupee sign and two decimals even at zero. The overdue figure is a
    // count, so it has no currency.
    QCOMPARE(stats->thisMonth()->value(), QStringLiteral("₹0.00"));
    QCOMPARE(stats->outstanding()->value(), QStringLiteral("₹0.00"));
    QCOMPARE(stats->overdue()->value(), QStringLiteral("0"));
    // The tour was seen: it does not start again.
    QTest::qWait(300);
    // The overlay still exists but must not be running, because the tour was already finished.
    QVERIFY(!app->window->findChild<TourScope *>()->isRunning());
    shot(app->window.get(), "home-with-clients");
}

void TestJourney::pick(const QString &search, const QString &label)
{
    SearchPickerSheet *sheet = nullptr;
    // The picker opens as a sheet on the window, not inside the page.
    QTRY_VERIFY_WITH_TIMEOUT((sheet = app->window->findChild<SearchPickerSheet *>()), 10000);
    QTest::qWait(400); // slides up
    auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("searchField"));
    QVERIFY(field);
    // Typed keys are added to the search field. The field is taken to start empty each time the
    // picker opens.
    QTest::keyClicks(field, search);
    QAbstractButton *row = nullptr;
    // Keeps the last visible row whose text equals the label. isVisibleTo(sheet) ignores whether
    // the sheet itself is shown yet, and counts only rows that would show with it, so rows the
    // search hid do not match.
    auto findRow = [&] {
        for (auto *r : sheet->findChildren<QAbstractButton *>(QStringLiteral("pickerRow")))
            if (r->isVisibleTo(sheet) && r->text() == label)
                row = r;
        return row != nullptr;
    };
    // Polls for up to five seconds while the list narrows, and stops as soon as a row matches.
    QTest::qWaitFor(findRow, 5000);
    // On failure, every button in the sheet is listed as name=text with "(hidden)" where it
    // applies, a picture is saved, and the search text is reported, so the log shows what the
    // picker offered.
    if (!row) {
        QStringList seen;
        for (auto *r : sheet->findChildren<QAbstractButton *>())
            seen << r->objectName() + QLatin1Char('=') + r->text() + (r->isVisibleTo(sheet) ? "" : "(hidden)");
        shot(app->window.get(), "picker-failed");
        QFAIL(qPrintable(QStringLiteral("no row %1 in the picker; rows: %2; search: %3").arg(label, seen.join(", "), field->text())));
    }
    // The search must narrow the list to exactly one entry. For example, "kap" must leave only the
    // first client.
    QCOMPARE(sheet->filtered().size(), 1);
    clickOn(row);
    // The sheet must close after the choice, so the caller sees the field updated.
    QTRY_VERIFY(!app->window->findChild<SearchPickerSheet *>());
}

void TestJourney::goBack(const QString &expected)
{
    // Uses the page's own back button, so the app's back handling decides where the user lands.
    app->click("backButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), expected, 10000);
}

BuilderScreen *TestJourney::newFromHome(DocumentType type)
{
    // The page is either the home screen itself or a widget holding it, so both lookups are tried.
    auto *home = qobject_cast<DashboardScreen *>(app->page());
    if (!home)
        home = app->page()->findChild<DashboardScreen *>();
    if (!home) {
        // QVERIFY returns with no value, which a function returning a pointer cannot do. Failures
        // are reported with qFail and then a null is returned, which the caller checks.
        QTest::qFail("no home screen", __FILE__, __LINE__);
        return nullptr;
    }
    // One flag chooses both the home-screen button and the route the builder must open at.
    const bool quotation = type == DocumentType::quotation;
    clickOn(quotation ? home->newQuotation() : home->newInvoice());
    const QString path = quotation ? QStringLiteral("/quotations/new") : QStringLiteral("/invoices/new");
    // qWaitFor returns false after five seconds without the route, and the actual location goes
    // into the failure message.
    if (!QTest::qWaitFor([&] { return app->location() == path; }, 5000)) {
        QTest::qFail(qPrintable(QStringLiteral("at %1, not %2").arg(app->location(), path)), __FILE__, __LINE__);
        return nullptr;
    }
    auto *builder = qobject_cast<BuilderScreen *>(app->page());
    if (!builder)
        builder = app->page()->findChild<BuilderScreen *>();
    // The field invites a search once the clients have arrived.
    if (!builder || !QTest::qWaitFor([&] { return builder->clientField()->shownText() == QLatin1String("Search and select a client"); },
                                     10000)) {
        // Covers two cases: no builder found on the page, and the client field never showing its
        // search invitation within ten seconds.
        QTest::qFail("the builder did not come up inviting a client search", __FILE__, __LINE__);
        return nullptr;
    }
    // Returned only when the builder is ready for a client to be picked.
    return builder;
}

// From the home screen's "New Quotation": the client through the picker, three lines from the rate
// card and one typed, a note; the running totals on screen, then the stored quotation.
void TestJourney::buildTheQuotation()
{
    BuilderScreen *builder = newFromHome(DocumentType::quotation);
    // A null builder means a failure was already recorded, so the step stops.
    if (!builder)
        return;
    QCOMPARE(builder->titleText(), QStringLiteral("New Quotation"));
    // Clicking the client field opens the search picker that pick() drives.
    clickOn(builder->clientField());
    pick(QStringLiteral("kap"), QStringLiteral("Kapoor Residence"));
    // pick() reports its own failures, so the step stops here rather than building a quotation
    // with no client.
    if (QTest::currentTestFailed())
        return;
    // The subtitle names the picked client, which shows the choice reached the builder.
    QTRY_COMPARE(builder->subtitleText(), QStringLiteral("For Kapoor Residence"));

    for (const LineEntry &line : quotationLines) {
        clickOn(builder->addItemButton());
        LineItemForm *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = app->window->findChild<LineItemForm *>()), 10000);
        // The form is ready once it shows either the tax chips or the service picker. Lines from
        // the rate card and typed lines both wait for this.
        QTRY_VERIFY(form->chips() || form->servicePicker()->isVisible());
        if (!line.service.isEmpty()) {
            QTRY_VERIFY(form->servicePicker()->isVisible());
            clickOn(form->servicePicker());
            // The first four letters of each service are typed: "Fals", "Wall" and "Elec". pick()
            // then requires each of them to narrow the list to exactly one.
            pick(line.service.left(4), line.service);
            if (QTest::currentTestFailed())
                return;
            // Picking a service fills in its name and rate. For example, "False ceiling" brings
            // the price "120" from the rate card.
            QTRY_COMPARE(form->descriptionField()->text(), line.description);
            QCOMPARE(form->unitPriceField()->text(), line.unitPrice);
        } else {
            typeInto(form, "descriptionField", line.description);
            typeInto(form, "unitPriceField", line.unitPrice);
            // A typed line starts with the default rates.
            QTRY_VERIFY(form->chips());
            QCOMPARE(form->chips()->totalText(), QStringLiteral("Total: 18%"));
        }
        // The quantity is typed last for both kinds of line, so the service or the typed price is
        // already set when the amount is worked out.
        typeInto(form, "quantityField", line.quantity);
        shot(app->window.get(), QStringLiteral("line-%1").arg(line.description.section(QLatin1Char(' '), 0, 0).toLower()));
        // The form must close before the next line, so the next findChild does not return the old
        // form.
        clickOn(form->submitButton());
        QTRY_VERIFY_WITH_TIMEOUT(!app->window->findChild<LineItemForm *>(), 10000);
    }
    // The four lines must appear as four cards, in the order they were added: the first from the
    // rate card and the last typed by hand.
    QTRY_COMPARE(builder->lineCards().size(), 4);
    QCOMPARE(builder->lineCards().at(0)->description(), QStringLiteral("False ceiling"));
    QCOMPARE(builder->lineCards().at(3)->description(), QStringLiteral("Site cleaning"));
    // Each pair is a label and its shown value: the subtotal, then one row per tax component, then
    // the total.
    const QList<QPair<QString, QString>> totals = builder->totalsRows();
    const QList<QPair<QString, QString>> expected = {{"Subtotal", "₹51,400.00"}, {"CGST", "₹4,626.00"},
                                                     {"SGST", "₹4,626.00"}, {"Total", "₹60,652.00"}};
    QCOMPARE(totals, expected);
    // The note is typed after the totals are checked, so it cannot change them. It is compared
    // with the stored value further down.
    typeInto(builder, "notesField", QStringLiteral("Materials and labour included."));
    shot(app->window.get(), "quotation-builder");

    clickOn(builder->saveButton());
    // Saving moves to the new quotation's detail route. Excluding "/quotations/new" keeps the
    // builder's own route from ending the wait.
    QTRY_VERIFY_WITH_TIMEOUT(app->location().startsWith(QLatin1String("/quotations/"))
                                 && app->location() != QLatin1String("/quotations/new"), 10000);
    // Splitting "/quotations/abc" on '/' gives "", "quotations" and "abc". Segment 2 is the id.
    quotationId = app->location().section(QLatin1Char('/'), 2, 2);
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), QStringLiteral("Draft"), 10000);
    // The detail screen calls its last row "Grand Total", while the builder calls it "Total".
    QCOMPARE(rowValue(app->page(), "row:Grand Total"), QStringLiteral("₹60,652.00"));
    QCOMPARE(rowValue(app->page(), "taxRow:CGST"), QStringLiteral("₹4,626.00"));
    shot(app->window.get(), "quotation-draft");

    const QJsonObject q = storedObject(QStringLiteral("/quotations/") + quotationId);
    QCOMPARE(q.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
    QCOMPARE(q.value(QStringLiteral("client")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Kapoor Residence"));
    QCOMPARE(q.value(QStringLiteral("items")).toArray().size(), 4);
    // The service's own figures must match the builder's: 51,400 before tax, 9,252 of tax and
    // 60,652 in all.
    QCOMPARE(number(q.value(QStringLiteral("subtotal"))), 51400.0);
    QCOMPARE(number(q.value(QStringLiteral("tax_amount"))), 9252.0);
    QCOMPARE(number(q.value(QStringLiteral("total"))), 60652.0);
    QCOMPARE(q.value(QStringLiteral("notes")).toString(), QStringLiteral("Materials and labour included."));
}

// Sent (the preview opens and the owner comes back), accepted, converted: the invoice replaces the
// quotation's screen and carries its lines and totals.
void TestJourney::sendAcceptConvert()
{
    const QString detail = QStringLiteral("/quotations/") + quotationId;
    // Sending opens the PDF preview at the detail route plus "/pdf".
    app->click("sendButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), detail + QStringLiteral("/pdf"), 10000);
    shot(app->window.get(), "quotation-preview");
    // Coming back from the preview returns to the quotation's detail, where the new status must
    // show.
    goBack(detail);
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), QStringLiteral("Sent"), 10000);
    QCOMPARE(storedObject(QStringLiteral("/quotations/") + quotationId).value(QStringLiteral("status")).toString(), QStringLiteral("sent"));
    // The accept button shows up only after the detail reloads as sent, so the test waits for it
    // before clicking.
    QTRY_VERIFY(app->find("acceptButton"));
    shot(app->window.get(), "quotation-sent");

    app->click("acceptButton");
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), QStringLiteral("Accepted"), 10000);
    QCOMPARE(storedObject(QStringLiteral("/quotations/") + quotationId).value(QStringLiteral("status")).toString(),
             QStringLiteral("accepted"));
    // The convert button shows up only after the detail reloads as accepted.
    QTRY_VERIFY(app->find("convertButton"));
    shot(app->window.get(), "quotation-accepted");

    app->click("convertButton");
    // Converting opens the new invoice's screen in place of the quotation's.
    QTRY_VERIFY_WITH_TIMEOUT(app->location().startsWith(QLatin1String("/invoices/")), 10000);
    invoiceId = app->location().section(QLatin1Char('/'), 2, 2);
    // A non-empty status shows that the invoice's detail has loaded. The exact status is checked
    // in the next step.
    QTRY_VERIFY_WITH_TIMEOUT(!statusShown().isEmpty(), 10000);
    QCOMPARE(rowValue(app->page(), "row:Grand Total"), QStringLiteral("₹60,652.00"));
    // Each carried line shows as one row on the invoice's detail.
    QCOMPARE(app->page()->findChildren<QWidget *>(QStringLiteral("lineItemRow")).size(), 4);
    shot(app->window.get(), "invoice-converted");

    const QJsonObject q = storedObject(QStringLiteral("/quotations/") + quotationId);
    QCOMPARE(q.value(QStringLiteral("status")).toString(), QStringLiteral("converted"));
    // The two records point at each other: the quotation names the invoice it became, and the
    // invoice names the quotation it came from.
    QCOMPARE(q.value(QStringLiteral("converted_to")).toString(), invoiceId);
    const QJsonObject inv = storedObject(QStringLiteral("/invoices/") + invoiceId);
    QCOMPARE(inv.value(QStringLiteral("quotation_id")).toString(), quotationId);
    QCOMPARE(number(inv.value(QStringLiteral("total"))), 60652.0);
    QCOMPARE(inv.value(QStringLiteral("items")).toArray().size(), 4);
}

// The invoice goes out, then two payments: 25,000 on account and the rest.
void TestJourney::sendTheInvoiceAndGetPaid()
{
    const QString detail = QStringLiteral("/invoices/") + invoiceId;
    // Only when the button still reads "Send to client" does the test go through the preview.
    // Either way the invoice must show as unpaid afterwards.
    if (app->find<AppButton>("sendButton")->text() == QLatin1String("Send to client")) {
        app->click("sendButton");
        QTRY_COMPARE_WITH_TIMEOUT(app->location(), detail + QStringLiteral("/pdf"), 10000);
        goBack(detail);
    }
    QTRY_COMPARE_WITH_TIMEOUT(statusShown(), QStringLiteral("Unpaid"), 10000);
    QCOMPARE(storedObject(QStringLiteral("/invoices/") + invoiceId).value(QStringLiteral("status")).toString(), QStringLiteral("unpaid"));
    shot(app->window.get(), "invoice-sent");

    // One row of the payment table. paid is the total received after this payment, not the amount
    // of the payment itself.
    struct Payment {
        QString amount;
        QString status;
        QString label;
        double paid;
        QString paidShown;
    };
    // 25,000 on account leaves the invoice partly paid. The second payment is 60,652 − 25,000 =
    // 35,652, which brings the amount paid to 60,652 and the invoice to paid.
    const QList<Payment> payments = {{"25000", "partial", "Partial", 25000, "₹25,000.00"},
                                     {"35652", "paid", "Paid", 60652, "₹60,652.00"}};
    for (const Payment &payment : payments) {
        // The button has to come back after each payment's reload before it can be clicked again.
        QTRY_VERIFY(app->find("recordPaymentButton"));
        app->click("recordPaymentButton");
        RecordPaymentSheet *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = app->window->findChild<RecordPaymentSheet *>()), 10000);
        typeInto(sheet, "amountField", payment.amount);
        shot(app->window.get(), QStringLiteral("payment-%1").arg(payment.status));
        clickOn(sheet->findChild<AppButton *>(QStringLiteral("savePaymentButton")));
        // The sheet closes only when the payment is saved. The status is read after that.
        QTRY_VERIFY_WITH_TIMEOUT(!app->window->findChild<RecordPaymentSheet *>(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(statusShown(), payment.label, 10000);
        const QJsonObject inv = storedObject(QStringLiteral("/invoices/") + invoiceId);
        QCOMPARE(inv.value(QStringLiteral("status")).toString(), payment.status);
        // The service keeps the running total: 25,000 after the first payment and 60,652 after the
        // second.
        QCOMPARE(number(inv.value(QStringLiteral("amount_paid"))), payment.paid);
        QTRY_COMPARE(rowValue(app->page(), "row:Amount paid"), payment.paidShown);
    }
    QCOMPARE(rowValue(app->page(), "row:Balance due"), QStringLiteral("₹0.00"));
    // With nothing left to pay, the record-payment button is gone.
    QVERIFY(!app->find("recordPaymentButton"));
    // Each recorded payment shows as its own row on the invoice.
    QCOMPARE(app->page()->findChildren<QWidget *>(QStringLiteral("paymentRow")).size(), 2);
    shot(app->window.get(), "invoice-paid");
}

void TestJourney::openSettings()
{
    // Settings is index 4 of the navigation bar.
    goToArea(4, QStringLiteral("/settings"));
}

// Back home from the paid invoice: a pull (the refresh button) fetches the figures again, and they
// are the service's: the whole invoice taken this month, nothing outstanding.
void TestJourney::homeShowsTheTakings()
{
    // From the paid invoice, the back button leads here to the home screen.
    goBack(QStringLiteral("/dashboard"));
    app->click("refreshButton");
    StatsGrid *stats = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((stats = app->page()->findChild<StatsGrid *>()) && stats->isVisible(), 10000);
    // The whole 60,652 counts as taken this month, because both payments were just recorded.
    QTRY_COMPARE_WITH_TIMEOUT(stats->thisMonth()->value(), QStringLiteral("₹60,652.00"), 10000);
    QCOMPARE(stats->outstanding()->value(), QStringLiteral("₹0.00"));
    QCOMPARE(stats->clients()->value(), QStringLiteral("2"));
    // Reads the same figures straight from the service, so the screen cannot pass with numbers it
    // made up itself.
    const QJsonObject figures = storedObject(QStringLiteral("/dashboard/stats"));
    QCOMPARE(number(figures.value(QStringLiteral("this_month"))), 60652.0);
    QCOMPARE(number(figures.value(QStringLiteral("outstanding_total"))), 0.0);
    // At least one activity card must show once the documents and payments exist.
    QTRY_VERIFY(!app->page()->findChildren<QWidget *>(QStringLiteral("activityCard")).isEmpty());
    shot(app->window.get(), "home-takings");
}

// The documents area's search finds the quotation and the invoice by the client's name, and
// nothing for the other client.
void TestJourney::documentsFoundByClient()
{
    goToArea(1, QStringLiteral("/documents"));
    auto *docs = app->page()->findChild<DocumentsScreen *>();
    if (!docs)
        docs = qobject_cast<DocumentsScreen *>(app->page());
    QVERIFY(docs);
    // Quotations are tab 0. The one quotation shows before any search is made.
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(0).size(), 1, 10000);
    app->click("searchToggle");
    QTRY_VERIFY(docs->isSearching());
    // Searching by the client's name leaves the quotation, now marked converted.
    QTest::keyClicks(docs->searchField(), QStringLiteral("Kapoor"));
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(0).size(), 1, 10000);
    QCOMPARE(docs->cards(0).at(0)->model().client, QStringLiteral("Kapoor Residence"));
    QCOMPARE(docs->cards(0).at(0)->model().status, QStringLiteral("converted"));
    shot(app->window.get(), "documents-quotations");
    clickOn(app->find("invoicesTab"));
    // Tab 1 holds the invoices. The search text stays in place when the tab changes.
    QTRY_COMPARE(docs->currentTab(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(1).size(), 1, 10000);
    QCOMPARE(docs->cards(1).at(0)->model().client, QStringLiteral("Kapoor Residence"));
    QCOMPARE(docs->cards(1).at(0)->model().amount, QStringLiteral("₹60,652.00"));
    shot(app->window.get(), "documents-invoices");

    // Selecting the text first makes the new search replace the old one.
    docs->searchField()->selectAll();
    QTest::keyClicks(docs->searchField(), QStringLiteral("Shah"));
    // The other client's name must leave no invoice.
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(1).size(), 0, 10000);
    docs->searchField()->selectAll();
    // A lower-case, partial, two-word search must still find the invoice, so this input is matched
    // without regard to case.
    QTest::keyClicks(docs->searchField(), QStringLiteral("kapoor res"));
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(1).size(), 1, 10000);
}

// In Settings the owner picks the "bold" layout and the teal brand colour; the invoice's preview is
// drawn with them and its text holds every line, the client and the right totals.
void TestJourney::invoicePdfInBold()
{
    openSettings();
    QWidget *bold = nullptr;
    // The layout choices show up once Settings has loaded. The object name picks out the bold one.
    QTRY_VERIFY_WITH_TIMEOUT((bold = app->page()->findChild<QWidget *>(QStringLiteral("template-bold"))), 10000);
    clickOn(bold);
    clickOn(app->page()->findChild<QWidget *>(QStringLiteral("swatch-teal")));
    shot(app->window.get(), "settings-pdf-look");

    // The invoice is reached through the documents area and its invoices tab, not through the
    // previous detail screen.
    goToArea(1, QStringLiteral("/documents"));
    auto *docs = app->page()->findChild<DocumentsScreen *>();
    if (!docs)
        docs = qobject_cast<DocumentsScreen *>(app->page());
    QVERIFY(docs);
    clickOn(app->find("invoicesTab"));
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(1).size(), 1, 10000);
    // Clicking the invoice's card opens its detail at "/invoices/<id>".
    clickOn(docs->cards(1).at(0));
    const QString detail = QStringLiteral("/invoices/") + invoiceId;
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), detail, 10000);
    // The send button shows up only once the detail has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(app->find("sendButton"), 10000);
    app->click("sendButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), detail + QStringLiteral("/pdf"), 10000);

    auto *screen = qobject_cast<PdfPreviewScreen *>(app->page());
    if (!screen)
        screen = app->page()->findChild<PdfPreviewScreen *>();
    QVERIFY(screen);
    // The preview is ready when it shows pages and is no longer generating. Drawing a PDF can take
    // longer, hence the 15-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(screen->preview()->face() == DocumentPreview::Face::Pages && !screen->preview()->isGenerating(), 15000);
    // lastLook is the layout and colour the preview was drawn with. It must be the pair just
    // chosen in Settings.
    QVERIFY(screen->lastLook());
    QCOMPARE(screen->lastLook()->layout, PdfTemplate::bold);
    // The chosen swatch's colour, compared as a QRgb with full alpha.
    QCOMPARE(screen->lastLook()->brandColor, QRgb(0xFF0D9488u));
    // Only the first page's text is read. The checks below expect a single-page invoice.
    const QString text = pdfText(screen->preview()->shownBytes());
    const QJsonObject stored = storedObject(QStringLiteral("/invoices/") + invoiceId);
    // The invoice number is taken from the service, so the preview must show the number the
    // service gave it.
    QVERIFY2(text.contains(stored.value(QStringLiteral("number")).toString()), qPrintable(text));
    for (const QString &part : {QStringLiteral("Rao Interiors"), QStringLiteral("Kapoor Residence"),
                                QStringLiteral("27AAPFR1234K1ZX")})
        // The bold layout sets the business name in capitals.
        QVERIFY2(text.contains(part, Qt::CaseInsensitive), qPrintable(part + QStringLiteral(" missing from:\n") + text));
    for (const LineEntry &line : quotationLines)
        QVERIFY2(text.contains(line.description), qPrintable(line.description + QStringLiteral(" missing from:\n") + text));
    // Besides the subtotal, each tax and the total, each line's amount must appear: 240 × 120 =
    // 28,800, 600 × 25 = 15,000, 6 × 850 = 5,100 and 1 × 2,500 = 2,500.
    for (const QString &amount : {QStringLiteral("51,400.00"), QStringLiteral("4,626.00"), QStringLiteral("60,652.00"),
                                  QStringLiteral("28,800.00"), QStringLiteral("15,000.00"), QStringLiteral("5,100.00"),
                                  QStringLiteral("2,500.00")})
        QVERIFY2(text.contains(amount), qPrintable(amount + QStringLiteral(" missing from:\n") + text));
    shot(app->window.get(), "invoice-pdf-bold");
    // Two steps back: from the preview to the invoice's detail, then to the documents list it was
    // opened from.
    goBack(detail);
    goBack(QStringLiteral("/documents"));
}

// Signing out from Settings ends on the onboarding screen with no tokens kept; signing in again
// with a new mailed code lands on the dashboard, without the tour.
void TestJourney::signOutAndBackIn()
{
    openSettings();
    // Set before the click, so the sign-out confirmation gets a yes without a dialog waiting for a
    // person.
    AppDialog::setNextAnswer(true);
    QTRY_VERIFY(app->find("logoutRow"));
    app->click("logoutRow");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/onboarding"), 10000);
    // Signing out must clear the shared token map, not only change the screen.
    QVERIFY(tokens->isEmpty());
    shot(app->window.get(), "signed-out");

    app->click("loginLink");
    QTRY_COMPARE(app->location(), QString("/login"));
    // Signing in needs only the email. No business or name fields are typed this time.
    app->type("emailField", ownerEmail);
    // The mail count before asking is kept, so codeAfter looks only at mail sent after it and not
    // at the sign-up code.
    const int mailsBefore = int(server.mails().size());
    app->click("sendCodeButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/otp-verify"), 10000);
    QString code;
    QTRY_VERIFY_WITH_TIMEOUT(!(code = server.codeAfter(mailsBefore)).isEmpty(), 10000);
    // The owner comes back to the window from the mail, which brings it to the front again.
    app->window->activateWindow();
    // Focus goes to the active window only, so the window must be active before the digit box can
    // take focus.
    QVERIFY(QTest::qWaitForWindowActive(app->window.get()));
    // If no digit box has focus within five seconds, the failure names the widget that has focus
    // and the active window.
    if (!QTest::qWaitFor([] { return qobject_cast<DigitBox *>(QApplication::focusWidget()) != nullptr; }, 5000)) {
        QWidget *f = QApplication::focusWidget();
        shot(app->window.get(), "code-entry-no-focus");
        QFAIL(qPrintable(QStringLiteral("focus on %1 (%2), active window %3")
                             .arg(f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nothing"),
                                  f ? f->objectName() : QString(),
                                  QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"))));
    }
    testsupport::typeIntoFocus(code);
    // An account with a business goes straight to the dashboard, skipping setup.
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/dashboard"), 10000);
    // A short wait gives a tour that wrongly started time to show before the check.
    QTest::qWait(300);
    QVERIFY(!app->window->findChild<TourScope *>()->isRunning());
}

// After signing in again the figures, the catalogue, the documents and the look are as they were.
// The owner adds the address Kapoor Residence was saved without: through "Edit" on the client's
// screen, the form filled in. The client's screen shows it, and the invoice, which keeps no copy of
// its client, shows the client as it is now.
void TestJourney::fixAClientsAddress()
{
    goToArea(2, QStringLiteral("/clients"));
    auto *screen = app->page()->findChild<ClientsScreen *>();
    if (!screen)
        screen = qobject_cast<ClientsScreen *>(app->page());
    QVERIFY(screen);
    ClientCard *kapoor = nullptr;
    // The lambda is called again on every poll, so the cards are searched anew after each reload
    // of the list.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (ClientCard *card : screen->findChildren<ClientCard *>())
            if (card->client().name == QLatin1String("Kapoor Residence"))
                kapoor = card;
        return kapoor != nullptr;
    }(), 10000);
    // The id is read from the card before clicking, because the routes to check next are built
    // from it.
    const QString id = kapoor->client().id;
    clickOn(kapoor);
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QStringLiteral("/clients/") + id, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(app->find("editButton"), 10000);
    app->click("editButton");
    QTRY_COMPARE(app->location(), QStringLiteral("/clients/%1/edit").arg(id));
    // Typing starts only after the form shows the stored client's values, checked here through the
    // GSTIN and the name.
    QTRY_COMPARE_WITH_TIMEOUT(app->find<AppTextField>("gstinField")->text(), QStringLiteral("27AABCU9603R1ZN"), 10000);
    QCOMPARE(app->find<AppTextField>("nameField")->text(), QStringLiteral("Kapoor Residence"));
    app->type("addressField", QStringLiteral("Flat 12, Koregaon Park"));
    shot(app->window.get(), "client-edit");
    // Saving returns to the client's detail route. The snack confirms the update.
    app->click("saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QStringLiteral("/clients/") + id, 10000);
    // The snack is looked for on the whole window, not only on the page.
    QTRY_COMPARE(AppSnack::currentMessage(app->window.get()), QStringLiteral("Client updated"));
    QWidget *row = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((row = app->page()->findChild<QWidget *>(QStringLiteral("addressRow"))), 10000);
    QCOMPARE(row->findChild<QLabel *>(QStringLiteral("infoText"))->text(), QStringLiteral("Flat 12, Koregaon Park"));

    // The edit must not lose the fields it did not touch: the city and the email stay as they
    // were.
    const QJsonObject client = storedObject(QStringLiteral("/clients/") + id);
    QCOMPARE(client.value(QStringLiteral("address")).toString(), QStringLiteral("Flat 12, Koregaon Park"));
    QCOMPARE(client.value(QStringLiteral("city")).toString(), QStringLiteral("Pune"));
    QCOMPARE(client.value(QStringLiteral("email")).toString(), QStringLiteral("meera@kapoor.in"));
    // Read from the invoice made earlier: its client part must show the new address.
    const QJsonObject invoiceClient = storedObject(QStringLiteral("/invoices/") + invoiceId).value(QStringLiteral("client")).toObject();
    QCOMPARE(invoiceClient.value(QStringLiteral("address")).toString(), QStringLiteral("Flat 12, Koregaon Park"));
    // Back to the clients list, the screen that invoicePdfInBold does not depend on.
    goBack(QStringLiteral("/clients"));
}

void TestJourney::everythingStillThere()
{
    // Starts on the dashboard where sign-in landed, and waits for the figures to load.
    StatsGrid *stats = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((stats = app->page()->findChild<StatsGrid *>()) && stats->isVisible(), 10000);
    // The month's takings come from the service again after the new sign-in, so they must still be
    // 60,652.
    QTRY_COMPARE_WITH_TIMEOUT(stats->thisMonth()->value(), QStringLiteral("₹60,652.00"), 10000);
    QCOMPARE(stats->clients()->value(), QStringLiteral("2"));
    // The session rebuilt at sign-in must hold the business's GSTIN and logo again.
    QCOMPARE(app->session().business->gstin.value_or(QString()), QStringLiteral("27AAPFR1234K1ZX"));
    QVERIFY(app->session().business->logoUrl.has_value());
    shot(app->window.get(), "home-after-sign-in");

    goToArea(2, QStringLiteral("/clients"));
    auto *clients = app->page()->findChild<ClientsScreen *>();
    if (!clients)
        clients = qobject_cast<ClientsScreen *>(app->page());
    QVERIFY(clients);
    // Both clients are still there after signing in again.
    QTRY_COMPARE_WITH_TIMEOUT(clients->countText(), QStringLiteral("2 clients"), 10000);

    goToArea(3, QStringLiteral("/services"));
    auto *services = app->page()->findChild<ServicesScreen *>();
    if (!services)
        services = qobject_cast<ServicesScreen *>(app->page());
    QVERIFY(services);
    // All three services are still there.
    QTRY_COMPARE_WITH_TIMEOUT(services->countLine()->text(), QStringLiteral("3 services"), 10000);

    goToArea(1, QStringLiteral("/documents"));
    auto *docs = app->page()->findChild<DocumentsScreen *>();
    if (!docs)
        docs = qobject_cast<DocumentsScreen *>(app->page());
    QVERIFY(docs);
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(0).size(), 1, 10000);
    clickOn(app->find("invoicesTab"));
    QTRY_COMPARE_WITH_TIMEOUT(docs->cards(1).size(), 1, 10000);
    // The invoice keeps its paid status after the new sign-in.
    QCOMPARE(docs->cards(1).at(0)->model().status, QStringLiteral("paid"));
    shot(app->window.get(), "documents-after-sign-in");

    openSettings();
    // The layout and colour are the installation's: still chosen.
    TemplateThumbnail *bold = nullptr;
    // The bold layout and the teal swatch must still be marked as chosen when Settings opens after
    // signing in again.
    QTRY_VERIFY_WITH_TIMEOUT((bold = app->page()->findChild<TemplateThumbnail *>(QStringLiteral("template-bold"))), 10000);
    QTRY_VERIFY(bold->isSelected());
    QTRY_VERIFY(app->page()->findChild<ColorSwatch *>(QStringLiteral("swatch-teal"))->isSelected());
}

// The business registers for GST in Settings (its state comes from its GSTIN, 27) and bills Shah
// Textiles in Gujarat (24): the builder says IGST before saving, the service stores the same split with
// the line's HSN, and the tax invoice's text holds what a tax invoice must.
void TestJourney::taxInvoiceToAnotherState()
{
    // This starts in Settings, where the previous step stopped. The edit button opens the business
    // details.
    QTRY_VERIFY_WITH_TIMEOUT(app->find("editButton"), 10000);
    app->click("editButton");
    QComboBox *registration = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((registration = app->page()->findChild<QComboBox *>(QStringLiteral("gstRegistrationField")))
                                 && registration->isVisible(), 10000);
    // Focus and one Down key move the registration choice one entry on. The test expects that
    // entry to be "regular".
    registration->setFocus();
    QTest::keyClick(registration, Qt::Key_Down);
    QCOMPARE(registration->currentData().toString(), QStringLiteral("regular"));
    // The state is filled in from the business GSTIN's first two digits, 27, without being picked.
    QTRY_COMPARE(app->page()->findChild<QComboBox *>(QStringLiteral("stateCodeField"))->currentData().toString(),
                 QStringLiteral("27"));
    shot(app->window.get(), "settings-gst-regular");
    app->click("saveButton");
    // Waits for the session to show the new registration, which means the save has gone through.
    QTRY_COMPARE_WITH_TIMEOUT(app->session().business->gstRegistration, QStringLiteral("regular"), 10000);
    const QJsonObject business = storedObject(QStringLiteral("/business"));
    QCOMPARE(business.value(QStringLiteral("gst_registration")).toString(), QStringLiteral("regular"));
    QCOMPARE(business.value(QStringLiteral("state_code")).toString(), QStringLiteral("27"));

    goToArea(0, QStringLiteral("/dashboard"));
    BuilderScreen *builder = newFromHome(DocumentType::invoice);
    if (!builder)
        return;
    clickOn(builder->clientField());
    // Searching "shah" must leave only the second client, whose GSTIN starts with 24.
    pick(QStringLiteral("shah"), QStringLiteral("Shah Textiles"));
    if (QTest::currentTestFailed())
        return;
    // The place of supply and IGST show as soon as the client is picked, before any line is added.
    QTRY_COMPARE(builder->supplyText(), QStringLiteral("Gujarat (24) · IGST"));

    clickOn(builder->addItemButton());
    LineItemForm *form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = app->window->findChild<LineItemForm *>()), 10000);
    QTRY_VERIFY(form->servicePicker()->isVisible());
    clickOn(form->servicePicker());
    // "Fals" must narrow the rate card to the one service.
    pick(QStringLiteral("Fals"), QStringLiteral("False ceiling"));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(form->descriptionField()->text(), QStringLiteral("False ceiling"));
    // The HSN/SAC field is looked up on the whole window, and must hold the picked service's 9954.
    QCOMPARE(app->window->findChild<AppTextField *>(QStringLiteral("hsnSacField"))->text(), QStringLiteral("9954"));
    typeInto(form, "quantityField", QStringLiteral("100"));
    clickOn(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!app->window->findChild<LineItemForm *>(), 10000);
    // 100 × 120 = 12,000; IGST 18 % = 2,160.
    const QList<QPair<QString, QString>> expected = {
        {"Subtotal", "₹12,000.00"}, {"IGST @ 18%", "₹2,160.00"}, {"Total", "₹14,160.00"}};
    // A single IGST row at the service's 18 % replaces the CGST and SGST pair.
    QTRY_COMPARE(builder->totalsRows(), expected);
    shot(app->window.get(), "tax-invoice-builder");

    clickOn(builder->saveButton());
    // Excluding "/invoices/new" keeps the builder's own route from ending the wait for the saved
    // invoice.
    QTRY_VERIFY_WITH_TIMEOUT(app->location().startsWith(QLatin1String("/invoices/"))
                                 && app->location() != QLatin1String("/invoices/new"), 10000);
    const QString id = app->location().section(QLatin1Char('/'), 2, 2);
    QTRY_COMPARE_WITH_TIMEOUT(rowValue(app->page(), "row:Place of supply"), QStringLiteral("Gujarat (24) · IGST"), 10000);
    const QJsonObject stored = storedObject(QStringLiteral("/invoices/") + id);
    // "inter" is the stored value for supply across states.
    QCOMPARE(stored.value(QStringLiteral("supply_type")).toString(), QStringLiteral("inter"));
    QCOMPARE(stored.value(QStringLiteral("place_of_supply")).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("24"));
    const QJsonObject line = stored.value(QStringLiteral("items")).toArray().first().toObject();
    QCOMPARE(line.value(QStringLiteral("hsn_sac")).toString(), QStringLiteral("9954"));
    const QJsonArray parts = line.value(QStringLiteral("tax_components")).toArray();
    // The line carries one IGST component, not the two 9 % components it has within the state.
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("IGST"));
    QCOMPARE(number(stored.value(QStringLiteral("total"))), 14160.0);
    shot(app->window.get(), "tax-invoice-detail");

    // Sending opens this new invoice's preview, whose text is checked below.
    app->click("sendButton");
    const QString detail = QStringLiteral("/invoices/") + id;
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), detail + QStringLiteral("/pdf"), 10000);
    auto *screen = qobject_cast<PdfPreviewScreen *>(app->page());
    if (!screen)
        screen = app->page()->findChild<PdfPreviewScreen *>();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->preview()->face() == DocumentPreview::Face::Pages && !screen->preview()->isGenerating(), 15000);
    // simplified() turns runs of spaces and line breaks into single spaces, so phrases split
    // across lines in the PDF still match.
    const QString text = pdfText(screen->preview()->shownBytes()).simplified();
    // Besides the heading, both GSTINs, the state, the HSN code and the IGST row, the amount must
    // also appear in words: 14,160 as "Fourteen Thousand One Hundred Sixty".
    for (const QString &part : {QStringLiteral("TAX INVOICE"), QStringLiteral("ORIGINAL FOR RECIPIENT"),
                                QStringLiteral("27AAPFR1234K1ZX"), QStringLiteral("24AADCS5678L1ZU"), QStringLiteral("Gujarat"),
                                QStringLiteral("9954"), QStringLiteral("IGST @ 18%"), QStringLiteral("14,160.00"),
                                QStringLiteral("Rupees Fourteen Thousand One Hundred Sixty Only"),
                                QStringLiteral("For Rao Interiors"), QStringLiteral("Authorised Signatory")})
        QVERIFY2(text.contains(part, Qt::CaseInsensitive), qPrintable(part + QStringLiteral(" missing from:\n") + text));
    shot(app->window.get(), "tax-invoice-pdf");
    goBack(detail);
    // deleteTheAccount starts from Settings, so the step ends there.
    openSettings();
}

// Manage account → Delete account, confirmed: back on the onboarding screen, and the old session no
// longer opens anything on the service.
void TestJourney::deleteTheAccount()
{
    // The token is kept before deleting, so that afterwards the service can be asked with it.
    const QString oldToken = tokens->value(QStringLiteral("access_token"));
    QVERIFY(!oldToken.isEmpty());
    QTRY_VERIFY(app->find("manageAccountRow"));
    app->click("manageAccountRow");
    // The manage-account row opens its own route, where the delete row lives.
    QTRY_COMPARE(app->location(), QString("/manage-account"));
    QTRY_VERIFY(app->find("deleteAccountRow"));
    shot(app->window.get(), "manage-account");
    app->click("deleteAccountRow");
    DeleteAccountSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = app->window->findChild<DeleteAccountSheet *>()) != nullptr);
    // The export offered first: the whole account in one ZIP before it goes.
    QTemporaryDir exportDir;
    // The export goes into a temporary folder that is removed when the step ends.
    const QString exported = QDir(exportDir.path()).filePath(QStringLiteral("before-deleting.zip"));
    // Set before the export button is pressed, so the save dialog gets this path.
    FileDialog::setNextFileName(exported);
    QTest::mouseClick(sheet->exportPanel()->findChild<QWidget *>("exportButton"), Qt::LeftButton);
    // Exporting the whole account can take time, hence the 60-second limit.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->exportPanel()->savedPath(), exported, 60000);
    QFile zip(exported);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    // ZIP files begin with the bytes "PK", so these two bytes show a ZIP was written.
    QCOMPARE(zip.read(2), QByteArray("PK"));
    shot(app->window.get(), "delete-account-sheet");
    // The business name, typed key by key, is what opens the way to the deletion.
    QVERIFY(!sheet->deleteButton()->acceptsPresses());
    auto *name = sheet->findChild<AppTextField *>("confirmNameField");
    name->editor()->setFocus();
    // The name comes from the session, so it matches the business exactly as stored.
    QTest::keyClicks(name->lineEdit(), app->session().business->name);
    QVERIFY(sheet->deleteButton()->acceptsPresses());
    QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
    // After the deletion the app returns to onboarding.
    QTRY_COMPARE_WITH_TIMEOUT(app->location(), QString("/onboarding"), 10000);
    // The shared token map must be emptied by the deletion as well.
    QVERIFY(tokens->isEmpty());
    const int status = server.call("GET", QStringLiteral("/clients"), {}, oldToken).status;
    // Both 401 and 404 count as the old session no longer reaching the account's data.
    QVERIFY2(status == 401 || status == 404, qPrintable(QString::number(status)));
    shot(app->window.get(), "account-deleted");
}

// QTEST_MAIN builds a full application object here, because the journey drives real widgets,
// unlike the host-process test's guiless main.
QTEST_MAIN(TestJourney)
#include "tst_journey.moc"

// The documents list as a table on a wide window: pages fetched with the service's cursor as the
// user scrolls or presses End, filters and sorting sent to the service, the footer's count and sums,
// the keyboard, and the CSV register read back by Python's csv module.

#include "core/widgets/app_dialog.h"
#include "core/widgets/list_table.h"
#include "documents/documents_fixture.h"
#include "features/documents/presentation/document_card.h"
#include "features/documents/presentation/documents_table.h"
#include "features/auth/presentation/auth_controller.h"
#include "support/live_server.h"
#include "support/paged_list_fake.h"
#include "support/service_harness.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

using testsupport::RecordedRequest;
using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace doctest;

namespace {

// The default wide size. The data rows below show that 1000 px is still narrow and 1366 px is
// wide.
constexpr QSize kWide(1366, 850);

// The number is zero-padded to four digits, so n=7 gives "INV-0007". Every third invoice is fully
// paid and the rest have nothing paid. Clients alternate on odd and even n, the total is 1000+n,
// and the distant due date keeps every invoice from being overdue.
QJsonObject numberedInvoice(int n)
{
    return QJsonObject{{"id", QStringLiteral("i%1").arg(n)},
                       {"number", QStringLiteral("INV-%1").arg(n, 4, 10, QLatin1Char('0'))},
                       {"status", n % 3 == 0 ? "paid" : "unpaid"},
                       {"client", QJsonObject{{"id", "c1"}, {"name", n % 2 ? "Kapoor Residence" : "Mehta & Sons"}}},
                       {"total", 1000 + n},
                       {"amount_paid", n % 3 == 0 ? 1000 + n : 0},
                       {"invoice_date", "2025-04-01"},
                       {"due_date", "2999-01-01"}};
}

// Returns invoices 1 to count in ascending number order, so a row's position tells its n.
QList<QJsonObject> invoices(int count)
{
    QList<QJsonObject> out;
    for (int n = 1; n <= count; ++n)
        out.append(numberedInvoice(n));
    return out;
}

// Every 10th invoice is a registered business's intra-state supply with its GST split in halves.
QJsonObject registerRow(int n)
{
    // Starts from the plain numbered invoice, so status, paid amount and number still follow n.
    QJsonObject o = numberedInvoice(n);
    if (n % 10 == 0) {
        // The client name holds a double quote and a comma, which forces the CSV writer to quote
        // and escape the cell.
        o.insert("client", QJsonObject{{"id", "c9"}, {"name", "Rao \"Prime\", Interiors"}, {"gstin", "29ABCDE1234F1Z5"}});
        o.insert("place_of_supply", QJsonObject{{"code", "29"}, {"name", "Karnataka"}});
        o.insert("supply_type", "intra");
        o.insert("reverse_charge", false);
        o.insert("subtotal", 1000);
        o.insert("total", 1180);
        // A single 1000 line taxed at 18%, split into two 9% components, which comes to 90 each
        // and a total of 1180.
        o.insert("items", QJsonArray{QJsonObject{{"id", "l1"}, {"description", "Wall painting"}, {"quantity", 1},
                                                 {"unit_price", 1000}, {"tax_rate", 18}, {"line_total", 1000},
                                                 {"tax_components", QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 9}},
                                                                               QJsonObject{{"name", "SGST"}, {"rate", 9}}}}}});
    }
    return o;
}

// The rows of a CSV file as Python's csv module reads them (after the byte order mark).
QList<QStringList> pythonCsvRows(const QString &path)
{
    QProcess python;
    // Runs python3 with the strict csv reader. Reading with utf-8-sig drops the byte order mark
    // and newline='' keeps quoted cells intact. The rows are printed as JSON for parsing below.
    python.start("python3", {"-c", "import csv, json, sys\n"
                                   "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                   "    print(json.dumps(list(csv.reader(f, strict=True))))",
                             path});
    // Returns no rows if Python is missing, fails, or takes more than 20 s, so the row-count check
    // fails instead of hanging.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// A signed-in harness with no quotations, invoices paged from the given rows, and the documents
// screen opened at the given size on the invoices tab.
struct WideDocuments {
    ServiceHarness h;
    std::unique_ptr<DocumentsWindow> w;
    DocumentsScreen *screen = nullptr;

    explicit WideDocuments(QList<QJsonObject> rows, QSize size = kWide)
    {
        h.signIn();
        h.server.on("GET", "/quotations", Reply::json(200, QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 0}}}}));
        // Each request is answered through pagedAnswer, so cursors, filters and sorting are
        // applied to the rows.
        h.server.on("GET", "/invoices", [rows](const RecordedRequest &r) { return testsupport::pagedAnswer(rows, r); });
        // The window size passed here decides whether the screen shows the table or the cards.
        w = std::make_unique<DocumentsWindow>(h.container, size);
        screen = w->open<DocumentsScreen>("/documents");
        screen->setTab(1);
    }
    DocumentsTable *table() const { return screen->table(1); }
    ListTable *view() const { return table()->table(); }
    // The requests the invoices table made (the cards ask for the first page without a cursor or
    // filter, and never with "sort").
    QList<RecordedRequest> tableRequests() const { return h.server.requests("GET", "/invoices"); }
    // Assumes at least one request exists, so callers first wait for the model to load or for a
    // request to appear.
    RecordedRequest lastRequest() const { return tableRequests().last(); }
};

} // namespace

// Each slot builds its own WideDocuments, so no server state carries over between tests.
class TestDocumentsTable : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test. English (India) as the default locale gives the lakh grouping
    // expected in amounts such as ₹1,61,325.00.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::India)); }

    // A narrow window keeps the cards and never asks for the table's pages; a wide one shows the
    // table instead of the cards.
    void tableOnlyOnWideWindows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("380") << QSize(380, 800) << false;
        QTest::newRow("1000") << QSize(1000, 800) << false;
        QTest::newRow("1366") << QSize(1366, 850) << true;
        QTest::newRow("1920") << QSize(1920, 1080) << true;
    }
    void tableOnlyOnWideWindows()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        WideDocuments f(invoices(3), size);
        QCOMPARE(f.screen->isWide(), wide);
        QCOMPARE(f.table()->isVisible(), wide);
        // Exactly one of the table and the card list is visible at any size.
        QCOMPARE(f.screen->tabView(1)->isVisible(), !wide);
        if (wide) {
            QTRY_COMPARE(f.table()->model()->rowCount(), 3);
            QCOMPARE(f.table()->model()->data(f.table()->model()->index(0, 0)).toString(), QStringLiteral("INV-0001"));
        } else {
            QTRY_COMPARE(f.screen->cards(1).size(), 3);
            // On a narrow window the table's model stays at 0 rows, so it never fetched anything.
            QCOMPARE(f.table()->model()->rowCount(), 0);
        }
    }

    // Scrolling to the end or End fetches the next page with the cursor of the last one; the last
    // page (no "next") ends the asking.
    void pagesFollowTheCursor_data()
    {
        QTest::addColumn<bool>("byScrolling");
        QTest::newRow("End key") << false;
        QTest::newRow("scroll to the end") << true;
    }
    void pagesFollowTheCursor()
    {
        QFETCH(bool, byScrolling);
        // 250 rows arrive as pages of 100, 100 and 50.
        WideDocuments f(invoices(250));
        PagedListModel *m = f.table()->model();
        QTRY_COMPARE(m->rowCount(), 100);
        QVERIFY(!f.lastRequest().query.hasQueryItem("after"));
        // Pages are 100 rows each and the first page carries no cursor.
        QCOMPARE(f.lastRequest().query.queryItemValue("limit"), QStringLiteral("100"));
        // "More" means either dragging the scroll bar to its maximum or pressing End with the
        // table focused.
        const auto more = [&] {
            if (byScrolling) {
                QScrollBar *bar = f.view()->verticalScrollBar();
                bar->setValue(bar->maximum());
            } else {
                f.view()->setFocus();
                QTest::keyClick(f.view(), Qt::Key_End);
            }
        };
        more();
        QTRY_COMPARE(m->rowCount(), 200);
        // The fake's cursor is "cursor:" followed by the count served so far. Decoding fully
        // compares it without percent-escapes.
        QCOMPARE(f.lastRequest().query.queryItemValue("after", QUrl::FullyDecoded), QStringLiteral("cursor:100"));
        more();
        QTRY_COMPARE(m->rowCount(), 250);
        QCOMPARE(f.lastRequest().query.queryItemValue("after", QUrl::FullyDecoded), QStringLiteral("cursor:200"));
        // The last row is INV-0250, so pages are appended in order with none lost or repeated.
        QCOMPARE(m->data(m->index(249, 0)).toString(), QStringLiteral("INV-0250"));
        const qsizetype asked = f.tableRequests().size();
        // The third page had no "next", so the model stops offering more.
        QVERIFY(!m->canFetchMore({}));
        more();
        // Gives any stray request 50 ms to appear before the count is compared.
        QTest::qWait(50);
        QCOMPARE(f.tableRequests().size(), asked);
    }

    // Each filter and the search go to the service, which answers from its first page.
    void filtersGoToTheService_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QDate today = QDate::currentDate();
        // The first day of this month, from which the expected period bounds are derived.
        const QDate month(today.year(), today.month(), 1);
        // The financial year starts on 1 April. In January to March it began in the previous
        // calendar year and ends on 31 March of this one.
        const int fyStart = today.month() >= 4 ? today.year() : today.year() - 1;
        QTest::newRow("overdue chip") << "chip:overdue" << "status" << "overdue";
        QTest::newRow("paid chip") << "chip:paid" << "status" << "paid";
        // Period index 1 is this month, sent as its first and last day.
        QTest::newRow("this month from") << "period:1" << "from" << month.toString(Qt::ISODate);
        QTest::newRow("this month to") << "period:1" << "to" << month.addMonths(1).addDays(-1).toString(Qt::ISODate);
        // Period index 2 is last month, ending the day before this month's first day.
        QTest::newRow("last month from") << "period:2" << "from" << month.addMonths(-1).toString(Qt::ISODate);
        QTest::newRow("last month to") << "period:2" << "to" << month.addDays(-1).toString(Qt::ISODate);
        QTest::newRow("financial year from") << "period:3" << "from" << QDate(fyStart, 4, 1).toString(Qt::ISODate);
        QTest::newRow("financial year to") << "period:3" << "to" << QDate(fyStart + 1, 3, 31).toString(Qt::ISODate);
        // An amount is sent exactly as typed, comma included, not parsed into a number.
        QTest::newRow("amount as typed") << "search:48,200.50" << "q" << "48,200.50";
        // Surrounding spaces are trimmed before the text is sent.
        QTest::newRow("client name") << "search:  mehta " << "q" << "mehta";
    }
    void filtersGoToTheService()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, value);
        WideDocuments f(invoices(5));
        QTRY_VERIFY(f.table()->model()->isLoaded());
        const qsizetype before = f.tableRequests().size();
        // Takes the text after the first colon, so "chip:overdue" gives "overdue" and a search row
        // gives the typed text.
        const QString what = action.section(':', 1);
        if (action.startsWith("chip:")) {
            // Each status chip is found by "statusFilter_" plus its status.
            QTest::mouseClick(f.table()->findChild<QPushButton *>("statusFilter_" + what), Qt::LeftButton);
        } else if (action.startsWith("period:")) {
            f.table()->findChild<QComboBox *>("periodChoice")->setCurrentIndex(what.toInt());
        } else {
            f.screen->focusSearch();
            QTest::keyClicks(f.screen->searchField(), what);
        }
        // Waits for a new request that carries the expected key. Earlier requests do not count.
        QTRY_VERIFY(f.tableRequests().size() > before && f.lastRequest().query.hasQueryItem(key));
        QCOMPARE(f.lastRequest().query.queryItemValue(key, QUrl::FullyDecoded), value);
        // Changing a filter restarts from the first page, so the request has no cursor.
        QVERIFY(!f.lastRequest().query.hasQueryItem("after"));
        // Typing sends one request once the typing pauses, not one per key.
        if (action.startsWith("search:"))
            QCOMPARE(f.tableRequests().size(), before + 1);
    }

    // A header click sorts on the service; a second click on the same column reverses it.
    void headerSortsOnTheService()
    {
        WideDocuments f(invoices(5));
        QTRY_VERIFY(f.table()->model()->isLoaded());
        QHeaderView *header = f.view()->horizontalHeader();
        const auto click = [&](int section) {
            // Clicks 10 px inside the section, halfway down the header.
            const QPoint at(header->sectionViewportPosition(section) + 10, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // The first click on a column sorts ascending, so the lowest total, INV-0001 at 1001,
        // comes first.
        click(4); // Amount
        QTRY_COMPARE(f.lastRequest().query.queryItemValue("sort"), QStringLiteral("amount"));
        QTRY_COMPARE(f.table()->model()->data(f.table()->model()->index(0, 0)).toString(), QStringLiteral("INV-0001"));
        // The second click sends "-amount", which puts INV-0005, the highest total, first.
        click(4);
        QTRY_COMPARE(f.lastRequest().query.queryItemValue("sort"), QStringLiteral("-amount"));
        QTRY_COMPARE(f.table()->model()->data(f.table()->model()->index(0, 0)).toString(), QStringLiteral("INV-0005"));
        // The header's indicator follows the service sort, showing column 4 in descending order.
        QCOMPARE(header->sortIndicatorSection(), 4);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Switching to another column starts ascending again instead of keeping the previous
        // direction.
        click(0); // Number, ascending first
        QTRY_COMPARE(f.lastRequest().query.queryItemValue("sort"), QStringLiteral("number"));
    }

    // Arrows move the current row, Enter opens it, Ctrl+F takes the focus to the search.
    void keyboard()
    {
        WideDocuments f(invoices(5));
        QTRY_COMPARE(f.table()->model()->rowCount(), 5);
        f.view()->setFocus();
        // Focusing the table makes row 0 current.
        QCOMPARE(f.view()->currentIndex().row(), 0);
        QTest::keyClick(f.view(), Qt::Key_Down);
        QTest::keyClick(f.view(), Qt::Key_Down);
        QTest::keyClick(f.view(), Qt::Key_Up);
        // Down, Down, Up moves from row 0 to row 1.
        QCOMPARE(f.view()->currentIndex().row(), 1);
        QTest::keyClick(f.view(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F works from the table too and opens the search as well as focusing it.
        QTRY_VERIFY(f.screen->searchField()->hasFocus());
        QVERIFY(f.screen->isSearching());
        f.view()->setFocus();
        QTest::keyClick(f.view(), Qt::Key_Return);
        // Row 1 is the second invoice, so Enter opens id i2.
        QTRY_COMPARE(f.w->router->location(), QStringLiteral("/invoices/i2"));
    }

    // The footer counts and sums everything the filter matches, not the rows loaded so far.
    void footerShowsTheServiceTotals()
    {
        WideDocuments f(invoices(150));
        QTRY_VERIFY(f.table()->model()->isLoaded());
        // Only the first page of 100 is loaded while the footer reports all 150.
        QCOMPARE(f.table()->model()->rowCount(), 100);
        // 150 × 1000 + (1 + … + 150) = 161,325; a third is paid.
        QCOMPARE(f.table()->footerText(), QStringLiteral("150 invoices  ·  Amount ₹1,61,325.00  ·  Balance ₹1,07,500.00"));
        // The tab label uses the service total, not the count of rows loaded.
        QCOMPARE(f.screen->tabLabel(1), QStringLiteral("Invoices  150"));
        QTest::mouseClick(f.table()->findChild<QPushButton *>("statusFilter_paid"), Qt::LeftButton);
        // Under the paid filter every invoice is settled, so the balance is 0.
        QTRY_COMPARE(f.table()->footerText(), QStringLiteral("50 invoices  ·  Amount ₹53,825.00  ·  Balance ₹0.00"));
    }

    // "Export CSV" walks every page of what the filter shows (not only the rows loaded), one row per
    // document, with GSTINs, place of supply and tax by component, amounts as plain numbers.
    void csvExportWalksEveryPageOfTheFilter()
    {
        QList<QJsonObject> rows;
        // Of 330 rows, the 110 multiples of 3 are paid, which leaves 220 unpaid.
        for (int n = 1; n <= 330; ++n)
            rows.append(registerRow(n));
        WideDocuments f(rows);
        QTRY_VERIFY(f.table()->model()->isLoaded());
        QTest::mouseClick(f.table()->findChild<QPushButton *>("statusFilter_unpaid"), Qt::LeftButton);
        // The service reports 220 matches while only the first 100 are loaded.
        QTRY_COMPARE(f.table()->model()->total(), std::optional<qint64>(220));
        QCOMPARE(f.table()->model()->rowCount(), 100);

        QTemporaryDir dir;
        // Sets the name the save dialog will return. The file is then found with ".csv" added.
        FileDialog::setNextFileName(dir.filePath("register"));
        // Clears the log so that only the export's own requests are checked below.
        f.h.server.clearRequests();
        QTest::mouseClick(f.table()->findChild<QPushButton *>("exportCsvButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("register.csv")), 10000);
        QTRY_VERIFY(!f.table()->isExporting());
        QStringList afters;
        for (const RecordedRequest &r : f.tableRequests()) {
            QCOMPARE(r.query.queryItemValue("status"), QStringLiteral("unpaid"));
            QCOMPARE(r.query.queryItemValue("limit"), QStringLiteral("100"));
            afters.append(r.query.queryItemValue("after", QUrl::FullyDecoded));
        }
        // The export walks from the first page again, 100 + 100 + 20 rows, with the same filter
        // and page size as the table.
        QCOMPARE(afters, (QStringList{"", "cursor:100", "cursor:200"}));

        const QList<QStringList> csv = pythonCsvRows(dir.filePath("register.csv"));
        QCOMPARE(csv.size(), 1 + 220);
        QCOMPARE(csv.first(), (QStringList{"Number", "Date", "Due date", "Status", "Client", "Client GSTIN", "Our GSTIN",
                                            "Place of supply code", "Place of supply", "Supply type", "Reverse charge",
                                            "Taxable value", "CGST", "SGST", "Total", "Paid", "Balance"}));
        // A row without GST details leaves those cells empty and shows a taxable value of 0.00.
        // Amounts are plain two-decimal numbers with no symbol or grouping.
        QCOMPARE(csv.at(1), (QStringList{"INV-0001", "2025-04-01", "2999-01-01", "unpaid", "Kapoor Residence", "", "", "", "",
                                          "", "", "0.00", "", "", "1001.00", "0.00", "1001.00"}));
        // INV-0010 is the 7th unpaid one (3, 6 and 9 are paid).
        QCOMPARE(csv.at(7), (QStringList{"INV-0010", "2025-04-01", "2999-01-01", "unpaid", "Rao \"Prime\", Interiors",
                                          "29ABCDE1234F1Z5", "", "29", "Karnataka", "intra", "no", "1000.00", "90.00",
                                          "90.00", "1180.00", "0.00", "1180.00"}));
        // 330 is a multiple of 3 and so is paid, which makes INV-0329 the last unpaid invoice.
        QCOMPARE(csv.last().first(), QStringLiteral("INV-0329"));
        QVERIFY(f.table()->findChild<QLabel *>("exportStatus")->text().startsWith("Saved 220 rows"));
    }

    // The oldest of 105 invoices is beyond the service's first page of 100: typing its number in the
    // real window's search finds it, in the table of a wide window (Enter opens it) and among the
    // cards of a narrow one.
    void hundredAndFirstInvoiceFoundThroughTheRealWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("table, 1366 wide") << QSize(1366, 850);
        QTest::newRow("cards, 560 wide") << QSize(560, 850);
    }
    void hundredAndFirstInvoiceFoundThroughTheRealWindow()
    {
        QFETCH(QSize, size);
        // A real service process, used for this test alone.
        testsupport::LiveServer server;
        QVERIFY(server.start());
        auto app = std::make_unique<testsupport::SignedInApp>(server);
        QVERIFY(app->signUp(QStringLiteral("pages@rao.in")));
        const QString token = app->accessToken();
        const auto client = server.call("POST", "/clients", QJsonDocument(QJsonObject{{"name", "Kapoor Residence"}}), token);
        QCOMPARE(client.status, 201);
        QString oldestId, oldestNumber;
        // Creates 105 one-line invoices with distinct prices and no tax. The first one made is the
        // oldest.
        for (int i = 0; i < 105; ++i) {
            const QJsonObject body{{"client_id", client.object().value("id")},
                                   {"items", QJsonArray{QJsonObject{{"description", QStringLiteral("Visit %1").arg(i)}, {"quantity", 1},
                                                                    {"unit_price", 100 + i}, {"tax_rate", 0}}}}};
            const auto made = server.call("POST", "/invoices", QJsonDocument(body), token);
            QCOMPARE(made.status, 201);
            if (i == 0) {
                oldestId = made.object().value("id").toString();
                oldestNumber = made.object().value("number").toString();
            }
        }
        // Asks for the first page directly. If its meta has no string "next" cursor, the test is
        // skipped.
        const auto first = server.call("GET", "/invoices?limit=100", {}, token);
        if (!first.object().value("meta").toObject().value("next").isString())
            QSKIP("this service does not page with a cursor yet");
        // Copies the tokens before the setup app is destroyed, so the window below starts with the
        // same session.
        const auto tokens = app->tokens;
        app.reset();

        testsupport::LiveApp live(tokens, server.apiBase(), size);
        // Waits until the session has loaded the business before navigating.
        QTRY_VERIFY_WITH_TIMEOUT(live.session().business.has_value(), 10000);
        live.router().go(QStringLiteral("/documents"));
        DocumentsScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<DocumentsScreen *>(live.page())) != nullptr);
        screen->setTab(1);
        // Below 1000 px the screen shows cards, and the search must still reach the invoice beyond
        // the first 100.
        if (size.width() < 1000) {
            QTRY_COMPARE_WITH_TIMEOUT(screen->cards(1).size(), 100, 10000);
            screen->toggleSearch();
            QTest::keyClicks(screen->searchField(), oldestNumber);
            QTRY_COMPARE_WITH_TIMEOUT(screen->cards(1).size(), 1, 10000);
            QCOMPARE(screen->cards(1).first()->model().number, oldestNumber);
            return;
        }
        QTRY_VERIFY(screen->isWide());
        PagedListModel *m = screen->table(1)->model();
        QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 100, 10000);
        // The model knows all 105 through the service total while holding only 100 rows.
        QCOMPARE(m->total(), std::optional<qint64>(105));
        // Shortcuts reach only the active window.
        live.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(live.window.get()));
        screen->table(1)->table()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(screen->table(1)->table()->hasFocus());
        QTest::keyClick(screen->table(1)->table(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(screen->searchField()->hasFocus());
        QTest::keyClicks(screen->searchField(), oldestNumber);
        // Typing the number narrows the table to the single match returned by the service.
        QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(), 1, 10000);
        QCOMPARE(m->data(m->index(0, 0)).toString(), oldestNumber);
        screen->table(1)->table()->setFocus();
        QTest::keyClick(screen->table(1)->table(), Qt::Key_Return);
        // Enter on that row opens the oldest invoice by the id the service gave it.
        QTRY_COMPARE(live.location(), QStringLiteral("/invoices/") + oldestId);
    }

    // Cancelling the save dialog asks the service for nothing.
    void cancelledExportFetchesNothing()
    {
        WideDocuments f(invoices(5));
        QTRY_VERIFY(f.table()->model()->isLoaded());
        // Clears the log so that any request caused by the click would show up.
        f.h.server.clearRequests();
        FileDialog::setNextFileName(QString());
        QTest::mouseClick(f.table()->findChild<QPushButton *>("exportCsvButton"), Qt::LeftButton);
        // Gives any request 50 ms to arrive before checking that none did.
        QTest::qWait(50);
        QVERIFY(f.tableRequests().isEmpty());
        // The table is not left in its exporting state after the dialog returns no file.
        QVERIFY(!f.table()->isExporting());
    }
};

// Builds the application object and runs each private slot. The .moc include supplies the
// meta-object code for this Q_OBJECT class.
QTEST_MAIN(TestDocumentsTable)
#include "tst_documents_table.moc"

// The documents list: what each card says (dates, overdue, part paid, item count), the tabs with
// their counts, the search over number and client name, and where taps and the add sheet lead.

#include "core/constants/app_colors.h"
#include "features/documents/data/documents_providers.h"
#include "core/widgets/modal_sheet.h"
#include "documents/documents_fixture.h"
#include "support/paged_list_fake.h"
#include "support/service_harness.h"

#include <QApplication>
#include <QLineEdit>

using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace doctest;

// Registers QJsonObject with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(QJsonObject)

namespace {

// Wraps records in the paged envelope the screen reads: the records under "data" and "meta.total"
// set to their count. An empty array therefore reports a total of 0.
QJsonObject pageOf(const QJsonArray &data) { return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}}; }

// Builds one invoice with a fixed id and number and the fixture client. Each data row picks the
// status and the two date values (an ISO string, an unparseable string or JSON null) and the
// amounts. By default the total is 1000 and nothing is paid.
QJsonObject invoiceWith(const QString &status, const QJsonValue &due, const QJsonValue &invoiceDate, double total = 1000,
                        double paid = 0)
{
    return QJsonObject{{"id", "i1"},     {"number", "INV-0001"}, {"status", status},  {"client", client()}, {"total", total},
                       {"amount_paid", paid}, {"due_date", due}, {"invoice_date", invoiceDate}};
}

// Produces the expected card date with English month abbreviations whatever the machine's locale
// is, so rows tied to today stay stable. For example, the fifth of March gives "5 Mar 25".
QString shortDay(const QDate &d) { return QLocale(QLocale::English).toString(d, "d MMM yy"); }

} // namespace

// Checks the pure card-model helpers first. The later slots drive a real DocumentsScreen against a
// scripted fake service, with a fresh harness and window in each test.
class TestDocumentsScreen : public QObject {
    Q_OBJECT

private slots:
    void invoiceCardTexts_data()
    {
        // Each row pairs one invoice record with the three texts the card must derive from it.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("paidText");
        // Rows built from today's date hold on any day. Rows with fixed 2025 dates are always in
        // the past.
        const QDate today = QDate::currentDate();
        const QString todayIso = today.toString(Qt::ISODate);
        // A due date equal to today already counts as overdue, so the label switches from "Due" to
        // "Overdue · ".
        QTest::newRow("due today, unpaid") << invoiceWith("unpaid", todayIso, "2025-03-01") << "Overdue · " + shortDay(today) << true << "";
        // Being a draft does not exempt an invoice from the overdue mark once its due date has
        // passed.
        QTest::newRow("draft past due") << invoiceWith("draft", "2025-03-05", "2025-03-01") << "Overdue · 5 Mar 25" << true << "";
        // A paid invoice past its due date keeps the plain "Due" label. Being fully paid shows no
        // percentage text.
        QTest::newRow("paid past due") << invoiceWith("paid", "2025-03-05", "2025-03-01", 1000, 1000) << "Due 5 Mar 25" << false << "";
        QTest::newRow("due later") << invoiceWith("unpaid", today.addDays(3).toString(Qt::ISODate), QJsonValue::Null)
                                   << "Due " + shortDay(today.addDays(3)) << false << "";
        // An unparseable due date keeps the "Due " prefix with nothing after it. It does not fall
        // back to the invoice date.
        QTest::newRow("due date does not parse") << invoiceWith("unpaid", "soon", "2025-03-01") << "Due " << false << "";
        // With no due date the card shows the invoice date alone. A full date-time is cut to its
        // day: "2025-03-01T10:00:00Z" gives "1 Mar 25".
        QTest::newRow("no due date") << invoiceWith("unpaid", QJsonValue::Null, "2025-03-01T10:00:00Z") << "1 Mar 25" << false << "";
        // With neither date present, the date text is empty rather than a placeholder.
        QTest::newRow("no dates") << invoiceWith("unpaid", QJsonValue::Null, QJsonValue::Null) << "" << false << "";
        // 333.5 of 1000 is 33.35%, which shows as "33% paid".
        QTest::newRow("part paid") << invoiceWith("partial", QJsonValue::Null, "2025-03-01", 1000, 333.5) << "1 Mar 25" << false << "33% paid";
        // 425 of 1000 is exactly 42.5%, which rounds half up to "43% paid".
        QTest::newRow("half rounds up") << invoiceWith("partial", QJsonValue::Null, "2025-03-01", 1000, 425) << "1 Mar 25" << false << "43% paid";
        // 1200 paid against a total of 1000 is capped at "100% paid", not shown as 120%.
        QTest::newRow("paid above total") << invoiceWith("partial", QJsonValue::Null, "2025-03-01", 1000, 1200) << "1 Mar 25" << false << "100% paid";
        // A partial invoice with a total of 0 shows no percentage at all.
        QTest::newRow("partial, total 0") << invoiceWith("partial", QJsonValue::Null, "2025-03-01", 0, 0) << "1 Mar 25" << false << "";
    }
    void invoiceCardTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, dateText);
        QFETCH(bool, overdue);
        QFETCH(QString, paidText);
        // The invoice overload is called with no reference time or currency, so the expected
        // amounts below are in rupees.
        const DocCardModel m = docslist::cardModel(Invoice::fromJson(record));
        QCOMPARE(m.dateText, dateText);
        QCOMPARE(m.overdue, overdue);
        QCOMPARE(m.paidText, paidText);
        // The fraction for the progress bar exists exactly when the percentage text does, so the
        // two never disagree.
        QCOMPARE(m.paidFraction.has_value(), !paidText.isEmpty());
        QCOMPARE(m.tag, QStringLiteral("INVOICE"));
        // Only the zero-total row differs. Every other row keeps the default total of 1000,
        // formatted with grouping and two decimals.
        QCOMPARE(m.amount, record.value("total").toDouble() == 0 ? QStringLiteral("₹0.00") : QStringLiteral("₹1,000.00"));
    }

    void quotationCardTexts_data()
    {
        // Zero lines must give empty text, not "0 items", and a single line uses the singular
        // form.
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("items");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1 item";
        QTest::newRow("three") << 3 << "3 items";
    }
    void quotationCardTexts()
    {
        QFETCH(int, lines);
        QFETCH(QString, items);
        // Starts from the sent-quotation fixture and replaces its items with the requested number
        // of fixture lines.
        QJsonObject q = quotation("sent");
        QJsonArray list;
        for (int i = 0; i < lines; ++i)
            list.append(line());
        q.insert("items", list);
        const DocCardModel m = docslist::cardModel(Quotation::fromJson(q));
        QCOMPARE(m.itemsText, items);
        // The date text, tag and accent do not depend on the item count. A sent quotation takes
        // the brand colour.
        QCOMPARE(m.dateText, QStringLiteral("5 Mar 25"));
        QCOMPARE(m.tag, QStringLiteral("QUOTE"));
        QCOMPARE(m.accent, AppColors::brand);
    }

    void accentColours_data()
    {
        // Maps each status string to its card accent. "archived" stands for any status the helper
        // does not know.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("accepted") << "accepted" << AppColors::success;
        QTest::newRow("paid") << "paid" << AppColors::success;
        QTest::newRow("rejected") << "rejected" << AppColors::rejected;
        QTest::newRow("converted") << "converted" << AppColors::brand;
        QTest::newRow("unpaid") << "unpaid" << AppColors::danger;
        QTest::newRow("partial") << "partial" << AppColors::warning;
        QTest::newRow("expired") << "expired" << AppColors::muted;
        // An unknown status falls back to muted, the same colour as expired.
        QTest::newRow("unknown") << "archived" << AppColors::muted;
    }
    void accentColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QCOMPARE(docslist::accentColor(status), colour);
    }

    void tabsCountAndSearch()
    {
        ServiceHarness h;
        h.signIn();
        // A second quotation with its own id, number and client, so that a client-name search can
        // single it out.
        QJsonObject acme = quotation("draft", QJsonValue::Null, "q2");
        acme.insert("number", "QT-0002");
        acme.insert("client", QJsonObject{{"id", "c2"}, {"name", "Acme Builders"}});
        // The service searches as it pages: "q" matches number or client name.
        const QList<QJsonObject> quotations{quotation("sent"), acme};
        // Both lists go through pagedAnswer so that requests carrying "q" are filtered by the fake
        // the same way the service would.
        const QList<QJsonObject> invoices{invoice("unpaid", 1000, 0)};
        h.server.on("GET", "/quotations", [quotations](const testsupport::RecordedRequest &r) {
            return testsupport::pagedAnswer(quotations, r);
        });
        h.server.on("GET", "/invoices", [invoices](const testsupport::RecordedRequest &r) {
            return testsupport::pagedAnswer(invoices, r);
        });
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        // The card count on tab 0 comes from the quotations reply.
        QTRY_COMPARE(s->cards(0).size(), 2);
        // A tab label puts the count after two spaces.
        QCOMPARE(s->tabLabel(0), QStringLiteral("Quotations  2"));
        // Retried because the invoices list loads by its own request.
        QTRY_COMPARE(s->tabLabel(1), QStringLiteral("Invoices  1"));

        // By client name, any letter case; the counts follow the matches.
        s->toggleSearch();
        QVERIFY(s->isSearching());
        // Open, the field has its full height, not its text's.
        QTRY_COMPARE(s->findChild<QWidget *>(QStringLiteral("searchBox"))->height(), 48);
        // Typing in upper case must still match the client's mixed-case name.
        QTest::keyClicks(s->searchField(), "ACME");
        // The cards narrow at once; once typing pauses the service searches every document, not only
        // the first page.
        QTRY_COMPARE(s->cards(0).size(), 1);
        // Exactly one more request follows the initial load, which shows the typing is debounced
        // rather than sent per key.
        QTRY_COMPARE(h.server.requests("GET", "/quotations").size(), 2);
        QCOMPARE(h.server.requests("GET", "/quotations").last().query.queryItemValue("q"), QStringLiteral("ACME"));
        // Checked again after the service's reply replaces the locally narrowed list, which must
        // give the same single card.
        QTRY_COMPARE(s->cards(0).size(), 1);
        QCOMPARE(s->cards(0).first()->model().client, QStringLiteral("Acme Builders"));
        QCOMPARE(s->tabLabel(0), QStringLiteral("Quotations  1"));
        // With no matching invoices the count is dropped entirely rather than shown as zero.
        QCOMPARE(s->tabLabel(1), QStringLiteral("Invoices"));
        // Switching tabs keeps the search: nothing matches among the invoices.
        s->setTab(1);
        // A search with no hits reuses the same empty-state title as a list that has no documents
        // at all.
        QTRY_COMPARE(s->tabView(1)->content()->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("No invoices yet"));
        // By number.
        s->searchField()->setText("inv-0001");
        QTRY_COMPARE(s->cards(1).size(), 1);
        s->setTab(0);
        QTRY_COMPARE(s->tabView(0)->content()->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("No quotations yet"));
        // The quotations tab loses its count for the same reason the invoices tab did.
        QCOMPARE(s->tabLabel(0), QStringLiteral("Quotations"));
        // Closing the search clears it and shows everything again.
        s->toggleSearch();
        // The field and the shared docSearchProvider value are both reset, so the next fetch
        // carries no query.
        QCOMPARE(s->searchField()->text(), QString());
        QCOMPARE(h.container.read(docSearchProvider), QString());
        QTRY_COMPARE(s->cards(0).size(), 2);
        // The refetch after closing asks for the unfiltered list, without any "q" item.
        QVERIFY(!h.server.requests("GET", "/quotations").last().query.hasQueryItem("q"));

        // A tap opens the document.
        QTest::mouseClick(s->cards(0).at(1), Qt::LeftButton);
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/q2"));
    }

    // On a narrow window Ctrl+F opens the search and puts the focus in it, and typing searches.
    void findKeyFocusesTheSearchOnCards()
    {
        ServiceHarness h;
        h.signIn();
        const QList<QJsonObject> quotations{quotation("sent")};
        h.server.on("GET", "/quotations", [quotations](const testsupport::RecordedRequest &r) {
            return testsupport::pagedAnswer(quotations, r);
        });
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({})));
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        QTRY_COMPARE(s->cards(0).size(), 1);
        // Keyboard shortcuts reach only the active window, so activation must finish before Ctrl+F
        // is sent.
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // The key goes to whichever widget has focus, as a real key press would, instead of
        // straight to the screen.
        s->cards(0).first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(s->isSearching());
        // Retried because focus may move only after the event loop runs.
        QTRY_VERIFY(s->searchField()->hasFocus());
        QTest::qWait(400); // the box slides open
        // Checked again after the slide so that the end of the animation does not take the focus
        // away.
        QVERIFY(s->searchField()->hasFocus());
        // Typing into the focused widget proves the keys really land in the search field.
        QTest::keyClicks(QApplication::focusWidget(), "QT-");
        QCOMPARE(s->searchField()->text(), QStringLiteral("QT-"));
    }

    // A focused card opens with Enter (main or keypad) as with Space.
    void focusedCardOpensFromTheKeyboard_data()
    {
        // Keys and modifiers are stored as plain ints and cast back to the Qt enums in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // A keypad Enter arrives with KeypadModifier, just as a real keypad sends it.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void focusedCardOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({quotation("sent")})));
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({})));
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        QTRY_COMPARE(s->cards(0).size(), 1);
        QWidget *card = s->cards(0).first();
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The route uses q1, the id the sent-quotation fixture carries here.
        QTRY_COMPARE(w.router->location(), QStringLiteral("/quotations/q1"));
    }

    // The header's refresh, F5 and Ctrl+R fetch both lists again; the cards stay while they load.
    void refreshFetchesBothListsKeepingTheCards_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("F5") << "F5";
        QTest::newRow("Ctrl+R") << "Ctrl+R";
    }
    void refreshFetchesBothListsKeepingTheCards()
    {
        QFETCH(QString, how);
        ServiceHarness h;
        h.signIn();
        // Replies are served in order. The first call gets one quotation and the refresh gets two,
        // but only after 400 ms, which leaves time to watch the loading state.
        h.server.on("GET", "/quotations", QList<Reply>{Reply::json(200, pageOf({quotation("sent")})),
                                                       Reply::json(200, pageOf({quotation("sent"), quotation("draft", QJsonValue::Null, "q2")})).after(400)});
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({invoice("unpaid", 1000, 0)})));
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        QTRY_COMPARE(s->cards(0).size(), 1);
        // Waits for the first invoices request so that the later count of 2 can only come from the
        // refresh.
        QTRY_COMPARE(h.server.requests("GET", "/invoices").size(), 1);
        w.window.activateWindow();
        // F5 and Ctrl+R are shortcuts, so the window must be active before they are sent.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        if (how == QLatin1String("button"))
            QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("refreshButton")), Qt::LeftButton);
        else if (how == QLatin1String("F5"))
            QTest::keyClick(s, Qt::Key_F5);
        else
            QTest::keyClick(s, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(h.server.requests("GET", "/quotations").size(), 2);
        // Taken straight after the second request goes out, while its delayed reply is still
        // pending. The old card must still be there.
        QCOMPARE(s->cards(0).size(), 1); // the old list while the new one loads
        QTRY_COMPARE(s->cards(0).size(), 2);
        // Every trigger refetches the invoices too, not only the visible quotations tab.
        QTRY_COMPARE(h.server.requests("GET", "/invoices").size(), 2);
    }

    void emptyAndFailedLists()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({})));
        // The first invoices call fails with a 500 and the second succeeds, so the success is left
        // for the retry.
        h.server.on("GET", "/invoices", QList<Reply>{Reply::error(500, "Service unavailable"), Reply::json(200, pageOf({invoice("paid", 10, 10)}))});
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        // An empty list is a Data face showing an empty-state message, not an error.
        QTRY_COMPARE(s->tabView(0)->face(), AsyncView::Face::Data);
        QCOMPARE(s->tabView(0)->content()->findChild<QLabel *>("emptyMessage")->text(), QStringLiteral("Click + to create your first quote"));
        // With no documents the label carries no count.
        QCOMPARE(s->tabLabel(0), QStringLiteral("Quotations"));
        // A failed fetch shows the Error face and no count.
        QTRY_COMPARE(s->tabView(1)->face(), AsyncView::Face::Error);
        QCOMPARE(s->tabLabel(1), QStringLiteral("Invoices"));
        // "Retry" fetches the list from the service again.
        s->setTab(1);
        QTest::mouseClick(s->tabView(1)->findChild<QWidget *>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(s->cards(1).size(), 1);
        // Exactly two requests have been made, the failure and the retry, so nothing retried on
        // its own in between.
        QCOMPARE(h.server.requests("GET", "/invoices").size(), 2);
        QCOMPARE(s->tabLabel(1), QStringLiteral("Invoices  1"));
    }

    // By mouse, or by keyboard alone: Enter on the add button, the sheet opens on its first option,
    // Tab to the one wanted and Enter.
    void addSheetLeadsToEachStart_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("byKeyboard");
        // The option index is both the button's position in the sheet and the number of Tab
        // presses needed to reach it.
        QTest::newRow("quotation") << 0 << "/quotations/new" << false;
        QTest::newRow("invoice") << 1 << "/invoices/new" << false;
        QTest::newRow("rate card") << 2 << "/rate-card" << false;
        QTest::newRow("quotation, keyboard") << 0 << "/quotations/new" << true;
        QTest::newRow("rate card, keyboard") << 2 << "/rate-card" << true;
    }
    void addSheetLeadsToEachStart()
    {
        QFETCH(int, option);
        QFETCH(QString, location);
        QFETCH(bool, byKeyboard);
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({})));
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({})));
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        // The window must be active for key clicks and focus changes to reach it.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        if (byKeyboard)
            QTest::keyClick(s->addButton(), Qt::Key_Return);
        else
            QTest::mouseClick(s->addButton(), Qt::LeftButton);
        // The sheet is created as a child of the window.
        auto *sheet = w.window.findChild<ModalSheet *>();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>("sheetTitle")->text(), QStringLiteral("Create new document"));
        // All three options share one object name, and the titles below prove that findChildren
        // returns them in display order.
        const auto options = sheet->findChildren<QAbstractButton *>("newDocOption");
        QCOMPARE(options.size(), 3);
        QStringList titles;
        for (auto *o : options)
            titles.append(o->text());
        QCOMPARE(titles, (QStringList{"New Quotation", "New Invoice", "Rate Card"}));
        if (byKeyboard) {
            // Retried because the sheet moves focus to its first option only after it opens.
            QTRY_COMPARE(QApplication::focusWidget(), options.first());
            for (int i = 0; i < option; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), options.at(option));
            QTest::keyClick(options.at(option), Qt::Key_Return);
        } else {
            QTest::mouseClick(options.at(option), Qt::LeftButton);
        }
        QCOMPARE(w.router->location(), location);
        // Choosing an option also closes the sheet.
        QVERIFY(!sheet->isVisible());
    }

    // A card writes its amount in the business's currency, as the PDF does.
    void cardAmountsInTheBusinessCurrency_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("amount");
        QTest::newRow("rupees") << "INR" << "₹3,540.00";
        QTest::newRow("dollars") << "USD" << "$3,540.00";
    }
    void cardAmountsInTheBusinessCurrency()
    {
        QFETCH(QString, currency);
        QFETCH(QString, amount);
        // The quotation overload takes the currency as its second argument. Both cards expect
        // 3,540.00, so the quotation fixture must total the same as the 3540 invoice.
        QCOMPARE(docslist::cardModel(Quotation::fromJson(quotation("sent")), currency).amount, amount);
        // The invoice overload takes a reference time before the currency, so overdue is judged
        // against that time.
        QCOMPARE(docslist::cardModel(Invoice::fromJson(invoice("unpaid", 3540, 0)), QDateTime::currentDateTime(), currency).amount, amount);
    }

    void shortDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Dates show the day without a leading zero, a three-letter month and a two-digit year.
        QTest::newRow("date") << "2025-03-05" << "5 Mar 25";
        // A date-time is cut to its day and the time is ignored.
        QTest::newRow("date-time") << "2024-12-31T08:00:00" << "31 Dec 24";
        QTest::newRow("September as Sep, not Sept") << "2025-09-05" << "5 Sep 25";
        // The two-digit year keeps its leading zero, so 2007 gives "07".
        QTest::newRow("a year ending in 0") << "2007-06-01" << "1 Jun 07";
        QTest::newRow("empty") << "" << "";
        // Empty or unparseable text gives an empty string rather than an error.
        QTest::newRow("not a date") << "next week" << "";
    }
    void shortDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(docslist::shortDate(text), shown);
    }
};

// Builds the application object and runs each private slot in order. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestDocumentsScreen)
#include "tst_documents_screen.moc"

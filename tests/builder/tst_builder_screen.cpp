// The builder screen against a scripted service: its texts per kind, the two checks before sending,
// the request it sends (tax exempt, notes, the date kept, cleared or unreadable), a refused save that
// keeps everything, lines removed by the control or by a swipe, leaving with and without changes,
// adding a client from the picker, the date picker and the keyboard path through the screen.

#include "builder_fixture.h"
#include "core/widgets/app_dialog.h"
#include "features/auth/presentation/auth_controller.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace buildertest;

namespace {

// Two 9 % parts used with 18 % lines, giving CGST and SGST halves of the tax.
const QList<TaxComponent> halves = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};

// Minimal reply to a quotation save. Only the id changes between tests, and the builder then moves
// to /quotations/<id>.
QJsonObject savedQuotation(const QString &id)
{
    return QJsonObject{{"id", id}, {"number", "QT-0009"}, {"status", "draft"}, {"client", clientJson("c1", "Kapoor Residence")}};
}

QJsonObject savedInvoice(const QString &id)
{
    return QJsonObject{{"id", id}, {"number", "INV-0009"}, {"status", "draft"}, {"client", clientJson("c1", "Kapoor Residence")}};
}

// Stored line with a fixed price of 100 and 18 % tax. Quantity and id vary between lines.
QJsonObject storedLine(const QString &id, const QString &description, double quantity)
{
    return QJsonObject{{"id", id}, {"description", description}, {"quantity", quantity}, {"unit_price", 100}, {"tax_rate", 18}};
}

// Has id c1, the same as the client the Harness lists by default.
Client kapoor()
{
    Client c;
    c.id = QStringLiteral("c1");
    c.name = QStringLiteral("Kapoor Residence");
    return c;
}

// Signs in, answers the clients route with the given array and the services and tax-rates routes
// with empty pages, and only then builds the window on the same container.
struct Harness {
    ServiceHarness h;
    std::unique_ptr<BuilderWindow> w;

    explicit Harness(const QJsonArray &clients = {clientJson("c1", "Kapoor Residence", "meera@kapoor.in")})
    {
        h.signIn();
        h.server.on("GET", "/clients", Reply::json(200, page(clients)));
        h.server.on("GET", "/services", Reply::json(200, page({})));
        h.server.on("GET", "/tax-rates", Reply::json(200, page({})));
        w = std::make_unique<BuilderWindow>(h.container);
    }
    // Returns the body of the latest matching request, or an empty object if there is none, so a
    // missing request shows up as failed value checks rather than a crash.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        const auto requests = h.server.requests(method, path);
        return requests.isEmpty() ? QJsonObject() : requests.last().json().toObject();
    }
};

} // namespace

class TestBuilderScreen : public QObject {
    Q_OBJECT

private slots:
    // The invoice row has no clients, which changes the placeholder into an invitation to add one.
    void texts_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("withClients");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("save");
        QTest::newRow("quotation") << "/quotations/new" << true << "New Quotation" << "Send a priced proposal"
                                   << "Search and select a client" << "Create quotation";
        QTest::newRow("invoice, no clients yet") << "/invoices/new" << false << "New Invoice" << "Bill a client for work done"
                                                 << "No clients yet — click to add one" << "Create invoice";
    }
    void texts()
    {
        QFETCH(QString, location);
        QFETCH(bool, withClients);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, placeholder);
        QFETCH(QString, save);
        Harness t(withClients ? QJsonArray{clientJson("c1", "Kapoor Residence")} : QJsonArray{});
        BuilderScreen *b = t.w->open(location);
        QVERIFY(b);
        QCOMPARE(b->titleText(), title);
        QCOMPARE(b->subtitleText(), subtitle);
        // QTRY_COMPARE waits, because the placeholder depends on the client list reply arriving.
        QTRY_COMPARE(b->clientField()->shownText(), placeholder);
        QCOMPARE(b->saveButton()->text(), save);
        QCOMPARE(b->dateBox()->shownText(), QStringLiteral("Choose a date"));
        // With no lines, a hint is shown and the totals card stays hidden.
        QVERIFY(b->emptyLinesPlaceholder()->isVisible());
        QCOMPARE(b->emptyLinesPlaceholder()->findChild<QLabel *>(QStringLiteral("noItemsHint"))->text(),
                 QStringLiteral("Click \"Add item\" to add services or custom lines"));
        QVERIFY(!b->totalsCard()->isVisible());
        b->setClient(kapoor());
        // Choosing a client changes both the subtitle and the text of the client field.
        QCOMPARE(b->subtitleText(), QStringLiteral("For Kapoor Residence"));
        QCOMPARE(b->clientField()->shownText(), QStringLiteral("Kapoor Residence"));
    }

    void checksBeforeSending_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("line");
        QTest::addColumn<QString>("message");
        // Even with both missing, only the client message shows, the same order as draftProblem.
        QTest::newRow("no client and no lines: only the client is asked for") << false << false << "Choose a client";
        QTest::newRow("no client") << false << true << "Choose a client";
        QTest::newRow("no lines") << true << false << "Add at least one line item";
    }
    void checksBeforeSending()
    {
        QFETCH(bool, client);
        QFETCH(bool, line);
        QFETCH(QString, message);
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        if (client)
            b->setClient(kapoor());
        if (line)
            b->addLine(lineOf("Tiling", Number(1), Number(100), Number(18)));
        // Both checks run on the save click, before any request is built.
        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QCOMPARE(t.w->snack(), message);
        // Gives the event loop a short turn, so that a request sent by mistake would be recorded
        // before the check below.
        QTest::qWait(50);
        QVERIFY(t.h.server.requests("POST", "/quotations").isEmpty());
        QCOMPARE(t.w->router->location(), QStringLiteral("/quotations/new"));
    }

    // Every line at 18 %, saved tax exempt: no tax rows, total equal to the subtotal, and each line
    // sent with tax rate 0 and no components; notes go as typed, the date as yyyy-MM-dd, and the saved
    // quotation takes the builder's place.
    void createsATaxExemptQuotation()
    {
        Harness t;
        t.h.server.on("POST", "/quotations", Reply::json(201, savedQuotation("q9")));
        BuilderScreen *b = t.w->open("/quotations/new");
        b->setClient(kapoor());
        b->addLine(lineOf("Wall painting", Number(2), Number(1500), Number(18), halves));
        b->addLine(lineOf("Wood polish", Number(6.5), Number(240), Number(18)));
        // 2 × 1500 = 3000 gives CGST and SGST of 270 each. 6.5 × 240 = 1560 has no components, so
        // its 18 % of 280.80 goes under the business label "GST". Subtotal 4560, total 4560 + 540
        // + 280.80 = 5380.80.
        QCOMPARE(b->totalsRows(), (QList<QPair<QString, QString>>{{"Subtotal", "₹4,560.00"}, {"CGST", "₹270.00"},
                                                                   {"SGST", "₹270.00"}, {"GST", "₹280.80"}, {"Total", "₹5,380.80"}}));
        QTest::mouseClick(b->taxExemptSwitch(), Qt::LeftButton);
        // Turning the switch on leaves only the subtotal and total rows, both 4560.
        QCOMPARE(b->totalsRows(), (QList<QPair<QString, QString>>{{"Subtotal", "₹4,560.00"}, {"Total", "₹4,560.00"}}));
        b->setDate(QDate(2031, 1, 9));
        // The leading and trailing spaces show below that notes are sent untrimmed.
        b->notesField()->setText(QStringLiteral("  Net 15  "));

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/quotations/q9"));
        // The builder is replaced by the saved quotation, so going back leads home and not to the
        // builder.
        QCOMPARE(t.w->router->stack(), (QStringList{"/home", "/quotations/q9"}));
        const QJsonObject body = t.lastBody("POST", "/quotations");
        QCOMPARE(body.value("client_id").toString(), QStringLiteral("c1"));
        // The quotation's date goes under valid_until as yyyy-MM-dd.
        QCOMPARE(body.value("valid_until").toString(), QStringLiteral("2031-01-09"));
        QCOMPARE(body.value("notes").toString(), QStringLiteral("  Net 15  "));
        const QJsonArray items = body.value("items").toArray();
        QCOMPARE(items.size(), 2);
        for (const auto &item : items) {
            QCOMPARE(item.toObject().value("tax_rate").toDouble(), 0.0);
            QVERIFY(!item.toObject().contains("tax_components"));
        }
        // A decimal quantity is sent as it is, not rounded.
        QCOMPARE(items.at(1).toObject().value("quantity").toDouble(), 6.5);
    }

    // A registered business's builder on a 380 px window: nothing reaches past the scroll area's
    // right edge (a box as wide as its longest state name would push the whole column out).
    void gstFormFitsANarrowWindow()
    {
        Harness t;
        const Business business = registeredBusiness();
        // Makes the signed-in business GST-registered, which adds the place-of-supply field to the
        // form.
        t.h.container.notifier(authControllerProvider)->updateBusiness(business);
        t.w->window.resize(380, 600);
        BuilderScreen *b = t.w->open("/invoices/new");
        QVERIFY(b);
        auto *area = b->findChild<QScrollArea *>();
        QVERIFY(area);
        QTRY_VERIFY(b->findChild<QComboBox *>(QStringLiteral("placeOfSupplyField")));
        // Gives layout a turn to settle after the combo box appears, before the geometry is
        // measured.
        QTest::qWait(50);
        // The widest column a child may use is the viewport's width. QRect::right() is x + width −
        // 1, so any right edge at or past this value spills over.
        const int right = area->viewport()->width();
        QStringList outside;
        for (QWidget *w : area->widget()->findChildren<QWidget *>()) {
            // Hidden widgets take no space on screen, so only those visible within the scrolled
            // content are checked.
            if (!w->isVisibleTo(area->widget()))
                continue;
            const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            if (at.right() >= right)
                outside << QStringLiteral("%1(%2) ends at %3, at least %4 wide")
                               .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                               .arg(at.right())
                               .arg(w->minimumSizeHint().width());
        }
        // The failure message names each widget that spills over, where it ends, and the minimum
        // width it asks for.
        QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("viewport %1: ").arg(right) + outside.join(QStringLiteral(", "))));
    }

    // A GST-registered business: the client's GSTIN sets the place of supply and with it IGST or
    // CGST + SGST, whatever named rates the line was picked with; a changed place re-splits every line,
    // and the place, the export switch and reverse charge go to the service with the lines.
    void registeredBusinessSplitsByPlaceOfSupply()
    {
        Harness t;
        t.h.server.on("POST", "/invoices", Reply::json(201, savedInvoice("i9")));
        const Business business = registeredBusiness();
        t.h.container.notifier(authControllerProvider)->updateBusiness(business);
        BuilderScreen *b = t.w->open("/invoices/new");
        // For a registered business the exempt switch becomes the export-under-LUT switch.
        QCOMPARE(b->taxExemptSwitch()->accessibleName(), QStringLiteral("Export / SEZ under LUT"));
        Client client = kapoor();
        client.gstin = QStringLiteral("29AAACR5055K1Z3");
        b->setClient(client);
        // The place follows the client's GSTIN, and a different state from the business means
        // IGST.
        QCOMPARE(b->supplyText(), QStringLiteral("Karnataka (29) · IGST"));
        b->addLine(lineOf("Wall painting", Number(2), Number(1500), Number(18), halves));
        // 2 × 1500 = 3000 at 18 % gives one IGST row of 540, even though the line was picked as
        // CGST + SGST.
        QCOMPARE(b->totalsRows(), (QList<QPair<QString, QString>>{{"Subtotal", "₹3,000.00"}, {"IGST @ 18%", "₹540.00"},
                                                                   {"Total", "₹3,540.00"}}));
        QVERIFY(b->lineCards().first()->detail().contains(QStringLiteral("IGST 18%")));

        auto *place = b->findChild<QComboBox *>(QStringLiteral("placeOfSupplyField"));
        QVERIFY(place);
        // Emitting activated with the index of the item whose data is 27 does what a user's pick
        // would do.
        emit place->activated(place->findData(QStringLiteral("27")));
        QCOMPARE(b->supplyText(), QStringLiteral("Maharashtra (27) · CGST + SGST"));
        // The same state as the business re-splits the 540 into two 9 % halves of 270. The total
        // does not change.
        QCOMPARE(b->totalsRows(), (QList<QPair<QString, QString>>{{"Subtotal", "₹3,000.00"}, {"CGST @ 9%", "₹270.00"},
                                                                   {"SGST @ 9%", "₹270.00"}, {"Total", "₹3,540.00"}}));
        QTest::mouseClick(b->reverseChargeSwitch(), Qt::LeftButton);

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/invoices/i9"));
        const QJsonObject body = t.lastBody("POST", "/invoices");
        QCOMPARE(body.value("place_of_supply").toString(), QStringLiteral("27"));
        // With a place that means a domestic supply and no export, no supply_type key is sent.
        QVERIFY(!body.contains("supply_type"));
        QCOMPARE(body.value("reverse_charge").toBool(), true);
        const QJsonObject item = body.value("items").toArray().first().toObject();
        // The line keeps its 18 % rate, and its components are sent with it, SGST second.
        QCOMPARE(item.value("tax_rate").toInt(), 18);
        QCOMPARE(item.value("tax_components").toArray().at(1).toObject().value("name").toString(), QStringLiteral("SGST"));
    }

    // The service refuses: its message shows, nothing typed is lost, and the button takes the next
    // press, which saves.
    void refusedSaveKeepsEverything()
    {
        Harness t;
        // The route answers the first POST with a 422 error and the second with the saved invoice.
        t.h.server.on("POST", "/invoices", QList<Reply>{Reply::error(422, "The client was removed.", "VALIDATION_ERROR"),
                                                       Reply::json(201, savedInvoice("i4"))});
        BuilderScreen *b = t.w->open("/invoices/new");
        b->setClient(kapoor());
        b->setDate(QDate(2031, 2, 1));
        b->addLine(lineOf("Tiling", Number(2.5), Number(99.95), Number(12), {{QStringLiteral("IGST"), Number(12)}}));
        b->addLine(lineOf("Grout", Number(1), Number(40), Number(0)));
        b->setTaxExempt(true);
        b->notesField()->setText(QStringLiteral("Pay within 15 days"));
        // The draft and totals are taken just before saving, to prove below that the refusal
        // changed nothing.
        const DocumentDraft before = b->draft();
        const auto totals = b->totalsRows();

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(t.w->snack(), QStringLiteral("The client was removed."));
        // The button must leave its loading state, or the second press would not be taken.
        QTRY_VERIFY(!b->saveButton()->isLoading());
        QCOMPARE(t.w->router->location(), QStringLiteral("/invoices/new"));
        QCOMPARE(b->draft(), before);
        QCOMPARE(b->totalsRows(), totals);
        QCOMPARE(b->lineCards().size(), 2);
        QVERIFY(b->taxExemptSwitch()->isChecked());

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/invoices/i4"));
        // Exactly two saves went out: the refused one and the retry.
        QCOMPARE(t.h.server.requests("POST", "/invoices").size(), 2);
        QCOMPARE(t.lastBody("POST", "/invoices").value("due_date").toString(), QStringLiteral("2031-02-01"));
    }

    // Editing starts from the stored document; the date is sent only while there is one.
    void editSendsTheDate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent"); // empty: the key is absent
        QTest::newRow("quotation keeps its date") << "quotations" << "2031-04-05" << false << "5 Apr 2031" << "2031-04-05";
        QTest::newRow("quotation with the date cleared") << "quotations" << "2031-04-05" << true << "Choose a date" << "";
        // A date that does not parse shows as unset and is not sent back.
        QTest::newRow("invoice whose date does not read") << "invoices" << "31/02/2031" << false << "Choose a date" << "";
        QTest::newRow("invoice keeps its date") << "invoices" << "2031-03-31" << false << "31 Mar 2031" << "2031-03-31";
    }
    void editSendsTheDate()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        QFETCH(bool, clear);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        const bool quotation = kind == QLatin1String("quotations");
        const QString dateKey = quotation ? QStringLiteral("valid_until") : QStringLiteral("due_date");
        QJsonObject doc = quotation ? savedQuotation("d1") : savedInvoice("d1");
        // Invoices keep their date under due_date and quotations under valid_until; the stored
        // string goes under whichever applies.
        doc.insert(dateKey, stored);
        doc.insert("notes", QJsonValue::Null);
        doc.insert("items", QJsonArray{storedLine("l1", "Wall painting", 2), storedLine("l2", "Site visit", 1)});
        Harness t;
        const QString path = QLatin1Char('/') + kind + QStringLiteral("/d1");
        t.h.server.on("GET", path, Reply::json(200, doc));
        t.h.server.on("PUT", path, Reply::json(200, doc));
        t.w->open(path + QStringLiteral("/edit"));
        // The builder appears only once the GET of the stored document has answered, hence the
        // wait.
        QTRY_VERIFY(t.w->builder());
        BuilderScreen *b = t.w->builder();
        QCOMPARE(b->titleText(), quotation ? QStringLiteral("Edit Quotation") : QStringLiteral("Edit Invoice"));
        QCOMPARE(b->saveButton()->text(), QStringLiteral("Save changes"));
        QCOMPARE(b->subtitleText(), QStringLiteral("For Kapoor Residence"));
        // Keys are given to the loaded lines in order, starting at 0.
        QCOMPARE(b->lineKeys(), (QList<int>{0, 1}));
        // A document just loaded counts as unchanged.
        QVERIFY(!b->hasUnsavedChanges());
        QVERIFY(!b->taxExemptSwitch()->isChecked());
        if (clear)
            QTest::mouseClick(b->dateBox()->clearButton(), Qt::LeftButton);
        QCOMPARE(b->dateBox()->shownText(), shown);

        QTest::mouseClick(b->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), path);
        QCOMPARE(t.w->router->stack(), (QStringList{"/home", path}));
        const QJsonObject body = t.lastBody("PUT", path);
        // The key is present exactly when a date is expected. When absent, value() is undefined
        // and toString() gives the empty string the row holds.
        QCOMPARE(body.contains(dateKey), !sent.isEmpty());
        QCOMPARE(body.value(dateKey).toString(), sent);
        // Null notes are left out of the update rather than sent empty.
        QVERIFY(!body.contains("notes"));
        QCOMPARE(body.value("items").toArray().size(), 2);
        // The stored line ids are not sent back with the items.
        QVERIFY(!body.value("items").toArray().first().toObject().contains("id"));
    }

    // Removing the second of three lines, then editing the new second line, changes the line that
    // was third; keys are not reused.
    void removeThenEdit()
    {
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        // The three lines get keys 0, 1 and 2.
        for (const char *d : {"First", "Second", "Third"})
            b->addLine(lineOf(QString::fromLatin1(d), Number(1), Number(100), Number(0)));
        QTest::mouseClick(b->lineCards().at(1)->removeButton(), Qt::LeftButton);
        // The keys change at once, while the card may go away later, hence the wait below.
        QCOMPARE(b->lineKeys(), (QList<int>{0, 2}));
        QTRY_COMPARE(b->lineCards().size(), 2);
        QTest::mouseClick(b->lineCards().at(1), Qt::LeftButton);
        QTRY_VERIFY(t.w->lineForm());
        QCOMPARE(t.w->lineForm()->descriptionField()->text(), QStringLiteral("Third"));
        // Enter in the quantity field submits the form, changing the line at index 1, which is the
        // one that was third.
        retype(t.w->lineForm()->quantityField(), QStringLiteral("4"));
        QTest::keyClick(t.w->lineForm()->quantityField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(b->draft().lines.at(1).quantity, Number(4));
        QCOMPARE(b->draft().lines.at(1).description, QStringLiteral("Third"));
        // 4 × 100 at 0 % shows as 400.00.
        QCOMPARE(b->lineCards().at(1)->detail(), QStringLiteral("4 × ₹100.00  ·  0% GST"));
        QCOMPARE(b->lineCards().at(1)->amount(), QStringLiteral("₹400.00"));
        b->addLine(lineOf("Fourth", Number(1), Number(1), Number(0)));
        // The next key is 3, after the highest ever given, not the freed 1.
        QCOMPARE(b->lineKeys(), (QList<int>{0, 2, 3}));
    }

    // Dragging a card far enough towards its start edge removes it at once; a short drag does nothing
    // and opens no form.
    void swipeRemoves_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("left");
        // 140 px removes the first card; 40 px leaves both.
        QTest::newRow("far enough") << 140 << 1;
        QTest::newRow("too short") << 40 << 2;
    }
    void swipeRemoves()
    {
        QFETCH(int, distance);
        QFETCH(int, left);
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        b->addLine(lineOf("First", Number(1), Number(100), Number(0)));
        b->addLine(lineOf("Second", Number(1), Number(100), Number(0)));
        builderui::LineCard *card = b->lineCards().first();
        const QPoint start(card->width() / 2, card->height() / 2);
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Moves towards the start edge in 10 px steps with the left button held: 14 moves for 140
        // px, 4 for 40.
        for (int step = 10; step <= distance; step += 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(start.x() - step, start.y()), card->mapToGlobal(QPointF(start.x() - step, start.y())),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(card, &move);
        }
        QTest::mouseRelease(card, Qt::LeftButton, {}, start - QPoint(distance, 0));
        QTRY_COMPARE(b->lineCards().size(), left);
        // Either way "Second" is still the last line, so only the dragged card could have gone.
        QCOMPARE(b->draft().lines.last().description, QStringLiteral("Second"));
        QTest::qWait(50);
        // After a short wait no line form is open, so the press and release did not count as a
        // click on the card.
        QVERIFY(!t.w->lineForm());
    }

    // A card keeps the heights it measured per width until its text changes: after any change, at
    // any width asked before or not, it answers what a card made afresh with that line measures.
    void lineCardHeightsFollowTextAndWidth_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QString longText = QStringLiteral("Wall painting, two coats with primer, ceiling and skirting included, "
                                                "furniture moved and covered, site cleaned every evening");
        QTest::newRow("grows") << "Paint" << longText;
        QTest::newRow("shrinks") << longText << "Paint";
        QTest::newRow("same text") << longText << longText;
    }
    void lineCardHeightsFollowTextAndWidth()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Repeated widths make the second measurement at a width come from what the card has
        // already measured.
        const QList<int> widths = {260, 560, 380, 260, 900, 560};
        builderui::LineCard card(lineOf(before, Number(1), Number(100), Number(18)), QStringLiteral("INR"), QStringLiteral("GST"));
        for (const int width : widths)
            card.heightForWidth(width);
        // Changes the text and the quantity after every width has been measured once.
        card.setLine(lineOf(after, Number(2), Number(100), Number(18)));
        builderui::LineCard fresh(lineOf(after, Number(2), Number(100), Number(18)), QStringLiteral("INR"), QStringLiteral("GST"));
        // Old widths and new ones alike must match a fresh card built from the same line.
        for (const int width : widths + QList<int>{300, 260, 1200, 560})
            QCOMPARE(card.heightForWidth(width), fresh.heightForWidth(width));
        // Long text wraps more at 260 than at 900, so it stands taller. "Paint" may fit on one
        // line at both widths, so it is exempt.
        QVERIFY(card.heightForWidth(260) > card.heightForWidth(900) || after == QStringLiteral("Paint"));
    }

    // Back closes an unchanged builder at once; with changes it asks first and stays unless told to
    // discard. The back keys do the same as the back control.
    void leaving_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("discard");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("location");
        QTest::newRow("unchanged") << false << false << false << "/home";
        QTest::newRow("unchanged, by key") << false << false << true << "/home";
        QTest::newRow("changed, keep editing") << true << false << false << "/quotations/new";
        QTest::newRow("changed, discard") << true << true << false << "/home";
        QTest::newRow("changed, by key, keep editing") << true << false << true << "/quotations/new";
        QTest::newRow("changed, by key, discard") << true << true << true << "/home";
    }
    void leaving()
    {
        QFETCH(bool, change);
        QFETCH(bool, discard);
        QFETCH(bool, byKey);
        QFETCH(QString, location);
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        if (change) {
            b->notesField()->setText(QStringLiteral("Half in advance"));
            // Scripts the answer the next confirmation dialog gives: discard or keep editing.
            AppDialog::setNextAnswer(discard);
        }
        if (byKey)
            QTest::keyClick(b->notesField()->editor(), Qt::Key_Left, Qt::AltModifier);
        else
            QTest::mouseClick(b->findChild<QAbstractButton *>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), location);
        if (change)
            QCOMPARE(AppDialog::lastAskedTitle(), QStringLiteral("Discard changes?"));
        if (location == QLatin1String("/quotations/new"))
            QCOMPARE(b->notesField()->text(), QStringLiteral("Half in advance"));
    }

    // "Add new client" opens the client form; once it is saved the picker comes back with the
    // fresh list, and the new client can be chosen.
    void addingAClientFromThePicker()
    {
        Harness t(QJsonArray{});
        // The first clients request gets an empty page and the second the new client, so the
        // reopened picker must have loaded the list again.
        t.h.server.on("GET", "/clients", QList<Reply>{Reply::json(200, page({})),
                                                      Reply::json(200, page({clientJson("c7", "Bharat Textiles", "accounts@bharat.in")}))});
        t.h.server.on("POST", "/clients", Reply::json(201, clientJson("c7", "Bharat Textiles", "accounts@bharat.in")));
        BuilderScreen *b = t.w->open("/invoices/new");
        QTRY_COMPARE(b->clientField()->shownText(), QStringLiteral("No clients yet — click to add one"));
        QTest::mouseClick(b->clientField(), Qt::LeftButton);
        QTRY_VERIFY(t.w->picker());
        QCOMPARE(t.w->picker()->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Select Client"));
        // Adding a client leaves the builder for the client form.
        QTest::mouseClick(t.w->picker()->findChild<QAbstractButton *>(QStringLiteral("addNewEntry")), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/clients/new"));
        auto *form = qobject_cast<AddClientScreen *>(t.w->router->currentPage());
        QVERIFY(form);
        QTest::keyClicks(form->findChild<AppTextField *>(QStringLiteral("nameField"))->lineEdit(), QStringLiteral("Bharat Textiles"));
        QTest::mouseClick(form->findChild<AppButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(t.w->router->location(), QStringLiteral("/invoices/new"));
        // After the save the builder is back and its picker opens again by itself.
        QTRY_VERIFY(t.w->picker());
        const auto rows = t.w->picker()->findChildren<QAbstractButton *>(QStringLiteral("pickerRow"));
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        QTRY_COMPARE(b->subtitleText(), QStringLiteral("For Bharat Textiles"));
        QCOMPARE(b->draft().clientId, std::optional<QString>("c7"));
    }

    // The date picker opens a week ahead whatever is set, offers today to a year ahead, and a
    // chosen day replaces the date.
    void pickingADate()
    {
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        // A date is already set, to show the picker's start does not depend on it.
        b->setDate(QDate(2031, 1, 1));
        QTest::mouseClick(b->dateBox(), Qt::LeftButton);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = t.w->window.findChild<QCalendarWidget *>(QStringLiteral("datePicker"))));
        const QDate today = QDate::currentDate();
        // The picker opens on today plus 7 days, and only today up to today plus 365 can be
        // picked.
        QCOMPARE(calendar->selectedDate(), today.addDays(7));
        QCOMPARE(calendar->minimumDate(), today);
        QCOMPARE(calendar->maximumDate(), today.addDays(365));
        // Emitting clicked does what a click on that day would do.
        emit calendar->clicked(today.addDays(30));
        QTRY_COMPARE(b->draft().date, std::optional<QDate>(today.addDays(30)));
        QCOMPARE(b->dateBox()->shownText(), today.addDays(30).toString(QStringLiteral("d MMM yyyy")));
        // The picker closes once a day is chosen.
        QTRY_VERIFY(!t.w->window.findChild<QCalendarWidget *>(QStringLiteral("datePicker")));
    }

    // The tax-exempt switch shows its focus, and when it gets the keyboard (by Tab, or handed back to
    // it) it comes fully into view above the save bar, in a short window with a long list of lines.
    void focusedTaxExemptSwitchIsSeen_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("Tab from the notes") << true;
        QTest::newRow("focus handed to it") << false;
    }
    void focusedTaxExemptSwitchIsSeen()
    {
        QFETCH(bool, byTab);
        Harness t;
        // With a 600 px tall window and six lines, the switch sits further down than the view
        // shows at the top.
        t.w->window.resize(380, 600);
        BuilderScreen *b = t.w->open("/quotations/new");
        for (int i = 0; i < 6; ++i)
            b->addLine(lineOf(QStringLiteral("Line %1").arg(i + 1), Number(1), Number(100), Number(0)));
        // Keyboard focus only takes effect in the active window.
        QApplication::setActiveWindow(&t.w->window);
        QVERIFY(QTest::qWaitForWindowActive(&t.w->window));
        QAbstractButton *toggle = b->taxExemptSwitch();
        auto *scroll = b->findChild<QScrollArea *>(QStringLiteral("builderScroll"));
        QWidget *saveBar = b->findChild<QWidget *>(QStringLiteral("saveBar"));
        QTest::qWait(50);
        // Starts from the top, so bringing the switch into view is the screen's own doing.
        scroll->verticalScrollBar()->setValue(0);
        // The unfocused look is grabbed so the focused look can be told apart from it.
        const QImage unfocused = toggle->grab().toImage();
        if (byTab) {
            b->notesField()->editor()->setFocus(Qt::TabFocusReason);
            // The scroll is reset after focusing the notes, in case focusing them scrolled the
            // view.
            scroll->verticalScrollBar()->setValue(0);
            QTest::keyClick(b->notesField()->editor(), Qt::Key_Tab);
        } else {
            toggle->setFocus(Qt::OtherFocusReason);
        }
        QTRY_VERIFY(toggle->hasFocus());
        // The switch must look different with focus, showing that it draws its focus.
        QVERIFY(toggle->grab().toImage() != unfocused);
        const QRect shown(toggle->mapTo(b, QPoint(0, 0)), toggle->size());
        const QRect viewport(scroll->viewport()->mapTo(b, QPoint(0, 0)), scroll->viewport()->size());
        QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("switch at %1, view %2").arg(shown.y()).arg(viewport.y())));
        // Being inside the viewport is not enough: the switch must also end above the top of the
        // save bar.
        QVERIFY(shown.bottom() < saveBar->mapTo(b, QPoint(0, 0)).y());
    }

    // Tab walks the screen top to bottom, lines included; Enter on "Add item" opens the line form,
    // Escape closes it and the keyboard is back on "Add item".
    void keyboardPath()
    {
        Harness t;
        BuilderScreen *b = t.w->open("/quotations/new");
        b->setDate(QDate(2031, 1, 1));
        b->addLine(lineOf("Tiling", Number(1), Number(100), Number(0)));
        QApplication::setActiveWindow(&t.w->window);
        QTest::qWait(50); // the new card shows on the next turn
        // The walk starts at the client field, so the first Tab lands on the date box.
        b->clientField()->setFocus(Qt::TabFocusReason);
        QStringList path;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // The notes field takes focus through its inner editor, so it is recorded by the
            // field's name; anything else is recorded by its object name.
            path << (f == b->notesField()->editor() ? QStringLiteral("notesField") : f ? f->objectName() : QString());
        }
        // The date box is followed by its clear button because a date is set. The one line's card
        // comes before its remove button.
        QCOMPARE(path, (QStringList{"dateBox", "clearDateButton", "addItemButton", "lineCard", "removeLineButton", "notesField",
                                    "taxExemptSwitch", "saveButton"}));
        b->addItemButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b->addItemButton(), Qt::Key_Return);
        QTRY_VERIFY(t.w->lineForm());
        // The form opens with the keyboard on its description field.
        QTRY_VERIFY(t.w->lineForm()->descriptionField()->lineEdit()->hasFocus());
        QTest::keyClick(t.w->lineForm()->descriptionField()->lineEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!t.w->lineForm());
        // Closing with Escape gives the keyboard back to "Add item" and adds no line.
        QCOMPARE(QApplication::focusWidget(), b->addItemButton());
        QCOMPARE(t.w->router->location(), QStringLiteral("/quotations/new"));
        QCOMPARE(b->lineCards().size(), 1);
    }
};

// The screen tests show widgets, so they need a full QApplication rather than the GUI-less one the
// logic tests use.
QTEST_MAIN(TestBuilderScreen)
#include "tst_builder_screen.moc"

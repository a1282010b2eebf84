// The quotation and invoice detail screens against a scripted service: which actions each status
// offers, the balance and payment rows, the payment sheet's checks, that every action sends one
// request however often it is pressed, and the whole life of a document against the real service.

#include "core/constants/app_colors.h"
#include "core/network/app_exception.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/app_text_field.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/presentation/document_widgets.h"
#include "core/widgets/modal_sheet.h"
#include "features/documents/presentation/record_payment_sheet.h"
#include "documents/documents_fixture.h"
#include "support/await.h"
#include "support/live_server.h"
#include "support/service_harness.h"

#include <QCalendarWidget>
#include <QJsonDocument>
#include <QLineEdit>

using testsupport::Reply;
using testsupport::ServiceHarness;
using namespace doctest;

Q_DECLARE_METATYPE(QJsonObject)

namespace {

QString rowValue(QWidget *screen, const QString &label)
{
    auto *row = screen->findChild<QWidget *>(QStringLiteral("row:") + label);
    if (!row)
        return QStringLiteral("<none>");
    return row->findChild<QLabel *>(QStringLiteral("rowValue"))->text();
}

// Reads the WindowText colour of the same value label. A missing row gives an invalid QColor.
QColor rowColor(QWidget *screen, const QString &label)
{
    auto *row = screen->findChild<QWidget *>(QStringLiteral("row:") + label);
    return row ? row->findChild<QLabel *>(QStringLiteral("rowValue"))->palette().color(QPalette::WindowText) : QColor();
}

// Searches the whole window, so a null result means no payment sheet is open. Tests call this
// again after each action instead of keeping the pointer, because a saved sheet is gone
// afterwards.
RecordPaymentSheet *paymentSheet(QWidget *window) { return window->findChild<RecordPaymentSheet *>(); }

} // namespace

// Each slot builds its own ServiceHarness and window, so scripted replies and recorded requests
// never carry over from one test to the next.
class TestDocumentDetailScreens : public QObject {
    Q_OBJECT

private slots:
    // A record that cannot be shown still has its way back: the band with the back button over the
    // error (and the spinner), and Escape goes back as elsewhere.
    void failedLoadKeepsAWayBack_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("byEscape");
        // The four rows cover each document type with both failure codes and both ways back, the
        // back button and Escape.
        QTest::newRow("invoice, service failing, back button") << "/invoices/i1" << 500 << "Invoice" << false;
        QTest::newRow("invoice deleted, Escape") << "/invoices/i1" << 404 << "Invoice" << true;
        QTest::newRow("quotation, service failing, Escape") << "/quotations/q1" << 500 << "Quotation" << true;
        QTest::newRow("quotation deleted, back button") << "/quotations/q1" << 404 << "Quotation" << false;
    }
    void failedLoadKeepsAWayBack()
    {
        QFETCH(QString, location);
        QFETCH(int, status);
        QFETCH(QString, title);
        QFETCH(bool, byEscape);
        ServiceHarness h;
        h.signIn();
        // 404 and 500 get different messages, but the test checks only the error face, the band
        // and where going back leads.
        h.server.on("GET", location, Reply::error(status, status == 404 ? "Not found." : "Service unavailable", "X"));
        DocumentsWindow w(h.container);
        // The screen is opened through the common DocumentDetailScreen type, so the same steps
        // serve quotations and invoices.
        auto *screen = w.open<DocumentDetailScreen>(location);
        QVERIFY(screen);
        // The band is looked up before the load settles, so it must exist while waiting as well as
        // after the error.
        auto *band = screen->findChild<QWidget *>(QStringLiteral("waitingHeader"));
        QVERIFY(band);
        QTRY_COMPARE(screen->view()->face(), AsyncView::Face::Error);
        QVERIFY(band->isVisible());
        QCOMPARE(band->findChild<QLabel *>(QStringLiteral("screenTitle"))->text(), title);
        // Escape goes to the retry button inside the error view, a child of the screen, rather
        // than to the band itself.
        if (byEscape)
            QTest::keyClick(screen->view()->findChild<QWidget *>(QStringLiteral("retryButton")), Qt::Key_Escape);
        else
            QTest::mouseClick(band->findChild<QWidget *>(QStringLiteral("waitingBackButton")), Qt::LeftButton);
        // Going back leaves the detail path for /home, which lies beneath the opened screen on the
        // stack, as convertTwiceMakesOneInvoice also shows.
        QTRY_COMPARE(w.router->location(), QStringLiteral("/home"));
    }

    // Once the record shows, its own header takes over: the waiting band is hidden.
    void loadedPageHidesTheWaitingBand()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/invoices/i1", Reply::json(200, invoice("unpaid", 1000, 0)));
        DocumentsWindow w(h.container);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("waitingHeader"))->isVisible());
        // Escape from the loaded page's own back button leads back just as it does from the error
        // state.
        QTest::keyClick(s->findChild<QWidget *>(QStringLiteral("backButton")), Qt::Key_Escape);
        QTRY_COMPARE(w.router->location(), QStringLiteral("/home"));
    }

    void actionsFollowTheStatus_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("editable");
        const QString share = QStringLiteral("Share PDF again");
        // In both document types only drafts have an edit button, and a draft's only action is
        // sending.
        QTest::newRow("quotation draft") << quotation("draft") << QStringList{"Send to client"} << true;
        QTest::newRow("quotation sent") << quotation("sent") << QStringList{share, "Mark as accepted", "Mark as rejected"} << false;
        QTest::newRow("quotation accepted") << quotation("accepted") << QStringList{share, "Convert to invoice"} << false;
        // An accepted quotation that already has converted_to set offers View invoice instead of
        // Convert, exactly like the converted status.
        QTest::newRow("quotation accepted, converted") << quotation("accepted", "i9") << QStringList{share, "View invoice"} << false;
        QTest::newRow("quotation converted") << quotation("converted", "i9") << QStringList{share, "View invoice"} << false;
        QTest::newRow("quotation rejected") << quotation("rejected") << QStringList{share} << false;
        QTest::newRow("invoice draft") << invoice("draft", 1000, 0) << QStringList{"Send to client"} << true;
        // Record payment is offered while a balance remains (unpaid, partial) and is dropped once
        // the invoice is paid.
        QTest::newRow("invoice unpaid") << invoice("unpaid", 1000, 0) << QStringList{share, "Record payment"} << false;
        QTest::newRow("invoice partial") << invoice("partial", 1000, 400) << QStringList{share, "Record payment"} << false;
        QTest::newRow("invoice paid") << invoice("paid", 1000, 1000) << QStringList{share} << false;
    }
    void actionsFollowTheStatus()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, actions);
        QFETCH(bool, editable);
        ServiceHarness h;
        h.signIn();
        // The kind of record is told from the first letter of its id: the builders use i1 for
        // invoices and q1 for quotations. That letter decides which path is scripted and which
        // screen is opened.
        const bool isInvoice = record.value("id").toString().startsWith('i');
        h.server.on("GET", isInvoice ? "/invoices/i1" : "/quotations/q1", Reply::json(200, record));
        DocumentsWindow w(h.container);
        QWidget *screen = nullptr;
        // The two screen types are opened and waited on in separate branches because actionLabels
        // is read through the concrete type.
        if (isInvoice) {
            auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
            QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
            QCOMPARE(s->actionLabels(), actions);
            screen = s;
        } else {
            auto *s = w.open<QuotationDetailScreen>("/quotations/q1");
            QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
            QCOMPARE(s->actionLabels(), actions);
            screen = s;
        }
        // The check requires editButton to be absent, not merely disabled, whenever the row says
        // the record is not editable.
        QCOMPARE(screen->findChild<QWidget *>("editButton") != nullptr, editable);
        // documentNumber shows the record's number field as sent, QT-0001 or INV-0001.
        QCOMPARE(screen->findChild<QLabel *>("documentNumber")->text(), record.value("number").toString());
        QCOMPARE(screen->findChild<QLabel *>("clientName")->text(), QStringLiteral("Kapoor Residence"));

        // The header's controls lead to the preview and, for drafts, the builder.
        QTest::mouseClick(screen->findChild<QWidget *>("pdfButton"), Qt::LeftButton);
        QCOMPARE(w.router->location(), record.value("id").toString().startsWith('i') ? QStringLiteral("/invoices/i1/pdf")
                                                                                     : QStringLiteral("/quotations/q1/pdf"));
        // Pop returns to the detail screen before the next click; otherwise the edit and action
        // buttons would be clicked under the preview.
        w.router->pop();
        if (editable) {
            QTest::mouseClick(screen->findChild<QWidget *>("editButton"), Qt::LeftButton);
            // Only the /edit suffix is checked, because the full edit path differs by document
            // type.
            QVERIFY(w.router->location().endsWith("/edit"));
            w.router->pop();
        }
        // The reply is scripted for i9, the id the data rows pass as converted_to. The click must
        // then navigate straight to that invoice.
        if (actions.contains("View invoice")) {
            h.server.on("GET", "/invoices/i9", Reply::json(200, invoice("unpaid", 3540, 0, "i9")));
            QTest::mouseClick(qobject_cast<QuotationDetailScreen *>(screen)->actionButton("View invoice"), Qt::LeftButton);
            QCOMPARE(w.router->location(), QStringLiteral("/invoices/i9"));
        }
    }

    void balancePillAndRows_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("amountPaid");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QColor>("balanceColor");
        // The balance due is total less paid: 1000 − 400 = 600. It is shown in the pill and in the
        // row, in the danger colour.
        QTest::newRow("part paid") << 1000.0 << 400.0 << "partial" << "Balance due: ₹600.00" << "₹400.00" << "₹600.00" << AppColors::danger;
        // At zero balance the pill is expected to be absent (empty text), and the row switches to
        // the success colour.
        QTest::newRow("paid in full") << 1000.0 << 1000.0 << "paid" << "" << "₹1,000.00" << "₹0.00" << AppColors::success;
        // With nothing paid, neither the Amount paid row nor the Balance due row exists. The
        // invalid colour makes the test skip the colour check.
        QTest::newRow("nothing paid") << 1000.0 << 0.0 << "unpaid" << "" << "<none>" << "<none>" << QColor();
        // 1.3 − 1.0 is 0.30000000000000004 in doubles: still thirty paise, never a longer figure.
        QTest::newRow("noisy balance") << 1.3 << 1.0 << "partial" << "Balance due: ₹0.30" << "₹1.00" << "₹0.30" << AppColors::danger;
    }
    void balancePillAndRows()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QString, status);
        QFETCH(QString, pill);
        QFETCH(QString, amountPaid);
        QFETCH(QString, balance);
        QFETCH(QColor, balanceColor);
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/invoices/i1", Reply::json(200, invoice(status, total, paid)));
        DocumentsWindow w(h.container);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        auto *pillLabel = s->findChild<QLabel *>("balancePill");
        // A missing pill compares as an empty string, so rows that expect an empty pill accept its
        // absence.
        QCOMPARE(pillLabel ? pillLabel->text() : QString(), pill);
        QCOMPARE(rowValue(s, "Amount paid"), amountPaid);
        QCOMPARE(rowValue(s, "Balance due"), balance);
        if (balanceColor.isValid())
            QCOMPARE(rowColor(s, "Balance due"), balanceColor);
        // Payments are listed with their note and date.
        QCOMPARE(s->findChildren<QWidget *>("paymentRow").size(), paid > 0 ? 1 : 0);
        // invoice() adds exactly one payment when paid is above zero, so the note and date checked
        // here are the ones it sets.
        if (paid > 0) {
            QCOMPARE(s->findChild<QLabel *>("paymentNote")->text(), QStringLiteral("UPI"));
            QCOMPARE(s->findChild<QLabel *>("paymentDate")->text(), QStringLiteral("10 Mar 2025"));
        }
        // The info card lists only the dates the invoice has.
        QVERIFY(s->findChild<QWidget *>("row:Invoice date"));
        // invoice() sends no due date field, so that row must not be built.
        QVERIFY(!s->findChild<QWidget *>("row:Due date"));
    }

    void lineRowText_data()
    {
        QTest::addColumn<QJsonObject>("line");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("amount");
        // 2 × 1500 = 3000, plus 18 % = 3540. The whole quantity shows without decimals and, with
        // no unit, leaves a double space before the ×.
        QTest::newRow("whole quantity, no unit") << line(2.0, 1500) << "2  × ₹1,500.00  ·  18% GST" << "₹3,540.00";
        // 2.5 × 100 = 250, plus 18 % = 295. The fraction is kept, and the unit follows the
        // quantity.
        QTest::newRow("fractional quantity with unit") << line(2.5, 100, "hrs") << "2.5 hrs × ₹100.00  ·  18% GST" << "₹295.00";
    }
    void lineRowText()
    {
        QFETCH(QJsonObject, line);
        QFETCH(QString, detail);
        QFETCH(QString, amount);
        // The row is built alone, with no screen or service, so only its formatting is under test.
        docui::LineItemRow row(LineItem::fromJson(line), docui::MoneyContext{}, false);
        QCOMPARE(row.detail(), detail);
        QCOMPARE(row.amount(), amount);
        // quantityText drops the fraction of a whole Number, so 2.0 shows as 2.
        QCOMPARE(docui::quantityText(Number(2.0)), QStringLiteral("2"));
    }

    void paymentAmountCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("Enter a valid payment amount");
        const QString over = QStringLiteral("Amount can't exceed the balance due");
        QTest::newRow("zero") << "0" << 600.0 << invalid;
        QTest::newRow("negative") << "-5" << 600.0 << invalid;
        QTest::newRow("not a number") << "abc" << 600.0 << invalid;
        // Blanks alone count as empty input, and blanks around a valid figure are ignored, as the
        // " 600.00 " row shows.
        QTest::newRow("empty") << "  " << 600.0 << invalid;
        // Anything above the balance, even by one hundredth, gets its own message, different from
        // the one for malformed input.
        QTest::newRow("one cent over") << "600.01" << 600.0 << over;
        QTest::newRow("exact balance") << "600" << 600.0 << "";
        QTest::newRow("exact balance with blanks") << " 600.00 " << 600.0 << "";
        QTest::newRow("part") << "250.5" << 600.0 << "";
        // The balance here is the double 1.3 − 1.0, so the check must accept 0.3 and refuse 0.31
        // against that noisy figure.
        QTest::newRow("noisy balance, exact amount") << "0.3" << (1.3 - 1.0) << "";
        QTest::newRow("noisy balance, one cent over") << "0.31" << (1.3 - 1.0) << over;
    }
    void paymentAmountCheck()
    {
        QFETCH(QString, text);
        QFETCH(double, balance);
        QFETCH(QString, error);
        const PaymentAmountCheck check = RecordPaymentSheet::checkAmount(text, balance);
        QCOMPARE(check.error, error);
        // An amount is returned exactly when there is no error, so callers can rely on either
        // field.
        QCOMPARE(check.amount.has_value(), error.isEmpty());
    }

    void paymentSheetPrefillAndDate_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("prefill");
        // A whole balance prefills with no decimals: 680 shows as 680.
        QTest::newRow("whole") << 680.0 << "680";
        // A fractional balance keeps only its significant digits: 600.5, not 600.50.
        QTest::newRow("real") << 600.5 << "600.5";
        // The balance comes from balanceDue on an invoice with a total of 1.3 and 1.0 paid. The
        // prefill must read 0.3 rather than the raw double.
        QTest::newRow("noisy, rounded") << docui::balanceDue(Invoice::fromJson(invoice("partial", 1.3, 1.0))) << "0.3";
    }
    void paymentSheetPrefillAndDate()
    {
        QFETCH(double, balance);
        QFETCH(QString, prefill);
        RecordPaymentSheet sheet(balance, QStringLiteral("INR"));
        QCOMPARE(sheet.amountField()->text(), prefill);
        // The payment date starts at today, written in d MMM yyyy form.
        QCOMPARE(sheet.dateText(), QDate::currentDate().toString("d MMM yyyy"));
        QCOMPARE(sheet.calendar()->minimumDate(), QDate(2020, 1, 1));
        // The calendar's range ends one day after today.
        QCOMPARE(sheet.calendar()->maximumDate(), QDate::currentDate().addDays(1));
        sheet.toggleCalendar();
        QVERIFY(!sheet.calendar()->isHidden());
        // A leap day is accepted and shown in the same format.
        sheet.setPaymentDate(QDate(2024, 2, 29));
        QCOMPARE(sheet.dateText(), QStringLiteral("29 Feb 2024"));
        // What a valid save hands back: the typed amount as typed, the date, the trimmed note.
        QList<PaymentEntry> saved;
        // saved is captured by reference. The sheet lives in this same stack frame, so the
        // connection cannot outlive the list.
        connect(&sheet, &RecordPaymentSheet::saved, this, [&saved](const PaymentEntry &e) { saved.append(e); });
        // A note of blanks only must come back as no note at all.
        sheet.noteField()->setText(QStringLiteral("  "));
        sheet.submit();
        QCOMPARE(saved.size(), 1);
        // amount keeps the prefilled text, so toString gives back exactly the prefill for each
        // data row.
        QCOMPARE(saved.first().amount.toString(), prefill);
        QCOMPARE(saved.first().date.date(), QDate(2024, 2, 29));
        QVERIFY(!saved.first().note);
    }

    void sendOpensPreviewOrShowsTheRefusal()
    {
        ServiceHarness h;
        h.signIn();
        // Both reply lists are used one per request, in order. The first send is refused with 422
        // and the second succeeds, and the reload after it returns the record as sent.
        h.server.on("GET", "/quotations/q1", QList<Reply>{Reply::json(200, quotation("draft")), Reply::json(200, quotation("sent"))});
        h.server.on("POST", "/quotations/q1/send",
                    QList<Reply>{Reply::error(422, "Add a line before sending"), Reply::json(200, quotation("sent"))});
        DocumentsWindow w(h.container);
        auto *s = w.open<QuotationDetailScreen>("/quotations/q1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        QTest::mouseClick(s->actionButton("Send to client"), Qt::LeftButton);
        // A refused send shows the service's message in the snack and stays on the detail path.
        QTRY_COMPARE(w.snack(), QStringLiteral("Add a line before sending"));
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/q1"));

        QTest::mouseClick(s->actionButton("Send to client"), Qt::LeftButton);
        // A successful send opens the preview.
        QTRY_COMPARE(w.router->location(), QStringLiteral("/quotations/q1/pdf"));
        w.router->pop();
        // Back on the screen: the status the service set, with its actions.
        QTRY_COMPARE(s->actionLabels(), (QStringList{"Share PDF again", "Mark as accepted", "Mark as rejected"}));
        // Two POSTs were made: the refused one and the accepted one.
        QCOMPARE(h.server.requests("POST", "/quotations/q1/send").size(), 2);
        // Sharing again sends nothing.
        QTest::mouseClick(s->actionButton("Share PDF again"), Qt::LeftButton);
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/q1/pdf"));
        // Share PDF again only navigates, so the POST count stays at two.
        QCOMPARE(h.server.requests("POST", "/quotations/q1/send").size(), 2);
    }

    void acceptSendsTheStatus()
    {
        ServiceHarness h;
        h.signIn();
        // The GET list gives sent first, then rejected for the reload after the PATCH.
        h.server.on("GET", "/quotations/q1", QList<Reply>{Reply::json(200, quotation("sent")), Reply::json(200, quotation("rejected"))});
        h.server.on("PATCH", "/quotations/q1/status", Reply::json(200, quotation("rejected")));
        DocumentsWindow w(h.container);
        auto *s = w.open<QuotationDetailScreen>("/quotations/q1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        QTest::mouseClick(s->actionButton("Mark as rejected"), Qt::LeftButton);
        QTRY_COMPARE(s->actionLabels(), QStringList{"Share PDF again"});
        const auto sent = h.server.requests("PATCH", "/quotations/q1/status");
        QCOMPARE(sent.size(), 1);
        // The PATCH body carries the new status under the status key.
        QCOMPARE(sent.first().json().toObject().value("status").toString(), QStringLiteral("rejected"));
        // A successful status change leaves the snack empty.
        QCOMPARE(w.snack(), QString());
    }

    void convertTwiceMakesOneInvoice()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations/q1", Reply::json(200, quotation("accepted")));
        // The convert reply is delayed through after(300). This keeps the first request pending
        // while the second click arrives.
        h.server.on("POST", "/quotations/q1/convert", Reply::json(201, invoice("unpaid", 3540, 0, "i9")).after(300));
        h.server.on("GET", "/invoices/i9", Reply::json(200, invoice("unpaid", 3540, 0, "i9")));
        DocumentsWindow w(h.container);
        auto *s = w.open<QuotationDetailScreen>("/quotations/q1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        AppButton *convert = s->actionButton("Convert to invoice");
        QTest::mouseClick(convert, Qt::LeftButton);
        // The button is loading after the first click, and the second click during loading must
        // not send again.
        QVERIFY(convert->isLoading());
        QTest::mouseClick(convert, Qt::LeftButton);
        QTRY_COMPARE(w.router->location(), QStringLiteral("/invoices/i9"));
        QCOMPARE(h.server.requests("POST", "/quotations/q1/convert").size(), 1);
        // The invoice took the quotation's place: back goes home, not to the quotation.
        QCOMPARE(w.router->stack(), (QStringList{"/home", "/invoices/i9"}));
        QVERIFY(qobject_cast<InvoiceDetailScreen *>(w.router->currentPage()));
    }

    void convertRefusedStays()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations/q1", Reply::json(200, quotation("accepted")));
        h.server.on("POST", "/quotations/q1/convert", Reply::error(409, "Quotation already converted"));
        DocumentsWindow w(h.container);
        auto *s = w.open<QuotationDetailScreen>("/quotations/q1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        QTest::mouseClick(s->actionButton("Convert to invoice"), Qt::LeftButton);
        QTRY_COMPARE(w.snack(), QStringLiteral("Quotation already converted"));
        QCOMPARE(w.router->location(), QStringLiteral("/quotations/q1"));
        // After a refusal the button leaves its loading state, so the conversion can be tried
        // again.
        QVERIFY(!s->actionButton("Convert to invoice")->isLoading());
    }

    void savePaymentTwiceRecordsOnce()
    {
        ServiceHarness h;
        h.signIn();
        // The first GET gives a partial invoice with 400 of 1000 paid, so the sheet prefills the
        // 600 left. The reload after the payment gives the paid record.
        h.server.on("GET", "/invoices/i1", QList<Reply>{Reply::json(200, invoice("partial", 1000, 400)), Reply::json(200, invoice("paid", 1000, 1000))});
        // The payment reply is delayed through after(300), so the double save and the busy screen
        // button can be observed while it is pending.
        h.server.on("POST", "/invoices/i1/payments", Reply::json(200, invoice("paid", 1000, 1000)).after(300));
        DocumentsWindow w(h.container);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        AppButton *record = s->actionButton("Record payment");
        QTest::mouseClick(record, Qt::LeftButton);
        RecordPaymentSheet *sheet = paymentSheet(&w.window);
        QVERIFY(sheet);
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("600"));
        // A refused amount keeps the sheet open.
        sheet->amountField()->setText(QStringLiteral("600.01"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        // 600.01 exceeds the 600 balance. The check's message appears in the snack, and the sheet
        // must still be open.
        QCOMPARE(w.snack(), QStringLiteral("Amount can't exceed the balance due"));
        QVERIFY(paymentSheet(&w.window));
        sheet->amountField()->setText(QStringLiteral("600"));
        sheet->noteField()->setText(QStringLiteral(" Bank transfer "));
        // A QPointer is used because the first click may close and delete the sheet. The second
        // click is sent only if the button still exists.
        QPointer<AppButton> save = sheet->saveButton();
        QTest::mouseClick(save, Qt::LeftButton);
        if (save)
            QTest::mouseClick(save, Qt::LeftButton);
        // The screen's button is busy while the payment is on its way.
        QTRY_VERIFY(record->isLoading());
        // A click on the busy screen button must neither open another sheet nor send another
        // payment.
        QTest::mouseClick(record, Qt::LeftButton);
        QTRY_COMPARE(w.snack(), QStringLiteral("Payment recorded"));
        const auto sent = h.server.requests("POST", "/invoices/i1/payments");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().json().toObject();
        // The body holds the amount as a number, the note without its surrounding blanks and the
        // date in ISO form. The date was left at its default of today.
        QCOMPARE(body.value("amount").toDouble(), 600.0);
        QCOMPARE(body.value("note").toString(), QStringLiteral("Bank transfer"));
        QCOMPARE(body.value("paid_at").toString(), QDate::currentDate().toString(Qt::ISODate));
        QTRY_COMPARE(s->actionLabels(), QStringList{"Share PDF again"});
        // The sheet is gone once the payment is saved.
        QVERIFY(!paymentSheet(&w.window));
    }

    void dismissedSheetRecordsNothing()
    {
        ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/invoices/i1", Reply::json(200, invoice("unpaid", 1000, 0)));
        DocumentsWindow w(h.container);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
        QTest::mouseClick(s->actionButton("Record payment"), Qt::LeftButton);
        // The sheet is found through its ModalSheet type, and Escape dismisses it.
        auto *sheet = w.window.findChild<ModalSheet *>();
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Dismissing the sheet also clears the screen button's loading state.
        QTRY_VERIFY(!s->actionButton("Record payment")->isLoading());
        // The short wait gives any stray request time to arrive before the count of zero is
        // checked.
        QTest::qWait(50);
        QCOMPARE(h.server.requests("POST", "/invoices/i1/payments").size(), 0);
        QCOMPARE(w.snack(), QString());
    }

    void loadFailureRetries()
    {
        ServiceHarness h;
        h.signIn();
        // The first GET fails with 500; the retry gets the record.
        h.server.on("GET", "/invoices/i1", QList<Reply>{Reply::error(500, "Service unavailable"), Reply::json(200, invoice("unpaid", 1000, 0))});
        DocumentsWindow w(h.container);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Error);
        // The error view shows the service's own message.
        QVERIFY(s->view()->errorText().contains("Service unavailable"));
        QTest::mouseClick(s->view()->findChild<QWidget *>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(s->view()->face(), AsyncView::Face::Data);
    }

    void lifeOfADocumentOnTheRealService()
    {
        // An AppException from the live service is turned into a test failure carrying its
        // message, so it does not escape the test slot.
        try {
            lifeOfADocument();
        } catch (const AppException &e) {
            QFAIL(qPrintable(e.message));
        }
    }

private:
    // This is declared under private rather than private slots, so QTest never runs it on its own;
    // only the slot above calls it.
    void lifeOfADocument();
};

// Runs against a LiveServer with a freshly signed-up account. The tab counts of one near the end
// rely on that account holding only the documents made here.
void TestDocumentDetailScreens::lifeOfADocument()
{
    testsupport::LiveServer server;
    QVERIFY(server.start());
    testsupport::SignedInApp app(server);
    QVERIFY(app.signUp());
    // The client is created by a direct call with the access token; only its id is used below.
    const auto client = server.call("POST", "/clients", QJsonDocument(QJsonObject{{"name", "Mehta Traders"}}), app.accessToken());
    QCOMPARE(client.status, 201);
    LineItem painting;
    painting.description = QStringLiteral("Painting");
    painting.quantity = Number(3);
    // 333.33 makes the total fractional: 3 × 333.33 = 999.99, and 999.99 plus 18 % is 1179.9882.
    // Less the first 500 that leaves 679.9882, which the second prefill shows as 679.99.
    painting.unitPrice = Number(333.33);
    painting.taxRate = Number(18);
    // The quotation is created through the repository rather than the UI, and it starts as a
    // draft, as the first action check expects.
    const Quotation created = testsupport::await(app.container.read(quotationsRepositoryProvider)
                                                     ->create(client.object().value("id").toString(), {painting}, "", std::nullopt));

    DocumentsWindow w(app.container);
    auto *q = w.open<QuotationDetailScreen>("/quotations/" + created.id);
    // QTRY is needed because the screen loads the record asynchronously.
    QTRY_COMPARE(q->actionLabels(), QStringList{"Send to client"});
    QTest::mouseClick(q->actionButton("Send to client"), Qt::LeftButton);
    QTRY_COMPARE(w.router->location(), "/quotations/" + created.id + "/pdf");
    w.router->pop();
    QTRY_COMPARE(q->actionLabels(), (QStringList{"Share PDF again", "Mark as accepted", "Mark as rejected"}));
    QTest::mouseClick(q->actionButton("Mark as accepted"), Qt::LeftButton);
    QTRY_COMPARE(q->actionLabels(), (QStringList{"Share PDF again", "Convert to invoice"}));
    QTest::mouseClick(q->actionButton("Convert to invoice"), Qt::LeftButton);
    // The invoice id comes from the service, so only the path prefix is checked and the screen is
    // taken from the router.
    QTRY_VERIFY(w.router->location().startsWith("/invoices/"));
    auto *inv = qobject_cast<InvoiceDetailScreen *>(w.router->currentPage());
    QVERIFY(inv);
    QTRY_COMPARE(inv->actionLabels(), (QStringList{"Share PDF again", "Record payment"}));
    const QString invoiceNumber = inv->findChild<QLabel *>("documentNumber")->text();

    // Two payments: a part, then exactly what is left (the sheet's own prefill).
    QTest::mouseClick(inv->actionButton("Record payment"), Qt::LeftButton);
    QVERIFY(paymentSheet(&w.window));
    paymentSheet(&w.window)->amountField()->setText(QStringLiteral("500"));
    QTest::mouseClick(paymentSheet(&w.window)->saveButton(), Qt::LeftButton);
    // The balance pill appearing shows that the reload after the first payment has finished.
    QTRY_VERIFY(inv->findChild<QLabel *>("balancePill"));
    QCOMPARE(inv->findChild<StatusChip *>("statusChip")->status(), InvoiceStatus::partial);
    QTest::mouseClick(inv->actionButton("Record payment"), Qt::LeftButton);
    QVERIFY(paymentSheet(&w.window));
    QCOMPARE(paymentSheet(&w.window)->amountField()->text(), QStringLiteral("679.99")); // 3 × 333.33 + 18 %, less 500
    QTest::mouseClick(paymentSheet(&w.window)->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(inv->findChild<StatusChip *>("statusChip")->status(), InvoiceStatus::paid);
    QCOMPARE(inv->actionLabels(), QStringList{"Share PDF again"});
    // Both payments are listed and the balance row reads zero.
    QCOMPARE(inv->findChildren<QWidget *>("paymentRow").size(), 2);
    QCOMPARE(rowValue(inv, "Balance due"), QStringLiteral("₹0.00"));

    // The list finds both, by tab and by search.
    w.router->go("/documents");
    auto *docs = qobject_cast<DocumentsScreen *>(w.router->currentPage());
    QVERIFY(docs);
    // A tab label carries its count after two spaces. When the search matches nothing, the count
    // is dropped entirely, as the last check shows.
    QTRY_COMPARE(docs->tabLabel(0), QStringLiteral("Quotations  1"));
    QTRY_COMPARE(docs->tabLabel(1), QStringLiteral("Invoices  1"));
    docs->toggleSearch();
    // Search ignores case: the client's name in lower case finds the quotation.
    QTest::keyClicks(docs->searchField(), "mehta");
    QTRY_COMPARE(docs->cards(0).size(), 1);
    QCOMPARE(docs->cards(0).first()->model().number, created.number);
    docs->setTab(1);
    QTRY_COMPARE(docs->cards(1).size(), 1);
    QCOMPARE(docs->cards(1).first()->model().status, InvoiceStatus::paid);
    // The invoice number in lower case matches only the invoice, so the quotation tab empties.
    docs->searchField()->setText(invoiceNumber.toLower());
    QTRY_COMPARE(docs->tabLabel(1), QStringLiteral("Invoices  1"));
    // With no match the quotations tab shows its title without a count.
    QTRY_COMPARE(docs->tabLabel(0), QStringLiteral("Quotations"));
}

QTEST_MAIN(TestDocumentDetailScreens)
#include "tst_document_detail_screens.moc"

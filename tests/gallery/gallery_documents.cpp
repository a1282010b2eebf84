// The quotation and invoice detail screens in each status, the payment sheet, and the documents
// list (both tabs, empty, searching, the add sheet), against the scripted server.

#include "documents/documents_fixture.h"
#include "features/documents/presentation/record_payment_sheet.h"
#include "gallery/gallery.h"
#include "core/widgets/list_table.h"
#include "features/documents/presentation/documents_table.h"
#include "support/paged_list_fake.h"
#include "support/service_harness.h"

#include <QDir>
#include <QLineEdit>

using testsupport::Reply;
using namespace doctest;

namespace {

using gallery::saveShot;

// This is the same paged envelope: the rows under "data" and their count under "meta.total".
QJsonObject pageOf(const QJsonArray &data) { return QJsonObject{{"data", data}, {"meta", QJsonObject{{"total", data.size()}}}}; }

QJsonObject richQuotation(const QString &status, const QJsonValue &convertedTo = QJsonValue::Null)
{
    QJsonObject q = quotation(status, convertedTo);
    // The items are replaced with two lines. The second is 6.5 sq ft at 240, which is 1560, taxed
    // 18% as two 9% components.
    q.insert("items", QJsonArray{line(2, 1500, "rooms"),
                                 QJsonObject{{"description", "Wood polish, teak doors"}, {"quantity", 6.5}, {"unit", "sq ft"},
                                             {"unit_price", 240}, {"tax_rate", 18},
                                             {"tax_components", QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 9}},
                                                                           QJsonObject{{"name", "SGST"}, {"rate", 9}}}}}});
    // The subtotal and total are fixed values and are not computed from the items. 4560 × 1.18 =
    // 5380.8.
    q.insert("subtotal", 4560);
    q.insert("total", 5380.8);
    q.insert("valid_until", "2025-04-05");
    q.insert("notes", "Prices include materials. Work starts within a week of acceptance.");
    return q;
}

QJsonObject richInvoice(const QString &status, double paid)
{
    QJsonObject i = invoice(status, 5380.8, paid);
    // The invoice reuses the quotation's two lines and the subtotal of 4560, so its numbers match
    // the quotation's.
    i.insert("items", richQuotation("sent").value("items"));
    i.insert("subtotal", 4560);
    i.insert("due_date", "2025-03-31");
    if (status != "draft")
        i.insert("sent_at", "2025-03-02T09:30:00Z");
    // For "paid" the first payment is set to 2000 and a second payment of 3380.8 is added. The two
    // add up to the total of 5380.8. payments.first() requires invoice() to have returned at least
    // one payment.
    if (status == "paid") {
        i.insert("paid_at", "2025-03-20T12:00:00Z");
        QJsonArray payments = i.value("payments").toArray();
        QJsonObject first = payments.first().toObject();
        first.insert("amount", 2000);
        // The array holds the payment by value, so the edited copy has to be written back into the
        // array.
        payments[0] = first;
        payments.append(QJsonObject{{"id", "p2"}, {"amount", 3380.8}, {"paid_at", "2025-03-20"}});
        i.insert("payments", payments);
    }
    // A draft gets a null invoice_date in place of whatever invoice() set.
    if (status == "draft")
        i.insert("invoice_date", QJsonValue::Null);
    return i;
}

QJsonObject listQuotation(const QString &id, const QString &number, const QString &client, const QString &status, double total, int lines)
{
    QJsonArray items;
    // The quotation gets one default line() per requested line, so lines = 0 gives an empty items
    // array.
    for (int n = 0; n < lines; ++n)
        items.append(line());
    return QJsonObject{{"id", id}, {"number", number}, {"status", status}, {"client", QJsonObject{{"id", "c"}, {"name", client}}},
                       {"total", total}, {"quote_date", "2025-03-05"}, {"items", items}};
}

QJsonObject listInvoice(const QString &id, const QString &number, const QString &client, const QString &status, double total,
                        double paid, const QJsonValue &due)
{
    return QJsonObject{{"id", id}, {"number", number}, {"status", status}, {"client", QJsonObject{{"id", "c"}, {"name", client}}},
                       {"total", total}, {"amount_paid", paid}, {"due_date", due}, {"invoice_date", "2025-03-01"},
                       {"items", QJsonArray{line(), line()}}};
}

} // namespace

void gallery::documentScreens()
{
    // Five quotation statuses are shot. Only "converted" passes a target id, "i9". The others pass
    // null for convertedTo.
    for (const auto &[status, converted] : std::initializer_list<std::pair<const char *, const char *>>{
             {"draft", nullptr}, {"sent", nullptr}, {"accepted", nullptr}, {"converted", "i9"}, {"rejected", nullptr}}) {
        // Each status gets a fresh signed-in harness and window, so no reply script carries over
        // to the next status.
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations/q1", Reply::json(200, richQuotation(status, converted ? QJsonValue(converted) : QJsonValue::Null)));
        DocumentsWindow w(h.container);
        w.window.resize(520, 1250);
        w.open<QuotationDetailScreen>("/quotations/q1");
        saveShot(w.window, QStringLiteral("documents-quotation-%1").arg(status));
    }
    // The amount paid per status is 0 for draft, 0 for unpaid, 2000 for partial, and the full
    // 5380.8 for paid.
    for (const auto &[status, paid] : std::initializer_list<std::pair<const char *, double>>{
             {"draft", 0}, {"unpaid", 0}, {"partial", 2000}, {"paid", 5380.8}}) {
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/invoices/i1", Reply::json(200, richInvoice(status, paid)));
        DocumentsWindow w(h.container);
        w.window.resize(520, 1400);
        auto *s = w.open<InvoiceDetailScreen>("/invoices/i1");
        saveShot(w.window, QStringLiteral("documents-invoice-%1").arg(status));
        // Only the partial invoice opens the payment sheet. The window is shortened to 900 first,
        // and the calendar is toggled only if the sheet was found.
        if (QString::fromLatin1(status) == "partial") {
            w.window.resize(520, 900);
            QTest::mouseClick(s->actionButton("Record payment"), Qt::LeftButton);
            saveShot(w.window, QStringLiteral("documents-payment-sheet"));
            if (auto *sheet = w.window.findChild<RecordPaymentSheet *>()) {
                sheet->toggleCalendar();
                saveShot(w.window, QStringLiteral("documents-payment-sheet-calendar"), 300);
            }
        }
    }
    for (const QSize size : {QSize(520, 900), QSize(1200, 800)}) {
        const QString tag = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        testsupport::ServiceHarness h;
        h.signIn();
        // The partial invoice falls due ten days after the run date, so it is always in the
        // future. The other due dates are fixed, and the draft has none.
        const QString soon = QDate::currentDate().addDays(10).toString(Qt::ISODate);
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({
            listQuotation("q1", "QT-0007", "Kapoor Residence", "draft", 3540, 1),
            listQuotation("q2", "QT-0006", "Acme Builders and Interior Contractors Private Limited", "sent", 125000, 3),
            listQuotation("q3", "QT-0005", "Mehta Traders", "accepted", 48200.5, 2),
            listQuotation("q4", "QT-0004", "Zen Studio", "rejected", 9999, 0),
            listQuotation("q5", "QT-0003", "Peacock Decor", "converted", 64000, 4),
            listQuotation("q6", "QT-0002", "Bharat Textiles", "expired", 1200, 1)})));
        h.server.on("GET", "/invoices", Reply::json(200, pageOf({
            listInvoice("i1", "INV-0009", "Kapoor Residence", "unpaid", 3540, 0, "2025-03-05"),
            listInvoice("i2", "INV-0008", "Mehta Traders", "partial", 48200.5, 20000, soon),
            listInvoice("i3", "INV-0007", "Peacock Decor", "paid", 64000, 64000, "2025-02-01"),
            listInvoice("i4", "INV-0006", "Zen Studio", "draft", 5000, 0, QJsonValue::Null)})));
        DocumentsWindow w(h.container);
        w.window.resize(size);
        auto *s = w.open<DocumentsScreen>("/documents");
        saveShot(w.window, QStringLiteral("documents-list-quotations-") + tag);
        // Tab 1 is the invoices list.
        s->setTab(1);
        saveShot(w.window, QStringLiteral("documents-list-invoices-") + tag);
        s->toggleSearch();
        // Typing a search term filters the cards. setText then replaces the whole term with one
        // that matches nothing.
        QTest::keyClicks(s->searchField(), "mehta");
        saveShot(w.window, QStringLiteral("documents-list-searching-") + tag);
        s->searchField()->setText("nobody");
        saveShot(w.window, QStringLiteral("documents-list-search-no-match-") + tag);
        // The second toggle closes the search. QTRY_VERIFY waits for the invoice cards to come
        // back before the second card is given tab focus.
        s->toggleSearch();
        QTRY_VERIFY(!s->cards(1).isEmpty());
        s->cards(1).at(1)->setFocus(Qt::TabFocusReason);
        saveShot(w.window, QStringLiteral("documents-list-focused-card-") + tag);
        QTest::mouseClick(s->addButton(), Qt::LeftButton);
        saveShot(w.window, QStringLiteral("documents-new-doc-sheet-") + tag);
    }
    // A year of invoices: the table at two desktop widths (all, then overdue ones this year) and
    // the cards of a narrow window, all paging from the service.
    for (const QSize size : {QSize(1366, 850), QSize(1920, 1080), QSize(380, 800)}) {
        const QString tag = QString::number(size.width());
        testsupport::ServiceHarness h;
        h.signIn();
        // The loop builds 250 invoices, from n = 250 down to 1. The status is statuses[n % 5] and
        // the client is names[n % 6]. Every odd n adds 0.5 to its total.
        static const QStringList names = {"Kapoor Residence", "Mehta Traders", "Acme Builders and Interior Contractors Private Limited",
                                          "Peacock Decor", "Zen Studio", "Bharat Textiles"};
        static const QStringList statuses = {"unpaid", "partial", "paid", "draft", "paid"};
        QList<QJsonObject> rows;
        const QDate today = QDate::currentDate();
        for (int n = 250; n >= 1; --n) {
            const QString status = statuses.at(n % statuses.size());
            // For example, n = 1 gives status "partial" with a total of 1200 + 7919 + 0.5 =
            // 9119.5. It is paid a third of that, due 29 days from today, and dated yesterday.
            const double total = 1200 + (n * 7919) % 90000 + 0.5 * (n % 2);
            // Both branches of the conditional are built as QJsonValue so the types agree. Due
            // dates run from today + 29 down to today − 220, so every row with n above 30 is past
            // due.
            const QJsonValue due = status == "draft" ? QJsonValue(QJsonValue::Null) : QJsonValue(today.addDays(30 - n).toString(Qt::ISODate));
            // The number is zero-padded to four digits, so n = 7 becomes INV-2025-0007.
            QJsonObject row = listInvoice(QStringLiteral("i%1").arg(n), QStringLiteral("INV-2025-%1").arg(n, 4, 10, QLatin1Char('0')),
                                          names.at(n % names.size()), status, total,
                                          status == "paid" ? total : status == "partial" ? total / 3 : 0, due);
            row.insert("invoice_date", today.addDays(-n).toString(Qt::ISODate));
            rows.append(row);
        }
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({})));
        // The lambda captures the rows by value. pagedAnswer answers each request from them.
        h.server.on("GET", "/invoices", [rows](const testsupport::RecordedRequest &r) { return testsupport::pagedAnswer(rows, r); });
        DocumentsWindow w(h.container, size);
        auto *s = w.open<DocumentsScreen>("/documents");
        s->setTab(1);
        saveShot(w.window, QStringLiteral("documents-table-") + tag);
        // Only a window that the screen reports as wide goes on to the filtered table shot. Other
        // windows stop after the first shot.
        if (!s->isWide())
            continue;
        // The Down key moves within the table. Then the status filter, the period and a typed
        // search are applied, and 800 ms are given for the paged replies.
        QTest::keyClick(s->table(1)->table(), Qt::Key_Down);
        s->table(1)->setStatusFilter("unpaid");
        s->table(1)->setPeriod(DocumentsTable::ThisFinancialYear);
        s->focusSearch();
        QTest::keyClicks(s->searchField(), "kapoor");
        saveShot(w.window, QStringLiteral("documents-table-filtered-") + tag, 800);
    }
    {
        // The quotations list is empty and the invoices request fails. The first tab shows the
        // empty state and the second the failed one.
        testsupport::ServiceHarness h;
        h.signIn();
        h.server.on("GET", "/quotations", Reply::json(200, pageOf({})));
        h.server.on("GET", "/invoices", Reply::error(500, "Could not reach the server. Check your connection."));
        DocumentsWindow w(h.container);
        auto *s = w.open<DocumentsScreen>("/documents");
        saveShot(w.window, QStringLiteral("documents-list-empty"));
        s->setTab(1);
        saveShot(w.window, QStringLiteral("documents-list-failed"));
    }
}

/*
 * Shows one invoice on the shared detail screen and adds recording a payment to it. The
 * constructor watches the invoice provider for this id. Each value that arrives is kept in _shown,
 * turned by describe into a DocumentDetail, and given an action builder that offers "Record
 * payment" only while the invoice is unpaid or partial. Recording runs as a user action:
 * askAndRecordPayment opens the payment sheet with the balance taken from _shown, saves the entry,
 * then notifies the container, and the screen shows a snack when a payment was recorded.
 * invoiceKind gives the base screen its labels, route, object name and send and retry tasks.
 */
#include "features/documents/presentation/invoice_detail_screen.h"

#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/async_view.h"
#include "core/widgets/user_action.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/presentation/record_payment_sheet.h"

#include <QVBoxLayout>

namespace {

// Waits for the sheet, then records what it gave; false when it was dismissed.
QCoro::Task<bool> askAndRecordPayment(QPointer<QWidget> screen, std::shared_ptr<InvoicesRepository> repo,
                                      QPointer<state::ProviderContainer> container, QString id, double balance,
                                      QString currency)
{
    // The screen may be gone by the time the user action starts; in that case nothing is asked and
    // nothing is recorded.
    if (!screen)
        co_return false;
    auto waiting = showRecordPaymentSheet(screen, balance, currency);
    const std::optional<PaymentEntry> entry = co_await std::move(waiting);
    if (!entry)
        co_return false;
    // The repository is held by a shared pointer, so the save completes even if the screen closes
    // meanwhile; the container is checked again afterwards for the same reason.
    co_await repo->addPayment(id, entry->amount, entry->note, entry->date.date());
    if (container)
        afterPaymentRecorded(*container, id);
    co_return true;
}

QCoro::Task<> sendInvoice(QPointer<state::ProviderContainer> c, QString id)
{
    std::shared_ptr<InvoicesRepository> repo = c->read(invoicesRepositoryProvider);
    co_await repo->send(id);
    // The container is checked again after the await, because the screen and its container can go
    // while the send is in flight.
    if (c)
        afterInvoiceSent(*c, id);
}

DocumentKind invoiceKind()
{
    return {QStringLiteral("Invoice"), QStringLiteral("/invoices/"), QStringLiteral("invoiceDetailScreen"), sendInvoice, retryInvoice};
}

DocumentDetail describe(const Invoice &invoice)
{
    const double balance = docui::balanceDue(invoice);
    const double paid = invoice.amountPaid.toDouble();
    DocumentDetail d;
    d.number = invoice.number;
    d.clientName = invoice.client.name;
    d.status = invoice.status;
    d.draft = invoice.status == InvoiceStatus::draft;
    // The pill appears only for a part-paid invoice. For example, 400 paid of 1000 leaves a 600
    // balance and shows the pill, while an invoice with nothing paid shows none.
    if (paid > 0 && balance > 0)
        d.pill = QStringLiteral("Balance due: ") + CurrencyFormatter::format(balance, docui::currentMoneyContext().currency);
    const QList<std::pair<QString, std::optional<QString>>> dates = {{QStringLiteral("Invoice date"), invoice.invoiceDate},
                                                                      {QStringLiteral("Due date"), invoice.dueDate},
                                                                      {QStringLiteral("Sent"), invoice.sentAt},
                                                                      {QStringLiteral("Paid on"), invoice.paidAt}};
    // Dates the invoice lacks are left out, so a draft that was never sent shows no "Sent" row.
    for (const auto &[label, value] : dates)
        if (value)
            d.infoRows.append({label, DateFormatter::display(value)});
    // A GST invoice also shows its place of supply.
    if (invoice.gst)
        d.infoRows.append({QStringLiteral("Place of supply"), docui::supplyText(*invoice.gst)});
    d.infoCardWhenEmpty = true;
    d.items = invoice.items;
    d.totals = {invoice.subtotal.toDouble(), invoice.total.toDouble(), invoice.items, std::nullopt, balance,
                invoice.gst.has_value()};
    // amountPaid stays unset until something is paid, so the totals show no paid row for an
    // untouched invoice.
    if (paid > 0)
        d.totals.amountPaid = paid;
    d.payments = invoice.payments;
    d.notes = invoice.notes;
    return d;
}

} // namespace

InvoiceDetailScreen::InvoiceDetailScreen(Router &router, QString id, QWidget *parent)
    : DocumentDetailScreen(router, std::move(id), invoiceKind(), parent)
{
    if (!_container)
        return;
    _view->watch(
        invoiceDetailProvider(this->id()),
        [this](const Invoice &invoice) {
            // _shown is updated before the body is built, so recordPayment always offers the
            // balance of the latest value the provider gave.
            _shown = invoice;
            return body(describe(invoice), [this, invoice](QVBoxLayout *actions) { addActions(actions, invoice); });
        },
        _container);
}

// A payment can be recorded while something is owed.
void InvoiceDetailScreen::addActions(QVBoxLayout *actions, const Invoice &invoice)
{
    if (invoice.status == InvoiceStatus::unpaid || invoice.status == InvoiceStatus::partial)
        actions->addWidget(actionButtonFor(QStringLiteral("Record payment"), QStringLiteral("recordPaymentButton"),
                                           QStringLiteral("doc-payment"), false, [this](AppButton *b) { recordPayment(b); }));
}

QCoro::Task<> InvoiceDetailScreen::recordPayment(AppButton *button)
{
    // Before the first invoice arrives there is no balance to offer, so the action ends at once
    // without opening the sheet.
    if (!_container || !_shown)
        return finishedUserAction();
    const QString currency = docui::currentMoneyContext().currency;
    return runUserAction(
        this, button,
        [screen = QPointer<QWidget>(this), repo = _container->read(invoicesRepositoryProvider), c = _container, id = id(),
         balance = docui::balanceDue(*_shown), currency] { return askAndRecordPayment(screen, repo, c, id, balance, currency); },
        [this](bool recorded) {
            if (recorded)
                AppSnack::success(this, QStringLiteral("Payment recorded"));
        });
}

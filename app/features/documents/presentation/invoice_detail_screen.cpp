#include "features/documents/presentation/invoice_detail_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/user_action.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/documents/presentation/record_payment_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One payment: a check mark, the amount with its note beneath, the date on the right.
QWidget *paymentRow(const InvoicePayment &payment, const QString &currency, bool divider)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("paymentRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(12);
    auto *mark = new QLabel;
    mark->setPixmap(AppIcon::pixmap(QStringLiteral("check-circle-outline"), 22, AppColors::success, row->devicePixelRatioF()));
    h->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *amount = new QLabel(CurrencyFormatter::format(payment.amount.toDouble(), currency));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(amount);
    texts->addWidget(amount);
    if (payment.note && !payment.note->isEmpty()) {
        auto *note = new QLabel(*payment.note);
        note->setObjectName(QStringLiteral("paymentNote"));
        note->setWordWrap(true);
        AppTextStyles::muted().withSize(12).applyTo(note);
        texts->addWidget(note);
    }
    h->addLayout(texts, 1);
    auto *date = new QLabel(DateFormatter::display(payment.paidAt));
    date->setObjectName(QStringLiteral("paymentDate"));
    AppTextStyles::muted().withSize(13).applyTo(date);
    h->addWidget(date, 0, Qt::AlignTop);
    if (divider)
        h->setContentsMargins(0, 6, 0, 10);
    return row;
}

// Waits for the sheet, then records what it gave; false when it was dismissed.
QCoro::Task<bool> askAndRecordPayment(QPointer<QWidget> screen, std::shared_ptr<InvoicesRepository> repo,
                                      QPointer<state::ProviderContainer> container, QString id, double balance,
                                      QString currency)
{
    if (!screen)
        co_return false;
    auto waiting = showRecordPaymentSheet(screen, balance, currency);
    const std::optional<PaymentEntry> entry = co_await std::move(waiting);
    if (!entry)
        co_return false;
    co_await repo->addPayment(id, entry->amount, entry->note, entry->date.date());
    if (container)
        afterPaymentRecorded(*container, id);
    co_return true;
}

QCoro::Task<> sendInvoice(std::shared_ptr<InvoicesRepository> repo, QPointer<state::ProviderContainer> container, QString id)
{
    co_await repo->send(id);
    if (container)
        afterInvoiceSent(*container, id);
}

} // namespace

InvoiceDetailScreen::InvoiceDetailScreen(Router &router, QString id, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _id(std::move(id)),
      _view(new AsyncView(this))
{
    setObjectName(QStringLiteral("invoiceDetailScreen"));
    docui::paintPageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_view);
    if (_container)
        _view->watch(invoiceDetailProvider(_id), [this](const Invoice &invoice) { return _body(invoice); }, _container);
    _view->setOnRetry([c = _container, id = _id] {
        if (c)
            retryInvoice(*c, id);
    });
}

AppButton *InvoiceDetailScreen::actionButton(const QString &label) const { return docui::findAction(_actions, label); }
QStringList InvoiceDetailScreen::actionLabels() const { return docui::actionLabelsOf(_actions); }

QWidget *InvoiceDetailScreen::_body(const Invoice &invoice)
{
    _shown = invoice;
    const docui::MoneyContext money = docui::currentMoneyContext();
    const bool draft = invoice.status == InvoiceStatus::draft;
    const double balance = docui::balanceDue(invoice);
    const double paid = invoice.amountPaid.toDouble();
    QPointer<Router> router = _router;
    const QString id = invoice.id;

    docui::DetailHeaderSpec head;
    head.badge = QStringLiteral("Invoice");
    head.number = invoice.number;
    head.clientName = invoice.client.name;
    head.status = invoice.status;
    head.editable = draft;
    if (paid > 0 && balance > 0)
        head.pill = QStringLiteral("Balance due: ") + CurrencyFormatter::format(balance, money.currency);
    head.onBack = [router] { if (router) router->pop(); };
    head.onEdit = [router, id] { if (router) router->push(QStringLiteral("/invoices/") + id + QStringLiteral("/edit")); };
    head.onPdf = [router, id] { if (router) router->push(QStringLiteral("/invoices/") + id + QStringLiteral("/pdf")); };

    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 20, 0, 32);
    col->setSpacing(12);
    QList<QPair<QString, QString>> rows;
    const QList<std::pair<QString, std::optional<QString>>> dates = {{QStringLiteral("Invoice date"), invoice.invoiceDate},
                                                                      {QStringLiteral("Due date"), invoice.dueDate},
                                                                      {QStringLiteral("Sent"), invoice.sentAt},
                                                                      {QStringLiteral("Paid on"), invoice.paidAt}};
    for (const auto &[label, value] : dates)
        if (value)
            rows.append({label, DateFormatter::display(value)});
    col->addWidget(docui::infoCard(rows));
    col->addWidget(docui::sectionLabel(QStringLiteral("Line items")));
    col->addWidget(docui::linesCard(invoice.items, money));
    docui::TotalsSpec totals{invoice.subtotal.toDouble(), invoice.total.toDouble(), invoice.items, std::nullopt, balance};
    if (paid > 0)
        totals.amountPaid = paid;
    col->addWidget(docui::totalsCard(totals, money));
    if (!invoice.payments.isEmpty()) {
        col->addWidget(docui::sectionLabel(QStringLiteral("Payment history")));
        auto *card = new docui::DocCard;
        card->setObjectName(QStringLiteral("paymentsCard"));
        for (int i = 0; i < invoice.payments.size(); ++i)
            card->column()->addWidget(paymentRow(invoice.payments.at(i), money.currency, i + 1 < invoice.payments.size()));
        col->addWidget(card);
    }
    if (invoice.notes && !invoice.notes->isEmpty()) {
        col->addWidget(docui::sectionLabel(QStringLiteral("Notes")));
        col->addWidget(docui::notesCard(*invoice.notes));
    }

    _actions = docui::actionColumn();
    auto *actions = static_cast<QVBoxLayout *>(_actions->layout());
    auto *sendButton = new AppButton(draft ? QStringLiteral("Send to client") : QStringLiteral("Share PDF again"));
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setIconName(draft ? QStringLiteral("doc-send") : QStringLiteral("doc-share"));
    sendButton->setOutlined(!draft);
    sendButton->setOnPressed([this, sendButton, draft] { send(sendButton, !draft); });
    actions->addWidget(sendButton);
    if (invoice.status == InvoiceStatus::unpaid || invoice.status == InvoiceStatus::partial) {
        auto *pay = new AppButton(QStringLiteral("Record payment"));
        pay->setObjectName(QStringLiteral("recordPaymentButton"));
        pay->setIconName(QStringLiteral("doc-payment"));
        pay->setOnPressed([this, pay] { recordPayment(pay); });
        actions->addWidget(pay);
    }
    col->addWidget(_actions);
    col->addStretch(1);
    return docui::detailPage(docui::detailHeader(head), column);
}

QCoro::Task<> InvoiceDetailScreen::send(AppButton *button, bool alreadySent)
{
    QPointer<Router> router = _router;
    const QString pdf = QStringLiteral("/invoices/") + _id + QStringLiteral("/pdf");
    auto openPreview = [router, pdf] {
        if (router)
            router->push(pdf);
    };
    if (alreadySent) {
        openPreview();
        return finishedUserAction();
    }
    if (!_container)
        return finishedUserAction();
    return runUserAction(
        this, button, [repo = _container->read(invoicesRepositoryProvider), c = _container, id = _id] { return sendInvoice(repo, c, id); },
        openPreview);
}

QCoro::Task<> InvoiceDetailScreen::recordPayment(AppButton *button)
{
    if (!_container || !_shown)
        return finishedUserAction();
    const QString currency = docui::currentMoneyContext().currency;
    return runUserAction(
        this, button,
        [screen = QPointer<QWidget>(this), repo = _container->read(invoicesRepositoryProvider), c = _container, id = _id,
         balance = docui::balanceDue(*_shown), currency] { return askAndRecordPayment(screen, repo, c, id, balance, currency); },
        [this](bool recorded) {
            if (recorded)
                AppSnack::success(this, QStringLiteral("Payment recorded"));
        });
}

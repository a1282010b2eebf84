#include "features/documents/presentation/quotation_detail_screen.h"

#include "core/constants/app_colors.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/async_view.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/user_action.h"
#include <QLabel>
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/presentation/document_widgets.h"

#include <QVBoxLayout>

namespace {

QCoro::Task<> sendQuotation(std::shared_ptr<QuotationsRepository> repo, QPointer<state::ProviderContainer> c, QString id)
{
    co_await repo->send(id);
    if (c)
        afterQuotationSent(*c, id);
}

QCoro::Task<> changeStatus(std::shared_ptr<QuotationsRepository> repo, QPointer<state::ProviderContainer> c, QString id,
                           QString status)
{
    co_await repo->updateStatus(id, status);
    if (c)
        afterQuotationStatusChanged(*c, id);
}

QCoro::Task<Invoice> convertQuotation(std::shared_ptr<QuotationsRepository> repo, QPointer<state::ProviderContainer> c, QString id)
{
    Invoice invoice = co_await repo->convert(id);
    if (c)
        afterQuotationConverted(*c);
    co_return invoice;
}

} // namespace

QuotationDetailScreen::QuotationDetailScreen(Router &router, QString id, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _id(std::move(id)),
      _view(new AsyncView(this))
{
    setObjectName(QStringLiteral("quotationDetailScreen"));
    docui::paintPageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_view);
    if (_container)
        _view->watch(quotationDetailProvider(_id), [this](const Quotation &q) { return _body(q); }, _container);
    _view->setOnRetry([c = _container, id = _id] {
        if (c)
            retryQuotation(*c, id);
    });
}

AppButton *QuotationDetailScreen::actionButton(const QString &label) const { return docui::findAction(_actions, label); }
QStringList QuotationDetailScreen::actionLabels() const { return docui::actionLabelsOf(_actions); }

QWidget *QuotationDetailScreen::_body(const Quotation &q)
{
    const docui::MoneyContext money = docui::currentMoneyContext();
    const bool draft = q.status == QuotationStatus::draft;
    QPointer<Router> router = _router;
    const QString id = q.id;
    docui::DetailHeaderSpec head;
    head.badge = QStringLiteral("Quotation");
    head.number = q.number;
    head.clientName = q.client.name;
    head.status = q.status;
    head.editable = draft;
    head.onBack = [router] { if (router) router->pop(); };
    head.onEdit = [router, id] { if (router) router->push(QStringLiteral("/quotations/") + id + QStringLiteral("/edit")); };
    head.onPdf = [router, id] { if (router) router->push(QStringLiteral("/quotations/") + id + QStringLiteral("/pdf")); };

    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 20, 0, 32);
    col->setSpacing(12);
    if (q.quoteDate || q.validUntil) {
        QList<QPair<QString, QString>> rows;
        if (q.quoteDate)
            rows.append({QStringLiteral("Quote date"), DateFormatter::display(q.quoteDate)});
        if (q.validUntil)
            rows.append({QStringLiteral("Valid until"), DateFormatter::display(q.validUntil)});
        col->addWidget(docui::infoCard(rows));
    }
    col->addWidget(docui::sectionLabel(QStringLiteral("Line items")));
    col->addWidget(docui::linesCard(q.items, money));
    col->addWidget(docui::totalsCard({q.subtotal.toDouble(), q.total.toDouble(), q.items, std::nullopt, 0}, money));
    if (q.notes && !q.notes->isEmpty()) {
        col->addWidget(docui::sectionLabel(QStringLiteral("Notes")));
        col->addWidget(docui::notesCard(*q.notes));
    }

    _actions = docui::actionColumn();
    auto *actions = static_cast<QVBoxLayout *>(_actions->layout());
    auto *sendButton = new AppButton(draft ? QStringLiteral("Send to client") : QStringLiteral("Share PDF again"));
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setIconName(draft ? QStringLiteral("doc-send") : QStringLiteral("doc-share"));
    sendButton->setOutlined(!draft);
    sendButton->setOnPressed([this, sendButton, draft] { send(sendButton, !draft); });
    actions->addWidget(sendButton);
    if (q.status == QuotationStatus::sent) {
        auto *accept = new AppButton(QStringLiteral("Mark as accepted"));
        accept->setObjectName(QStringLiteral("acceptButton"));
        accept->setIconName(QStringLiteral("doc-thumb-up"));
        accept->setOnPressed([this, accept] { setStatus(accept, QuotationStatus::accepted); });
        auto *reject = new AppButton(QStringLiteral("Mark as rejected"));
        reject->setObjectName(QStringLiteral("rejectButton"));
        reject->setIconName(QStringLiteral("doc-thumb-down"));
        reject->setOutlined(true);
        reject->setOnPressed([this, reject] { setStatus(reject, QuotationStatus::rejected); });
        actions->addWidget(accept);
        actions->addWidget(reject);
    }
    if (q.status == QuotationStatus::accepted && !q.convertedTo) {
        auto *convertButton = new AppButton(QStringLiteral("Convert to invoice"));
        convertButton->setObjectName(QStringLiteral("convertButton"));
        convertButton->setIconName(QStringLiteral("doc-invoice"));
        convertButton->setOnPressed([this, convertButton] { convert(convertButton); });
        actions->addWidget(convertButton);
    } else if (q.convertedTo) {
        auto *view = new AppButton(QStringLiteral("View invoice"));
        view->setObjectName(QStringLiteral("viewInvoiceButton"));
        view->setIconName(QStringLiteral("doc-invoice"));
        view->setOutlined(true);
        view->setOnPressed([router, invoiceId = *q.convertedTo] {
            if (router)
                router->push(QStringLiteral("/invoices/") + invoiceId);
        });
        actions->addWidget(view);
    }
    col->addWidget(_actions);
    col->addStretch(1);
    return docui::detailPage(docui::detailHeader(head), column);
}

QCoro::Task<> QuotationDetailScreen::send(AppButton *button, bool alreadySent)
{
    QPointer<Router> router = _router;
    const QString pdf = QStringLiteral("/quotations/") + _id + QStringLiteral("/pdf");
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
        this, button,
        [repo = _container->read(quotationsRepositoryProvider), c = _container, id = _id] { return sendQuotation(repo, c, id); },
        openPreview);
}

QCoro::Task<> QuotationDetailScreen::setStatus(AppButton *button, const QString &status)
{
    if (!_container)
        return finishedUserAction();
    return runUserAction(
        this, button,
        [repo = _container->read(quotationsRepositoryProvider), c = _container, id = _id, status] { return changeStatus(repo, c, id, status); },
        [] {});
}

QCoro::Task<> QuotationDetailScreen::convert(AppButton *button)
{
    if (!_container)
        return finishedUserAction();
    QPointer<Router> router = _router;
    return runUserAction(
        this, button,
        [repo = _container->read(quotationsRepositoryProvider), c = _container, id = _id] { return convertQuotation(repo, c, id); },
        [router](const Invoice &invoice) {
            if (router)
                router->pushReplacement(QStringLiteral("/invoices/") + invoice.id);
        });
}

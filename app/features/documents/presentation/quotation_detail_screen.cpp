/*
 * Shows one quotation through the shared document detail screen. `quotationKind` supplies its
 * name, route prefix, object name and send and retry calls, and `describe` turns each watched
 * quotation into the detail's rows, items, totals and notes. The actions follow the status; each
 * runs as a user action bound to its button, calling the repository and then the container's
 * after-change hook. Converting ends by replacing this screen with the new invoice's screen.
 */
#include "features/documents/presentation/quotation_detail_screen.h"

#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/async_view.h"
#include "core/widgets/user_action.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/domain/document_status.h"

#include <QVBoxLayout>

namespace {

QCoro::Task<> sendQuotation(QPointer<state::ProviderContainer> c, QString id)
{
    // The repository is held by shared_ptr across the await. The container is checked again
    // afterwards, since it may be gone by the time the send completes.
    std::shared_ptr<QuotationsRepository> repo = c->read(quotationsRepositoryProvider);
    co_await repo->send(id);
    if (c)
        afterQuotationSent(*c, id);
}

QCoro::Task<> changeStatus(std::shared_ptr<QuotationsRepository> repo, QPointer<state::ProviderContainer> c, QString id,
                           QString status)
{
    // The repository arrives already read, so the call itself does not need the container; only
    // the follow-up hook does.
    co_await repo->updateStatus(id, status);
    if (c)
        afterQuotationStatusChanged(*c, id);
}

QCoro::Task<Invoice> convertQuotation(std::shared_ptr<QuotationsRepository> repo, QPointer<state::ProviderContainer> c, QString id)
{
    Invoice invoice = co_await repo->convert(id);
    if (c)
        afterQuotationConverted(*c, id);
    co_return invoice;
}

DocumentKind quotationKind()
{
    return {QStringLiteral("Quotation"), QStringLiteral("/quotations/"), QStringLiteral("quotationDetailScreen"), sendQuotation,
            retryQuotation};
}

DocumentDetail describe(const Quotation &q)
{
    DocumentDetail d;
    d.number = q.number;
    d.clientName = q.client.name;
    d.status = q.status;
    d.draft = q.status == QuotationStatus::draft;
    // Dates and the place of supply become rows only when present, so a quotation without them
    // shows none of these rows.
    if (q.quoteDate)
        d.infoRows.append({QStringLiteral("Quote date"), DateFormatter::display(q.quoteDate)});
    if (q.validUntil)
        d.infoRows.append({QStringLiteral("Valid until"), DateFormatter::display(q.validUntil)});
    if (q.gst)
        d.infoRows.append({QStringLiteral("Place of supply"), docui::supplyText(*q.gst)});
    d.items = q.items;
    // The totals take the subtotal and total as doubles, the items, and whether the quotation
    // carries GST details.
    d.totals = {q.subtotal.toDouble(), q.total.toDouble(), q.items, std::nullopt, 0, q.gst.has_value()};
    d.notes = q.notes;
    return d;
}

} // namespace

QuotationDetailScreen::QuotationDetailScreen(Router &router, QString id, QWidget *parent)
    : DocumentDetailScreen(router, std::move(id), quotationKind(), parent)
{
    // Without a container nothing is watched. Otherwise each new quotation rebuilds the body, and
    // the action builder captures that same quotation by value.
    if (_container)
        _view->watch(
            quotationDetailProvider(this->id()),
            [this](const Quotation &q) { return body(describe(q), [this, q](QVBoxLayout *actions) { addActions(actions, q); }); },
            _container);
}

// Accept or reject once sent; convert once accepted; the invoice once converted.
void QuotationDetailScreen::addActions(QVBoxLayout *actions, const Quotation &q)
{
    if (q.status == QuotationStatus::sent) {
        actions->addWidget(actionButtonFor(QStringLiteral("Mark as accepted"), QStringLiteral("acceptButton"),
                                           QStringLiteral("doc-thumb-up"), false,
                                           [this](AppButton *b) { setStatus(b, QuotationStatus::accepted); }));
        actions->addWidget(actionButtonFor(QStringLiteral("Mark as rejected"), QStringLiteral("rejectButton"),
                                           QStringLiteral("doc-thumb-down"), true,
                                           [this](AppButton *b) { setStatus(b, QuotationStatus::rejected); }));
    }
    // A converted quotation shows the invoice link whatever its status; convert is offered only
    // for an accepted quotation that is not yet converted.
    if (q.status == QuotationStatus::accepted && !q.convertedTo) {
        actions->addWidget(actionButtonFor(QStringLiteral("Convert to invoice"), QStringLiteral("convertButton"),
                                           QStringLiteral("doc-invoice"), false, [this](AppButton *b) { convert(b); }));
    } else if (q.convertedTo) {
        actions->addWidget(actionButtonFor(QStringLiteral("View invoice"), QStringLiteral("viewInvoiceButton"),
                                           QStringLiteral("doc-invoice"), true, [this, invoiceId = *q.convertedTo](AppButton *) {
                                               openRoute(QStringLiteral("/invoices/") + invoiceId);
                                           }));
    }
}

QCoro::Task<> QuotationDetailScreen::setStatus(AppButton *button, const QString &status)
{
    if (!_container)
        return finishedUserAction();
    // The repository, container, id and status are taken now, by value, so the action does not
    // reach back into the screen.
    return runUserAction(
        this, button,
        [repo = _container->read(quotationsRepositoryProvider), c = _container, id = id(), status] { return changeStatus(repo, c, id, status); },
        [] {});
}

QCoro::Task<> QuotationDetailScreen::convert(AppButton *button)
{
    if (!_container)
        return finishedUserAction();
    // The router is copied into a QPointer so the success callback can check it even if this
    // screen is destroyed in the meantime.
    QPointer<Router> router = _router;
    return runUserAction(
        this, button,
        [repo = _container->read(quotationsRepositoryProvider), c = _container, id = id()] { return convertQuotation(repo, c, id); },
        [router](const Invoice &invoice) {
            if (router)
                router->pushReplacement(QStringLiteral("/invoices/") + invoice.id);
        });
}

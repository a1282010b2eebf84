/*
 * Saves a document draft through the repository that matches its kind, either creating a new
 * document or updating the one named by existingId, and gives back the saved id. storeDraft
 * converts the draft once into lines, a client id and an optional supply, then takes one of four
 * branches. After each save it calls the matching after-hook on the provider container, skipping
 * the hook if the container went away during the await. savedLocation builds the route for the
 * result.
 */
#include "features/documents/presentation/draft_store.h"

#include "core/state/providers.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"

namespace {

bool isQuotation(DocumentType kind) { return kind == DocumentType::quotation; }

std::optional<documentbodies::Supply> supplyOf(const DocumentDraft &draft)
{
    // With no supply on the draft there is no Supply at all, whatever taxExempt says; otherwise
    // the place and reverse charge come from draft.supply and the exemption from the draft itself.
    if (!draft.supply)
        return std::nullopt;
    return documentbodies::Supply{draft.supply->place, draft.taxExempt, draft.supply->reverseCharge};
}

} // namespace

QString savedLocation(DocumentType kind, const QString &id)
{
    return (isQuotation(kind) ? QStringLiteral("/quotations/") : QStringLiteral("/invoices/")) + id;
}

QCoro::Task<QString> storeDraft(std::shared_ptr<QuotationsRepository> quotations, std::shared_ptr<InvoicesRepository> invoices,
                                QPointer<state::ProviderContainer> container, DocumentDraft draft)
{
    const QList<LineItem> lines = linesToSend(draft);
    // A draft with no client is sent with an empty client id.
    const QString clientId = draft.clientId.value_or(QString());
    const std::optional<documentbodies::Supply> supply = supplyOf(draft);
    if (isQuotation(draft.kind)) {
        if (draft.existingId) {
            const Quotation saved = co_await quotations->update(*draft.existingId, clientId, lines, draft.notes, draft.date, supply);
            // The save has finished even if the container is gone, so the id is still returned;
            // only the list refresh is skipped.
            if (container)
                afterQuotationUpdated(*container, *draft.existingId);
            co_return saved.id;
        }
        const Quotation saved = co_await quotations->create(clientId, lines, draft.notes, draft.date, supply);
        if (container)
            afterQuotationCreated(*container);
        co_return saved.id;
    }
    if (draft.existingId) {
        const Invoice saved = co_await invoices->update(*draft.existingId, clientId, draft.date, lines, draft.notes, supply);
        if (container)
            afterInvoiceUpdated(*container, *draft.existingId);
        co_return saved.id;
    }
    const Invoice saved = co_await invoices->create(clientId, draft.date, lines, draft.notes, supply);
    if (container)
        afterInvoiceCreated(*container);
    co_return saved.id;
}

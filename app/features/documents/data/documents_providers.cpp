/*
 * Defines the state the documents screens read: the search text, lists fetched from the
 * repositories using the service-side search, single records by id, and a revision counter. The
 * filtered providers combine the fetched list with the live search text. The after... helpers
 * invalidate everything a change touches, so watchers fetch again from the service, and the
 * retry... helpers invalidate only the one list or record that failed.
 */
#include "features/documents/data/documents_providers.h"

#include "features/clients/data/clients_providers.h"
#include "features/dashboard/data/dashboard_repository.h"

#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"

namespace {

// Lower-cases and then trims the query, so " INV-1" becomes "inv-1" and matches "INV-10" and
// "inv-12" by number, or any client name containing it, in the original order; an empty or blank
// query returns the list untouched.
template <class Document>
QList<Document> matching(const QList<Document> &documents, const QString &search)
{
    const QString query = search.toLower().trimmed();
    if (query.isEmpty())
        return documents;
    QList<Document> out;
    for (const Document &d : documents) {
        if (d.number.toLower().contains(query) || d.client.name.toLower().contains(query))
            out.append(d);
    }
    return out;
}

} // namespace

const state::StateProvider<QString> docSearchProvider{[](state::Ref) { return QString(); }, state::AutoDispose};
const state::StateProvider<QString> docServiceSearchProvider{[](state::Ref) { return QString(); }, state::AutoDispose};

const state::FutureProvider<QList<Quotation>> quotationsListProvider{
    [](state::Ref ref) -> QCoro::Task<QList<Quotation>> {
        // Watching the service search means that setting docServiceSearchProvider fetches the list
        // again with the new search.
        auto repository = ref.watch(quotationsRepositoryProvider);
        const QString search = ref.watch(docServiceSearchProvider);
        auto listing = repository->list(search);
        // Only the page's records are kept; the paging fields of the listing are dropped.
        co_return (co_await std::move(listing)).data;
    },
    state::AutoDispose};

const state::FutureProvider<QList<Invoice>> invoicesListProvider{
    [](state::Ref ref) -> QCoro::Task<QList<Invoice>> {
        auto repository = ref.watch(invoicesRepositoryProvider);
        const QString search = ref.watch(docServiceSearchProvider);
        auto listing = repository->list(search);
        co_return (co_await std::move(listing)).data;
    },
    state::AutoDispose};

const state::FutureProviderFamily<Quotation> quotationDetailProvider{
    [](state::Ref ref, QString id) -> QCoro::Task<Quotation> {
        auto repository = ref.watch(quotationsRepositoryProvider);
        co_return co_await repository->get(id);
    },
    state::AutoDispose};

const state::FutureProviderFamily<Invoice> invoiceDetailProvider{
    [](state::Ref ref, QString id) -> QCoro::Task<Invoice> {
        auto repository = ref.watch(invoicesRepositoryProvider);
        co_return co_await repository->get(id);
    },
    state::AutoDispose};

// Unlike the other providers here it is not marked AutoDispose.
const state::StateProvider<int> documentsRevisionProvider{[](state::Ref) { return 0; }};


const state::Provider<state::AsyncValue<QList<Quotation>>> filteredQuotationsProvider{
    [](state::Ref ref) {
        const QString search = ref.watch(docSearchProvider);
        const QString served = ref.watch(docServiceSearchProvider);
        // What the service found for the search is shown as it came (an amount matches there, not
        // here); while typing runs ahead of it, the last answer narrows at once.
        return ref.watch(quotationsListProvider).whenData([&](const QList<Quotation> &l) {
            // Example: if the service was last asked for "acme" and the box still reads "acme",
            // its answer is shown as is, amount matches included; once the box reads "acme co",
            // that same answer is narrowed here by number and client name until the service search
            // catches up.
            return search.trimmed() == served.trimmed() ? l : matching(l, search);
        });
    },
    state::AutoDispose};

const state::Provider<state::AsyncValue<QList<Invoice>>> filteredInvoicesProvider{
    [](state::Ref ref) {
        const QString search = ref.watch(docSearchProvider);
        const QString served = ref.watch(docServiceSearchProvider);
        // What the service found for the search is shown as it came (an amount matches there, not
        // here); while typing runs ahead of it, the last answer narrows at once.
        return ref.watch(invoicesListProvider).whenData([&](const QList<Invoice> &l) {
            return search.trimmed() == served.trimmed() ? l : matching(l, search);
        });
    },
    state::AutoDispose};

// Exposes the same number or client-name matching for lists held elsewhere.
QList<Quotation> filterDocuments(const QList<Quotation> &documents, const QString &search)
{
    return matching(documents, search);
}

QList<Invoice> filterDocuments(const QList<Invoice> &documents, const QString &search)
{
    return matching(documents, search);
}

namespace {

// What every change to a document moves besides the record itself: both lists, the home screen's
// figures and recent activity, and the documents a client's page lists.
void documentsChanged(state::ProviderContainer &c)
{
    // Both kinds are invalidated whatever changed, since converting a quotation can produce an
    // invoice.
    c.invalidate(quotationsListProvider);
    c.invalidate(invoicesListProvider);
    c.invalidate(dashboardStatsProvider);
    c.invalidate(dashboardRecentProvider);
    // Every cached client page is dropped, since the provider does not know which client's
    // documents changed.
    c.invalidateFamily(&clientDetailProvider);
    // Read then set, so each call raises the counter by exactly one.
    c.set(documentsRevisionProvider, c.read(documentsRevisionProvider) + 1);
}

} // namespace

void afterQuotationCreated(state::ProviderContainer &c) { documentsChanged(c); }

void afterQuotationUpdated(state::ProviderContainer &c, const QString &id)
{
    documentsChanged(c);
    // After an edit, the shared lists are invalidated first and the record last; the send and
    // convert helpers below use the reverse order.
    c.invalidate(quotationDetailProvider(id));
}

void afterInvoiceCreated(state::ProviderContainer &c) { documentsChanged(c); }

void afterInvoiceUpdated(state::ProviderContainer &c, const QString &id)
{
    documentsChanged(c);
    c.invalidate(invoiceDetailProvider(id));
}

void afterQuotationSent(state::ProviderContainer &c, const QString &id)
{
    c.invalidate(quotationDetailProvider(id));
    documentsChanged(c);
}

// A status change invalidates exactly what a send does.
void afterQuotationStatusChanged(state::ProviderContainer &c, const QString &id) { afterQuotationSent(c, id); }

void afterQuotationConverted(state::ProviderContainer &c, const QString &id)
{
    // The quotation itself is now converted: its page must not offer the conversion again.
    c.invalidate(quotationDetailProvider(id));
    documentsChanged(c);
}

void afterInvoiceSent(state::ProviderContainer &c, const QString &id)
{
    c.invalidate(invoiceDetailProvider(id));
    documentsChanged(c);
}

// A payment invalidates what sending an invoice does: the record, both lists, the dashboard and
// client pages.
void afterPaymentRecorded(state::ProviderContainer &c, const QString &id) { afterInvoiceSent(c, id); }

void retryQuotationsList(state::ProviderContainer &c)
{
    // A retry invalidates only the one list, leaving the dashboard, client pages and revision
    // counter as they are.
    c.invalidate(quotationsListProvider);
}

void retryInvoicesList(state::ProviderContainer &c)
{
    c.invalidate(invoicesListProvider);
}

void retryQuotation(state::ProviderContainer &c, const QString &id)
{
    c.invalidate(quotationDetailProvider(id));
}

void retryInvoice(state::ProviderContainer &c, const QString &id)
{
    c.invalidate(invoiceDetailProvider(id));
}

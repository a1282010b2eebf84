#pragma once

// The cached document lists and records that the documents screens watch, and the one place that
// knows which of them follow which change: a screen that changed a document calls the `after...`
// helper of its action instead of invalidating providers itself.

#include "core/state/async_value.h"
#include "core/state/providers.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QList>
#include <QString>

// The first page (at most 100) of each kind, as the service orders it.
extern const state::FutureProvider<QList<Quotation>> quotationsListProvider;
extern const state::FutureProvider<QList<Invoice>> invoicesListProvider;
// One document by id.
extern const state::FutureProviderFamily<Quotation> quotationDetailProvider;
extern const state::FutureProviderFamily<Invoice> invoiceDetailProvider;
// Goes up by one whenever a document is made or changes: lists that page on their own (the tables)
// watch it to fetch again.
extern const state::StateProvider<int> documentsRevisionProvider;
// The documents screen's search text; "" shows everything.
extern const state::StateProvider<QString> docSearchProvider;
// The search the lists were last fetched with: set when typing pauses, so the service searches every
// document, not only the first page.
extern const state::StateProvider<QString> docServiceSearchProvider;
// The list of the kind narrowed to the search text (number or client name, any letter case);
// loading and failure pass through as they are.
extern const state::Provider<state::AsyncValue<QList<Quotation>>> filteredQuotationsProvider;
extern const state::Provider<state::AsyncValue<QList<Invoice>>> filteredInvoicesProvider;

// The documents whose number or client name holds `search` (lower-cased, then trimmed).
QList<Quotation> filterDocuments(const QList<Quotation> &documents, const QString &search);
QList<Invoice> filterDocuments(const QList<Invoice> &documents, const QString &search);

// What each change makes stale, in the order the watchers should fetch again.
void afterQuotationCreated(state::ProviderContainer &container);
void afterQuotationUpdated(state::ProviderContainer &container, const QString &id);
void afterInvoiceCreated(state::ProviderContainer &container);
void afterInvoiceUpdated(state::ProviderContainer &container, const QString &id);
void afterQuotationSent(state::ProviderContainer &container, const QString &id);
// Accepted or rejected.
void afterQuotationStatusChanged(state::ProviderContainer &container, const QString &id);
void afterQuotationConverted(state::ProviderContainer &container, const QString &id);
void afterInvoiceSent(state::ProviderContainer &container, const QString &id);
void afterPaymentRecorded(state::ProviderContainer &container, const QString &id);
// "Retry" or pull to refresh on a tab, and "Retry" on a detail or edit screen.
void retryQuotationsList(state::ProviderContainer &container);
void retryInvoicesList(state::ProviderContainer &container);
void retryQuotation(state::ProviderContainer &container, const QString &id);
void retryInvoice(state::ProviderContainer &container, const QString &id);

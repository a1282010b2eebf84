#include "features/clients/data/clients_providers.h"

#include "features/documents/data/documents_providers.h"

// Every awaited task is held in a variable first: GCC 12 may destroy the temporaries of a co_await
// expression twice.

const state::FutureProvider<QList<Client>> clientsAllProvider{
    [](state::Ref ref) -> QCoro::Task<QList<Client>> {
        auto repository = ref.watch(clientsRepositoryProvider);
        auto request = repository->list();
        co_return (co_await std::move(request)).data;
    }};

const state::StateProvider<QString> clientSearchProvider{[](state::Ref) { return QString(); }, state::AutoDispose};

const state::FutureProvider<QList<Client>> clientsListProvider{
    [](state::Ref ref) -> QCoro::Task<QList<Client>> {
        const QString search = ref.watch(clientSearchProvider);
        auto repository = ref.watch(clientsRepositoryProvider);
        auto request = repository->list(search);
        co_return (co_await std::move(request)).data;
    },
    state::AutoDispose};

const state::FutureProviderFamily<ClientDetail> clientDetailProvider{
    [](state::Ref ref, QString id) -> QCoro::Task<ClientDetail> {
        auto repository = ref.watch(clientsRepositoryProvider);
        ClientDetail detail;
        auto record = repository->get(id);
        detail.client = co_await std::move(record);
        // Only once the record is read: never two requests at once.
        auto documents = repository->documents(id);
        detail.documents = co_await std::move(documents);
        co_return detail;
    },
    state::AutoDispose};

const state::StateProvider<int> clientsRevisionProvider{[](state::Ref) { return 0; }};

void afterClientCreated(state::ProviderContainer &c)
{
    c.invalidate(clientsListProvider);
    c.invalidate(clientsAllProvider);
    c.set(clientsRevisionProvider, c.read(clientsRevisionProvider) + 1);
}

void afterClientRemoved(state::ProviderContainer &c)
{
    afterClientCreated(c); // the same two, in the same order
}

void afterClientUpdated(state::ProviderContainer &c, const QString &id)
{
    afterClientCreated(c);
    c.invalidate(clientDetailProvider(id));
    c.invalidate(quotationsListProvider);
    c.invalidate(invoicesListProvider);
    c.invalidateFamily(&quotationDetailProvider);
    c.invalidateFamily(&invoiceDetailProvider);
    // The documents' tables show the client's name as it is now.
    c.set(documentsRevisionProvider, c.read(documentsRevisionProvider) + 1);
}

void retryClientsList(state::ProviderContainer &c)
{
    c.invalidate(clientsListProvider);
}

void retryClient(state::ProviderContainer &c, const QString &id)
{
    c.invalidate(clientDetailProvider(id));
}

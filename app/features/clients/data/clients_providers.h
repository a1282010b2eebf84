#pragma once

// The client lists and records that screens watch, and the one place that knows which of them
// follow which change: a screen that changed a client calls the `after...` helper of its action
// instead of invalidating providers itself.

#include "core/state/async_value.h"
#include "core/state/providers.h"
#include "features/clients/data/clients_repository.h"
#include "features/clients/domain/client.h"

#include <QList>
#include <QString>

// One client with everything made for it.
struct ClientDetail {
    Client client;
    ClientDocuments documents;
};

// The first page (at most 100) of all clients, kept for the whole run: the document builder's and
// the rate card's client pickers read it.
extern const state::FutureProvider<QList<Client>> clientsAllProvider;
// The clients screen's search text; "" lists everyone.
extern const state::StateProvider<QString> clientSearchProvider;
// The clients screen's own list: the service's answer for the current search text. Each change of
// the text asks again at once; an answer for an older text is dropped.
extern const state::FutureProvider<QList<Client>> clientsListProvider;
// Goes up by one whenever a client is added, changed or removed: the clients table fetches again.
extern const state::StateProvider<int> clientsRevisionProvider;
// One client by id, then its documents (asked one after the other).
extern const state::FutureProviderFamily<ClientDetail> clientDetailProvider;

// What each change makes stale. Both lists follow every change: the pickers read the full list, so a
// removed client must leave it too, or a document could still be made for it.
void afterClientCreated(state::ProviderContainer &container);
void afterClientRemoved(state::ProviderContainer &container);
// A changed client: the lists and its own record, and the documents, which show their client as it
// is now.
void afterClientUpdated(state::ProviderContainer &container, const QString &id);
// "Retry" on the clients screen and on a client's screen.
void retryClientsList(state::ProviderContainer &container);
void retryClient(state::ProviderContainer &container, const QString &id);

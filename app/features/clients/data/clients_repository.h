#pragma once

#include "core/network/paginated.h"
#include "core/state/providers.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;

// The quotations and invoices made for one client, each list in the order the service sent it.
struct ClientDocuments {
    QList<Invoice> invoices;
    QList<Quotation> quotations;
};

// The service's client operations. Failures arrive as AppException with the service's message; an
// answer that is not a well-formed record fails with JsonTypeError.
class ClientsRepository {
public:
    explicit ClientsRepository(std::shared_ptr<ApiClient> client);

    // The first page of 100. The service does the matching; `search` goes out exactly as typed and
    // only when it holds something.
    QCoro::Task<Paginated<Client>> list(std::optional<QString> search = std::nullopt);
    QCoro::Task<Client> get(QString id);
    // The client as the service stored it, with its id.
    QCoro::Task<Client> create(Client client);
    // Replaces every field of the client with `client.id` (a field left empty is cleared); the client
    // as the service stored it.
    QCoro::Task<Client> update(Client client);
    // The service hides the client; its documents keep it.
    QCoro::Task<> remove(QString id);
    // Fails with JsonTypeError when either list is missing from the answer.
    QCoro::Task<ClientDocuments> documents(QString id);

private:
    std::shared_ptr<ApiClient> _client;
};

extern const state::Provider<std::shared_ptr<ClientsRepository>> clientsRepositoryProvider;

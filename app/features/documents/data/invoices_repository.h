#pragma once

#include "core/network/rest_resource.h"
#include "features/documents/data/document_bodies.h"
#include "core/state/providers.h"
#include "features/documents/domain/invoice.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

// The service's invoice operations. Failures arrive as AppException with the service's message; an
// answer that is not a well-formed record fails with JsonTypeError. No cache, no retries.
class InvoicesRepository {
public:
    explicit InvoicesRepository(std::shared_ptr<ApiClient> client);

    // The first page of 100.
    // The first page of 100; with `search`, of the documents the service finds for it among all of them
    // (number, client name, or an amount as typed).
    QCoro::Task<Paginated<Invoice>> list(QString search = QString());
    QCoro::Task<Invoice> get(QString id);
    // Notes are sent as typed and only when not empty; the due date only when given.
    QCoro::Task<Invoice> create(QString clientId, std::optional<QDate> dueDate, QList<LineItem> items, QString notes,
                                  std::optional<documentbodies::Supply> supply = std::nullopt);
    QCoro::Task<Invoice> update(QString id, QString clientId, std::optional<QDate> dueDate, QList<LineItem> items,
                                QString notes,
                                  std::optional<documentbodies::Supply> supply = std::nullopt);
    // The note is sent only when present and not empty.
    QCoro::Task<Invoice> addPayment(QString id, Number amount, std::optional<QString> note, QDate paidAt);
    QCoro::Task<Invoice> send(QString id);

private:
    RestResource<Invoice> _rest;
};

extern const state::Provider<std::shared_ptr<InvoicesRepository>> invoicesRepositoryProvider;

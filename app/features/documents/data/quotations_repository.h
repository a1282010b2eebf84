#pragma once

#include "core/network/rest_resource.h"
#include "features/documents/data/document_bodies.h"
#include "core/state/providers.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

// The service's quotation operations. Failures arrive as AppException with the service's message;
// an answer that is not a well-formed record fails with JsonTypeError. No cache, no retries.
class QuotationsRepository {
public:
    explicit QuotationsRepository(std::shared_ptr<ApiClient> client);

    // The first page of 100.
    // The first page of 100; with `search`, of the documents the service finds for it among all of them
    // (number, client name, or an amount as typed).
    QCoro::Task<Paginated<Quotation>> list(QString search = QString());
    QCoro::Task<Quotation> get(QString id);
    // Notes are sent as typed and only when not empty; the date only when given.
    QCoro::Task<Quotation> create(QString clientId, QList<LineItem> items, QString notes,
                                  std::optional<QDate> validUntil,
                                  std::optional<documentbodies::Supply> supply = std::nullopt);
    QCoro::Task<Quotation> update(QString id, QString clientId, QList<LineItem> items, QString notes,
                                  std::optional<QDate> validUntil,
                                  std::optional<documentbodies::Supply> supply = std::nullopt);
    // The app only ever sets "accepted" or "rejected".
    QCoro::Task<Quotation> updateStatus(QString id, QString status);
    QCoro::Task<Quotation> send(QString id);
    // The invoice made from the quotation.
    QCoro::Task<Invoice> convert(QString id);

private:
    RestResource<Quotation> _rest;
};

extern const state::Provider<std::shared_ptr<QuotationsRepository>> quotationsRepositoryProvider;

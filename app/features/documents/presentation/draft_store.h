#pragma once

#include "features/documents/domain/document_draft.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class InvoicesRepository;
class QuotationsRepository;
namespace state {
class ProviderContainer;
}

// Where a saved document of `kind` is shown: "/quotations/<id>" or "/invoices/<id>".
QString savedLocation(DocumentType kind, const QString &id);

// Sends the draft and tells the lists about it, even when the screen was closed meanwhile; gives the
// saved document's id.
QCoro::Task<QString> storeDraft(std::shared_ptr<QuotationsRepository> quotations, std::shared_ptr<InvoicesRepository> invoices,
                                QPointer<state::ProviderContainer> container, DocumentDraft draft);

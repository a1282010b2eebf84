#pragma once

#include "features/documents/domain/invoice.h"
#include "features/documents/presentation/document_detail_screen.h"

#include <optional>

// "/invoices/:id": one invoice with its balance, payments and the actions of its status: send (or
// share again) and record a payment.
class InvoiceDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    InvoiceDetailScreen(Router &router, QString id, QWidget *parent = nullptr);

    // Asks for the payment in the sheet and records it.
    QCoro::Task<> recordPayment(AppButton *button);

private:
    void addActions(QVBoxLayout *actions, const Invoice &invoice);

    std::optional<Invoice> _shown;
};

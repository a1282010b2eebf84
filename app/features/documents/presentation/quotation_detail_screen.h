#pragma once

#include "features/documents/domain/quotation.h"
#include "features/documents/presentation/document_detail_screen.h"

// "/quotations/:id": one quotation as the service keeps it, with the actions of its status: send
// (or share again), accept or reject, convert to an invoice, and the way to that invoice.
class QuotationDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    QuotationDetailScreen(Router &router, QString id, QWidget *parent = nullptr);

    QCoro::Task<> setStatus(AppButton *button, const QString &status);
    // Makes the invoice and shows it in this screen's place.
    QCoro::Task<> convert(AppButton *button);

private:
    void addActions(QVBoxLayout *actions, const Quotation &q);
};

#pragma once

#include "features/documents/domain/invoice.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AsyncView;
class Router;
namespace state {
class ProviderContainer;
}

// "/invoices/:id": one invoice with its balance, payments and the actions of its status: send (or
// share again) and record a payment.
class InvoiceDetailScreen : public QWidget {
    Q_OBJECT
public:
    InvoiceDetailScreen(Router &router, QString id, QWidget *parent = nullptr);

    QString id() const { return _id; }
    AsyncView *view() const { return _view; }
    AppButton *actionButton(const QString &label) const;
    QStringList actionLabels() const;

    QCoro::Task<> send(AppButton *button, bool alreadySent);
    // Asks for the payment in the sheet and records it.
    QCoro::Task<> recordPayment(AppButton *button);

private:
    QWidget *_body(const Invoice &invoice);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QString _id;
    AsyncView *_view;
    QWidget *_actions = nullptr;
    std::optional<Invoice> _shown;
};

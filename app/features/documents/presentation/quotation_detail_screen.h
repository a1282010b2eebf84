#pragma once

#include "features/documents/domain/quotation.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AsyncView;
class Router;
namespace state {
class ProviderContainer;
}

// "/quotations/:id": one quotation as the service keeps it, with the actions of its status: send
// (or share again), accept or reject, convert to an invoice, and the way to that invoice.
class QuotationDetailScreen : public QWidget {
    Q_OBJECT
public:
    QuotationDetailScreen(Router &router, QString id, QWidget *parent = nullptr);

    QString id() const { return _id; }
    AsyncView *view() const { return _view; }
    // The shown action button with this label, or nullptr.
    AppButton *actionButton(const QString &label) const;
    // The labels of the shown action buttons, in order.
    QStringList actionLabels() const;

    // Runs the service's send (drafts only), then opens the PDF preview.
    QCoro::Task<> send(AppButton *button, bool alreadySent);
    QCoro::Task<> setStatus(AppButton *button, const QString &status);
    // Makes the invoice and shows it in this screen's place.
    QCoro::Task<> convert(AppButton *button);

private:
    QWidget *_body(const Quotation &q);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QString _id;
    AsyncView *_view;
    QWidget *_actions = nullptr;
};

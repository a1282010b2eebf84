#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class AsyncView;
class QAbstractButton;
class Router;
struct ClientDetail;
namespace state {
class ProviderContainer;
}

// "/clients/:id": one client's details and the quotations and invoices made for it, with a way to
// edit the client ("/clients/:id/edit") and to remove it (after asking).
class ClientDetailScreen : public QWidget {
    Q_OBJECT
public:
    ClientDetailScreen(Router &router, QString clientId, QWidget *parent = nullptr);
    ~ClientDetailScreen() override;

    QString clientId() const { return _clientId; }
    AsyncView *body() const { return _body; }

    // Asks "Remove client?"; on yes removes the client and goes back. A refusal is shown and the
    // screen stays.
    QCoro::Task<> removeClient();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildDetail(const ClientDetail &detail);
    QWidget *_buildDocuments(const ClientDetail &detail);
    void _open(const QString &location);

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QString _clientId;
    QAbstractButton *_deleteButton = nullptr;
    AsyncView *_body = nullptr;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class Router;
class QVBoxLayout;

namespace state {
class ProviderContainer;
}

// "/manage-account": the business the account belongs to and, in the danger zone, the deletion of
// the account with everything in it: a sheet offers the export first and asks for the business name
// before anything goes. A deletion the service refuses leaves the user signed in here.
class ManageAccountScreen : public QWidget {
    Q_OBJECT
public:
    explicit ManageAccountScreen(Router &router, QWidget *parent = nullptr);

    QCoro::Task<> deleteAccount();

private:
    QPointer<Router> _router;
    state::ProviderContainer *_container;
    QWidget *_businessCard = nullptr;
    QVBoxLayout *_column;
    bool _deleting = false;
};

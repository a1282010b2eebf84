#pragma once

#include "features/clients/domain/client.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppTextField;
class QComboBox;
class Router;
namespace state {
class ProviderContainer;
}

// "/clients/new": the form for a new client. Only the name is required; the other fields go out as
// typed (trimmed), blank ones as null. Closes itself once the service has stored the client.
// "/clients/:id/edit": the same form filled in with the client ("Edit client", "Save changes"); it
// stays greyed until the client is read, and sends every field, so what was cleared is cleared.
class AddClientScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddClientScreen(Router &router, QWidget *parent = nullptr);
    AddClientScreen(Router &router, QString clientId, QWidget *parent = nullptr);
    ~AddClientScreen() override;

    // "Save client" / "Save changes": checks the name, sends the client, and closes on success (an
    // edit then says "Client updated"); a refusal is shown as the service's message and the form
    // keeps what was typed.
    QCoro::Task<> save();
    bool isSaving() const;
    bool isEditing() const { return !_clientId.isEmpty(); }
    // The client the form describes now, as it would be sent.
    Client draft() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildForm();
    QCoro::Task<> _load();
    bool _businessIsGstRegistered() const;
    void _fill(const Client &client);
    void _close();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QString _clientId;        // empty for a new client
    std::optional<Client> _original; // the client being edited, once read
    AppTextField *_name = nullptr;
    AppTextField *_contact = nullptr;
    AppTextField *_email = nullptr;
    AppTextField *_phone = nullptr;
    AppTextField *_address = nullptr;
    AppTextField *_city = nullptr;
    AppTextField *_gstin = nullptr;
    QComboBox *_state = nullptr; // only for a GST-registered business
    AppButton *_saveButton = nullptr;
};

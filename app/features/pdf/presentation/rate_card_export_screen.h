#pragma once

#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/pdf/domain/pdf_template.h"
#include "features/pdf/presentation/rate_card_preview.h"
#include "features/pdf/presentation/service_check_tile.h"
#include "features/services/domain/service.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppBar;
class AppButton;
class DocumentPreview;
class PickerField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace state {
class ProviderContainer;
}

// "/rate-card": choose a client and tick services of the rate card, then preview, print or share a
// price list for that client. The choice lasts as long as the screen (also across the preview).
class RateCardExportScreen : public QWidget {
    Q_OBJECT
public:
    explicit RateCardExportScreen(Router &router, QWidget *parent = nullptr);

    // The loaded clients, and the loaded services that are active (both empty while loading or failed).
    QList<Client> clients() const { return _clients; }
    QList<Service> activeServices() const { return _active; }
    QSet<QString> selectedIds() const { return _selected; }
    std::optional<QString> chosenClientId() const { return _clientId; }
    bool allSelected() const;
    bool canPreview() const;
    bool isBusy() const { return _busy; }

    // The active services whose ids are ticked, in the rate card's order.
    QList<Service> chosenServices() const;

    void toggleService(const QString &id);
    void toggleAll();
    void chooseClient(const Client &client);
    QCoro::Task<> pickClient();
    QCoro::Task<> openPreview();

    PickerField *clientField() const { return _clientField; }
    QPushButton *toggleAllButton() const { return _toggleAll; }
    AppButton *previewButton() const { return _previewButton; }
    QLabel *subtitle() const { return _subtitle; }
    QLabel *countPill() const { return _count; }
    QList<ServiceCheckTile *> tiles() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildHeader();
    void _rebuildServices();
    void _refresh();
    void _placePreviewButton();
    QCoro::Task<> _addClient();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    QList<Client> _clients;
    QList<Service> _active;
    std::optional<QString> _clientId;
    std::optional<QString> _clientName;
    QSet<QString> _selected;
    bool _busy = false;

    QLabel *_subtitle;
    QLabel *_count;
    PickerField *_clientField;
    QPushButton *_toggleAll;
    QWidget *_servicesBox;
    QVBoxLayout *_servicesList;
    AppButton *_previewButton;
};

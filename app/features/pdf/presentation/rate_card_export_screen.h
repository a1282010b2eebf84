#pragma once

#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/pdf/domain/pdf_template.h"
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

// One service of the rate card with a tick box: name, description on one line, the rate with its
// unit at the right. A tap, Space or Enter toggles it; a ticked tile has a brand border and rate.
class ServiceCheckTile : public QWidget {
    Q_OBJECT
public:
    ServiceCheckTile(Service service, bool selected, std::function<void()> onToggle, QWidget *parent = nullptr);

    const Service &service() const { return _service; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // "₹1,500.00" and, under it, "/ sq ft" when there is a unit.
    QString rateText() const;
    QString unitText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    Service _service;
    bool _selected;
    std::function<void()> _onToggle;
    bool _hovered = false;
    QVariantAnimation *_blend; // 0 = not ticked, 1 = ticked
};

// The rate card's own document page: "Rate Card — " and the client's name in the title bar, and the
// document preview drawing the card in the chosen layout and colour (followed live).
class RateCardPreview : public QWidget {
    Q_OBJECT
public:
    RateCardPreview(Router &router, Business business, Client client, QList<Service> services, QWidget *parent = nullptr);

    QString title() const;
    DocumentPreview *preview() const { return _preview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _redraw();
    void _elideTitle();

    QPointer<Router> _router;
    Business _business;
    Client _client;
    QList<Service> _services;
    AppBar *_bar;
    DocumentPreview *_preview;
    PdfTemplate _layout;
    QRgb _brandColor;
};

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

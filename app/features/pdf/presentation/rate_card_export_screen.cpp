/*
 * Lets the user pick one client and any number of active services, then opens a rate card preview
 * for them. Provider watches fill the client list and the active service list, pruning ticks of
 * services that are no longer active. Every state change goes through _refresh, which brings the
 * subtitle, count pill, client field, toggle button, tile ticks and floating preview button into
 * line with the fields. Service tiles are rebuilt only when the service list changes. The preview
 * button floats over the scroll area, placed by hand on each refresh and resize, and `_busy`
 * blocks a second preview while one is open.
 */
#include "features/pdf/presentation/rate_card_export_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/api_client.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/header_band.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/search_picker.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/clients/data/clients_providers.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/pdf/presentation/document_preview.h"
#include "features/services/data/services_repository.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Room below the last tile so the floating button never covers it for good.
constexpr int kRoomForPreviewButton = 120;

// A brand-tinted square with the icon, then the title.
QWidget *sectionHeader(const char *name, const QString &icon, const QString &title)
{
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *tile = new QLabel;
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the 10% alpha of the tint, which a plain hex name would drop.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(AppColors::withOpacity(AppColors::brand, 0.1).name(QColor::HexArgb)));
    tile->setPixmap(AppIcon::pixmap(icon, 17, AppColors::brand, w->devicePixelRatioF()));
    auto *label = new QLabel(title);
    AppTextStyles::sectionTitle().withSize(16).applyTo(label);
    row->addWidget(tile);
    row->addWidget(label);
    row->addStretch(1);
    return w;
}

QPushButton *pillButton(const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QStringLiteral("toggleAllButton"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppFonts::font(AppFonts::inter, 13, 600));
    // On focus the border takes 2 pixels, and padding drops by the same 2 (6→4, 14→12), so the
    // pill keeps its size.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 6px 14px; border-radius: 14px; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:focus { border: 2px solid %1; padding: 4px 12px; }")
                         .arg(AppColors::brand.name(), AppColors::withOpacity(AppColors::brand, 0.1).name(QColor::HexArgb),
                              AppColors::withOpacity(AppColors::brand, 0.18).name(QColor::HexArgb)));
    return b;
}

QWidget *emptyServicesCard()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("noActiveServices"));
    // A plain QWidget paints a style sheet background only with this attribute. The id selector
    // limits the border to the card, not its labels.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#noActiveServices { background: white; border: 1px solid %1; border-radius: 16px; }")
                            .arg(AppColors::line.name()));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 28, 16, 28);
    col->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcon::pixmap(QStringLiteral("receipt"), 36, AppColors::muted, card->devicePixelRatioF()));
    auto *text = new QLabel(QStringLiteral("No active services"));
    text->setObjectName(QStringLiteral("emptyText"));
    AppTextStyles::muted().withSize(14).applyTo(text);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

// --- RateCardExportScreen ---

RateCardExportScreen::RateCardExportScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _subtitle(new QLabel),
      _count(new QLabel), _clientField(new PickerField(QStringLiteral("No clients yet"), QStringLiteral("people-outlined"))),
      _toggleAll(pillButton(QStringLiteral("Select all"))), _servicesBox(new QWidget), _servicesList(new QVBoxLayout(_servicesBox)),
      _previewButton(new AppButton(QStringLiteral("Preview & Share PDF"), this))
{
    // The preview button is parented to the screen but never added to a layout, so it floats above
    // the scroll area and is positioned by _placePreviewButton.
    setObjectName(QStringLiteral("rateCardExportScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::background);
    setPalette(pal);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());

    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    // The bottom margin of kRoomForPreviewButton lets the last tile scroll clear of the floating
    // button.
    bodyCol->setContentsMargins(0, 20, 0, kRoomForPreviewButton);
    bodyCol->setSpacing(12);
    bodyCol->addWidget(sectionHeader("clientSection", QStringLiteral("people-outlined"), QStringLiteral("Client")));
    _clientField->setObjectName(QStringLiteral("clientField"));
    _clientField->setOnTap([this] { pickClient(); });
    bodyCol->addWidget(_clientField);
    bodyCol->addSpacing(12);
    auto *servicesRow = new QWidget;
    auto *servicesHead = new QHBoxLayout(servicesRow);
    servicesHead->setContentsMargins(0, 0, 0, 0);
    servicesHead->addWidget(sectionHeader("servicesSection", QStringLiteral("receipt"), QStringLiteral("Services")), 1);
    servicesHead->addWidget(_toggleAll);
    connect(_toggleAll, &QPushButton::clicked, this, [this] { toggleAll(); });
    bodyCol->addWidget(servicesRow);
    _servicesBox->setObjectName(QStringLiteral("serviceTiles"));
    _servicesList->setContentsMargins(0, 0, 0, 0);
    _servicesList->setSpacing(8);
    bodyCol->addWidget(_servicesBox);
    bodyCol->addStretch(1);

    col->addWidget(ContentColumn::scrolled(body, QStringLiteral("rateCardScroll")), 1);

    _previewButton->setObjectName(QStringLiteral("previewButton"));
    _previewButton->setIconName(QStringLiteral("doc-pdf"));
    _previewButton->setOnPressed([this] { openPreview(); });
    _previewButton->raise();

    BackKeys::escapeGoesBack(this, [this] {
        if (_router)
            _router->pop();
    });

    if (_container) {
        // Keeps the session's business at hand for the preview (and the session itself alive).
        state::watch(this, authControllerProvider, [](const AuthState &) {}, _container);
        state::watch(this, clientsAllProvider, [this](const state::AsyncValue<QList<Client>> &v) {
            const QList<Client> *loaded = v.valueOrNull();
            // While loading or after an error the list is empty, which also blocks the picker and
            // changes the field's placeholder.
            _clients = loaded && !v.hasError() ? *loaded : QList<Client>();
            _refresh();
        }, _container);
        state::watch(this, servicesAllProvider, [this](const state::AsyncValue<QList<Service>> &v) {
            const QList<Service> *loaded = v.valueOrNull();
            QList<Service> active;
            if (loaded && !v.hasError())
                for (const Service &s : *loaded)
                    if (s.isActive)
                        active.append(s);
            _active = active;
            // A ticked service that is no longer active cannot be part of the card.
            QSet<QString> still;
            for (const Service &s : _active)
                if (_selected.contains(s.id))
                    still.insert(s.id);
            _selected = still;
            _rebuildServices();
            _refresh();
        }, _container);
    }
    // This first build runs even without a container, showing the empty card and the default
    // texts.
    _rebuildServices();
    _refresh();
}

QWidget *RateCardExportScreen::_buildHeader()
{
    _subtitle->setObjectName(QStringLiteral("subtitle"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setMinimumWidth(0);
    // An ignored horizontal size policy lets a long client name be cut off instead of widening the
    // header.
    _subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QHBoxLayout *row = nullptr;
    HeaderBand *header = HeaderBand::withTitles(QStringLiteral("Rate Card Export"), _subtitle, [this] {
        if (_router)
            _router->pop();
    }, &row);
    _count->setObjectName(QStringLiteral("countPill"));
    _count->setFont(AppFonts::font(AppFonts::inter, 13, 700));
    _count->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(255,255,255,0.2); border-radius: 11px; padding: 4px 12px; }"));
    // withTitles fills `row`, and the count pill is placed in that row beside the titles.
    row->addWidget(_count, 0, Qt::AlignVCenter);
    return header;
}

QList<ServiceCheckTile *> RateCardExportScreen::tiles() const
{
    // Tiles are created with `_servicesBox` as parent, so direct children are exactly the service
    // tiles and the empty card is never counted.
    return _servicesBox->findChildren<ServiceCheckTile *>(QString(), Qt::FindDirectChildrenOnly);
}

void RateCardExportScreen::_rebuildServices()
{
    while (QLayoutItem *item = _servicesList->takeAt(0)) {
        // Removed widgets are deleted later rather than at once, so deletion happens outside the
        // current handler.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (_active.isEmpty()) {
        _servicesList->addWidget(emptyServicesCard());
        return;
    }
    for (const Service &service : _active) {
        const QString id = service.id;
        auto *tile = new ServiceCheckTile(service, _selected.contains(id), [this, id] { toggleService(id); },
                                          docui::currentMoneyContext().currency, _servicesBox);
        _servicesList->addWidget(tile);
        // At once rather than on the layout's next turn, so focus and Tab reach it straight away.
        tile->show();
    }
}

// An empty list is never "all selected", so the toggle reads "Select all" then (and is hidden
// anyway).
bool RateCardExportScreen::allSelected() const { return !_active.isEmpty() && _selected.size() == _active.size(); }

bool RateCardExportScreen::canPreview() const { return _clientId.has_value() && !_selected.isEmpty(); }

QList<Service> RateCardExportScreen::chosenServices() const
{
    QList<Service> chosen;
    // Chosen services keep the order of the active list, not the order they were ticked.
    for (const Service &s : _active)
        if (_selected.contains(s.id))
            chosen.append(s);
    return chosen;
}

void RateCardExportScreen::toggleService(const QString &id)
{
    // A failed remove means the id was not ticked, so it is added; each call flips one service.
    if (!_selected.remove(id))
        _selected.insert(id);
    _refresh();
}

void RateCardExportScreen::toggleAll()
{
    // Since the watch keeps ticks within the active ids, equal sizes mean every service is ticked
    // and the press clears them; otherwise every active service is ticked.
    if (_selected.size() == _active.size()) {
        _selected.clear();
    } else {
        _selected.clear();
        for (const Service &s : _active)
            _selected.insert(s.id);
    }
    _refresh();
}

void RateCardExportScreen::chooseClient(const Client &client)
{
    _clientId = client.id;
    _clientName = client.name;
    _refresh();
}

void RateCardExportScreen::_refresh()
{
    // The subtitle, count, field text, toggle label, tile ticks and preview button are all
    // recomputed from the fields here, so each change only needs to update its fields and call
    // this.
    _subtitle->setText(_clientName ? QStringLiteral("For ") + *_clientName : QStringLiteral("Select client and services"));
    _count->setText(QString::number(_selected.size()) + QStringLiteral(" selected"));
    _count->setVisible(!_selected.isEmpty());
    _clientField->setPlaceholder(_clients.isEmpty() ? QStringLiteral("No clients yet") : QStringLiteral("Search and select a client"));
    _clientField->setValue(_clientName);
    _toggleAll->setVisible(!_active.isEmpty());
    _toggleAll->setText(allSelected() ? QStringLiteral("Deselect all") : QStringLiteral("Select all"));
    for (ServiceCheckTile *tile : tiles())
        tile->setSelected(_selected.contains(tile->service().id));
    _previewButton->setVisible(canPreview());
    // The button is made visible first and set loading from `_busy` after, so it shows its loading
    // state while a preview is open.
    _previewButton->setLoading(_busy);
    _placePreviewButton();
}

void RateCardExportScreen::resizeEvent(QResizeEvent *) { _placePreviewButton(); }

void RateCardExportScreen::_placePreviewButton()
{
    // The button is at most 360 wide, keeps 24 pixels each side and sits 24 above the bottom. At
    // width 400 it is 352 wide at x 24; at width 1000 it is 360 wide at x 320.
    const int w = std::min(360, width() - 48);
    const int h = _previewButton->sizeHint().height();
    _previewButton->setGeometry((width() - w) / 2, height() - h - 24, w, h);
    _previewButton->raise();
}

QCoro::Task<> RateCardExportScreen::pickClient()
{
    // While the list is loading, failed or empty there is nobody to choose.
    if (_clients.isEmpty())
        co_return;
    // The screen may be closed while the picker is open, so it is reached only through this
    // guarded pointer after the await.
    QPointer<RateCardExportScreen> self(this);
    SearchPicker<Client> picker;
    picker.title = QStringLiteral("Select Client");
    picker.items = _clients;
    picker.labelOf = [](const Client &c) { return c.name; };
    picker.subtitleOf = [](const Client &c) { return c.email.value_or(QString()); };
    picker.searchHint = QStringLiteral("Search by name or email…");
    picker.addLabel = QStringLiteral("Add new client");
    picker.onAddNew = [self] {
        if (self)
            self->_addClient();
    };
    auto choosing = showSearchPicker<Client>(this, std::move(picker));
    const std::optional<Client> chosen = co_await std::move(choosing);
    if (self && chosen)
        self->chooseClient(*chosen);
}

QCoro::Task<> RateCardExportScreen::_addClient()
{
    QPointer<RateCardExportScreen> self(this);
    // Router and container are copied to guarded locals so the steps after the await never reach
    // through a destroyed screen.
    QPointer<Router> router = _router;
    QPointer<state::ProviderContainer> container = _container;
    if (!router || !container)
        co_return;
    auto adding = router->pushForResult(QStringLiteral("/clients/new"));
    co_await std::move(adding);
    if (!self || !container)
        co_return;
    // Invalidating first makes the following read fetch the list again, so a client added on the
    // other page appears.
    container->invalidate(clientsAllProvider);
    try {
        auto reading = container->future(clientsAllProvider);
        const QList<Client> fresh = co_await std::move(reading);
        if (!self)
            co_return;
        self->_clients = fresh;
        self->_refresh();
    } catch (...) {
        co_return; // the field says "No clients yet" and nothing opens
    }
    if (!self)
        co_return;
    // The picker reopens with the fresh list so the new client can be chosen at once.
    auto again = self->pickClient();
    co_await std::move(again);
}

QCoro::Task<> RateCardExportScreen::openPreview()
{
    // `_busy` stops a second press from opening another preview while one is still on screen.
    if (_busy || !canPreview() || !_router)
        co_return;
    QPointer<RateCardExportScreen> self(this);
    std::optional<Client> client;
    // The client is looked up again by id in the current list, since the stored id may refer to
    // someone removed since it was picked.
    for (const Client &c : _clients)
        if (c.id == *_clientId)
            client = c;
    const auto business = _container ? _container->read(authControllerProvider).business : std::nullopt;
    // The card needs both: a client deleted elsewhere, or a profile that never arrived, is said
    // plainly rather than drawn as a half-empty page.
    if (!client) {
        AppSnack::error(this, QStringLiteral("This client is no longer in your client list. Please choose again."));
        co_return;
    }
    if (!business) {
        AppSnack::error(this, QStringLiteral("Your business profile is not loaded yet. Please try again in a moment."));
        co_return;
    }
    // A business can only be present when `_container` is set, so reading the container here is
    // reached only with one.
    const QString serviceBaseUrl = _container->read(apiClientOptionsProvider).baseUrl;
    auto *page = new RateCardPreview(*_router, PdfGenerator::withLogoAddress(*business, serviceBaseUrl), *client, chosenServices());
    // The screen is marked busy only after both checks pass, so the error paths leave the button
    // as it was.
    _busy = true;
    _refresh();
    QPointer<Router> router = _router;
    auto showing = router->pushForResult(QStringLiteral("/rate-card/preview"), QVariant::fromValue<QWidget *>(page));
    co_await std::move(showing);
    if (!self)
        co_return;
    // Busy is cleared when the preview page returns its result, so the button becomes usable
    // again.
    self->_busy = false;
    self->_refresh();
}

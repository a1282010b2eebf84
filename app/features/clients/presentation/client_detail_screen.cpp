/*
 * Shows one client, read through clientDetailProvider into an AsyncView, under an app bar with
 * back, edit and remove actions. Each detail value rebuilds the page through _buildDetail. That
 * page lists only the non-blank fields and a card for each document, and the cards route through
 * _open. Removal runs as a user action: the delete button stays disabled through both the
 * confirmation dialog and the service request. Success pops the screen or goes to "/clients".
 * Without a provider container the bar is still built, but nothing is watched.
 */
#include "features/clients/presentation/client_detail_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/list_tile_card.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/user_action.h"
#include "features/clients/data/clients_providers.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One detail of the client: a muted icon and the text.
QWidget *infoRow(const char *name, const QString &icon, const QString &text)
{
    // The row is built without a parent; adding it to the caller's layout reparents it.
    auto *row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    auto *glyph = new QLabel;
    glyph->setPixmap(AppIcon::pixmap(icon, 20, AppColors::muted, row->devicePixelRatioF()));
    glyph->setFixedSize(20, 20);
    // With AlignTop the icon stays beside the first line when a long address wraps.
    h->addWidget(glyph, 0, Qt::AlignTop);
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("infoText"));
    label->setWordWrap(true);
    // PlainText shows client data that contains markup literally.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::body().applyTo(label);
    h->addWidget(label, 1);
    return row;
}

// Same rule as the card: null or whitespace-only counts as absent.
bool present(const std::optional<QString> &v) { return v && !v->trimmed().isEmpty(); }

AppDialog::Confirm removeQuestion()
{
    AppDialog::Confirm q;
    q.title = QStringLiteral("Remove client?");
    q.message = QStringLiteral("This client will be hidden but their past quotations and invoices are kept.");
    q.confirmLabel = QStringLiteral("Remove");
    q.cancelLabel = QStringLiteral("Cancel");
    q.danger = true;
    return q;
}

// Asks first; on yes removes the client, and both lists drop it even when the screen was closed
// while the request ran. True when the client was removed.
QCoro::Task<bool> confirmAndDrop(QPointer<QWidget> screen, std::shared_ptr<ClientsRepository> repository,
                                 QPointer<state::ProviderContainer> container, QString id)
{
    // The dialog needs a live screen to open over, and the screen may already be gone when this
    // coroutine starts.
    if (!screen)
        co_return false;
    auto question = AppDialog::confirm(screen, removeQuestion());
    const bool confirmed = co_await std::move(question);
    // If the screen was closed while the question was open, nothing is removed even on yes.
    if (!confirmed || !screen)
        co_return false;
    // Once confirmed, the removal goes on even if the screen closes, because the repository is
    // held by its own shared_ptr.
    auto request = repository->remove(id);
    co_await std::move(request);
    // Both lists drop the client only if the container still exists.
    if (container)
        afterClientRemoved(*container);
    co_return true;
}

UserActionOptions lockWhileBusy(QAbstractButton *button)
{
    UserActionOptions options;
    // The QPointer keeps a button destroyed before the action ends from being touched.
    options.showBusy = [button = QPointer<QAbstractButton>(button)](bool busy) {
        if (button)
            button->setEnabled(!busy);
    };
    return options;
}

} // namespace

ClientDetailScreen::ClientDetailScreen(Router &router, QString clientId, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _clientId(std::move(clientId))
{
    setObjectName(QStringLiteral("clientDetailScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Back pops when there is a screen below; otherwise, for example when this screen opened as
    // the first route, it goes to "/clients".
    auto back = [this] {
        if (_router && _router->canPop())
            _router->pop();
        else if (_router)
            _router->go(QStringLiteral("/clients"));
    };
    auto *bar = new AppBar(QStringLiteral("Client"), back);
    // Escape behaves like the bar's back arrow.
    BackKeys::escapeGoesBack(this, back);
    // The add form, filled in with this client.
    auto *edit = new RoundIconButton(QStringLiteral("edit"), QStringLiteral("Edit"),
                                     {AppColors::ink, Qt::transparent, AppColors::withOpacity(AppColors::ink, 0.08)});
    edit->setObjectName(QStringLiteral("editButton"));
    // Pushes the edit route for this id, for example "/clients/42/edit".
    connect(edit, &QAbstractButton::clicked, this, [this] { _open(QStringLiteral("/clients/%1/edit").arg(_clientId)); });
    bar->addAction(edit);
    // Greyed while the removal runs.
    _deleteButton = new RoundIconButton(QStringLiteral("clients-delete"), QStringLiteral("Remove client"),
                                        {AppColors::danger, Qt::transparent, AppColors::withOpacity(AppColors::danger, 0.08)});
    _deleteButton->setObjectName(QStringLiteral("deleteButton"));
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] { removeClient(); });
    bar->addAction(_deleteButton);
    col->addWidget(bar);
    _body = new AsyncView;
    col->addWidget(_body, 1);

    // Without a container the body stays empty: no watch and no retry.
    if (!_container)
        return;
    // The AsyncView calls _buildDetail for each detail value it receives.
    _body->watch(clientDetailProvider(_clientId), [this](const ClientDetail &d) { return _buildDetail(d); }, _container);
    // The retry captures the container pointer and the id by value, not the screen.
    _body->setOnRetry([c = _container, id = _clientId] {
        if (c)
            retryClient(*c, id);
    });
}

ClientDetailScreen::~ClientDetailScreen() = default;

QWidget *ClientDetailScreen::_buildDetail(const ClientDetail &detail)
{
    const Client &c = detail.client;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("clientDetail"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 24, 0, 32);
    col->setSpacing(6);

    auto *name = new QLabel(c.name);
    name->setObjectName(QStringLiteral("clientName"));
    name->setWordWrap(true);
    name->setTextFormat(Qt::PlainText);
    AppTextStyles::heading().applyTo(name);
    col->addWidget(name);
    // The contact line appears only when it has non-blank text.
    if (present(c.contactName)) {
        auto *contact = new QLabel(*c.contactName);
        contact->setObjectName(QStringLiteral("clientContact"));
        contact->setTextFormat(Qt::PlainText);
        AppTextStyles::muted().applyTo(contact);
        col->addWidget(contact);
    }
    col->addSpacing(10);
    // The rows run in a fixed order (e-mail, phone, address, GSTIN), and each blank one is
    // skipped.
    if (present(c.email))
        col->addWidget(infoRow("emailRow", QStringLiteral("signin-mail"), *c.email));
    if (present(c.phone))
        col->addWidget(infoRow("phoneRow", QStringLiteral("signin-phone"), *c.phone));
    if (present(c.address))
        col->addWidget(infoRow("addressRow", QStringLiteral("signin-location"), *c.address));
    if (present(c.gstin))
        col->addWidget(infoRow("gstinRow", QStringLiteral("signin-badge"), QStringLiteral("GSTIN: ") + *c.gstin));

    col->addSpacing(22);
    auto *title = new QLabel(QStringLiteral("Documents"));
    title->setObjectName(QStringLiteral("documentsTitle"));
    AppTextStyles::sectionTitle().applyTo(title);
    col->addWidget(title);
    col->addSpacing(8);
    col->addWidget(_buildDocuments(detail));
    col->addStretch(1);

    return ContentColumn::scrolled(page, QStringLiteral("detailScroll"));
}

QWidget *ClientDetailScreen::_buildDocuments(const ClientDetail &detail)
{
    const ClientDocuments &docs = detail.documents;
    // The empty message shows only when there are neither quotations nor invoices.
    if (docs.quotations.isEmpty() && docs.invoices.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No quotations or invoices yet."));
        none->setObjectName(QStringLiteral("noDocuments"));
        AppTextStyles::muted().applyTo(none);
        return none;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("clientDocuments"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0); // the cards keep their own space below
    // The location is copied into each card's callback, so every card opens its own document after
    // this function returns.
    auto add = [&](const QString &number, double total, const QString &status, const QString &location) {
        auto *card = new ListTileCard(number, CurrencyFormatter::format(total), new StatusChip(status),
                                      [this, location] { _open(location); });
        card->setObjectName(QStringLiteral("documentCard"));
        col->addWidget(card);
    };
    // Quotations come first, then invoices, each in the order the detail holds them.
    for (const Quotation &q : docs.quotations)
        add(q.number, q.total.toDouble(), q.status, QStringLiteral("/quotations/") + q.id);
    for (const Invoice &i : docs.invoices)
        add(i.number, i.total.toDouble(), i.status, QStringLiteral("/invoices/") + i.id);
    return list;
}

QCoro::Task<> ClientDetailScreen::removeClient()
{
    // Without a container the task is already finished: nothing is asked and nothing is removed.
    if (!_container)
        return finishedUserAction();
    // The delete action stays locked from the question to the answer of the service.
    return runUserAction(
        this, nullptr,
        [screen = QPointer<QWidget>(this), repository = _container->read(clientsRepositoryProvider), container = _container,
         id = _clientId] { return confirmAndDrop(screen, repository, container, id); },
        [this](bool removed) {
            // The screen navigates only after a removal that succeeded, and only while the router
            // still exists.
            if (!removed || !_router)
                return;
            if (_router->canPop())
                _router->pop();
            else
                _router->go(QStringLiteral("/clients"));
        },
        lockWhileBusy(_deleteButton));
}

void ClientDetailScreen::_open(const QString &location)
{
    // The router is a QPointer, so a screen that outlives its router does nothing.
    if (_router)
        _router->push(location);
}

void ClientDetailScreen::paintEvent(QPaintEvent *)
{
    // The background is filled here, beneath the bar and the body.
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
}

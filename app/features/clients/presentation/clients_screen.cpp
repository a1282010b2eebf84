/*
 * Lists clients in one of two forms chosen by width. Narrower than wideFrom, clientsListProvider
 * becomes a column of cards in an AsyncView; at wideFrom or wider, a paged ClientsTable fetches
 * the clients endpoint itself. The header holds a title, a count line and a toggle that slides a
 * search box open. Each keystroke writes clientSearchProvider at once, and the table gets the text
 * after a 300 ms pause. The count line takes the list's size, except when wide with a loaded table
 * total, which wins. The add button, the cards and the table rows push routes onto the router.
 */
#include "features/clients/presentation/clients_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/header_band.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/search_box.h"
#include "features/clients/data/clients_providers.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/rest_resource.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/clients_table.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The header while no list has arrived.
const QString kLoadingLine = QStringLiteral("Loading clients…");

// The open search slot is 14 + 48 = 62 px high, and the slide animates its maximum height between
// 0 and that.
constexpr int kSearchBoxHeight = 48;
constexpr int kSearchGap = 14;

// The round search button of the header: a search icon, or a close icon on a brighter disc while
// search mode is on; the change animates.
class SearchToggle : public QAbstractButton {
public:
    explicit SearchToggle(QWidget *parent = nullptr) : QAbstractButton(parent), _anim(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("searchToggle"));
        setFixedSize(44, 44);
        EnterKey::presses(this);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Search clients"));
        setAccessibleName(QStringLiteral("Search clients"));
        _anim->setDuration(200);
        _anim->setEasingCurve(QEasingCurve::OutCubic);
        // Each animation step stores the progress and repaints.
        connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _t = v.toReal();
            update();
        });
    }
    // The animation starts from the current progress, so a toggle at t = 0.4 runs 0.4 → 0 instead
    // of jumping to 1 first.
    void setOn(bool on)
    {
        _anim->stop();
        _anim->setStartValue(_t);
        _anim->setEndValue(on ? 1.0 : 0.0);
        _anim->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(AppColors::withOpacity(Qt::white, 0.7), 1.5) : Qt::NoPen);
        // The disc brightens from 0.15 to 0.30 opacity as t goes from 0 to 1.
        p.setBrush(AppColors::withOpacity(Qt::white, 0.15 + 0.15 * _t));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QRectF icon(11, 11, 22, 22);
        // The two icons crossfade: their opacities always add up to 1.
        p.setOpacity(1 - _t);
        AppIcon::paint(&p, icon, QStringLiteral("search"), Qt::white);
        p.setOpacity(_t);
        AppIcon::paint(&p, icon, QStringLiteral("close"), Qt::white);
    }

private:
    QVariantAnimation *_anim;
    qreal _t = 0; // 0 = search icon, 1 = close icon
};

} // namespace

ClientsScreen::ClientsScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("clientsScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());
    _body = new AsyncView;
    col->addWidget(_body, 1);
    // The body and the table slot both take stretch, but _applyWidth keeps only one visible. The
    // table slot starts hidden, so before the first resize only the body shows.
    col->addWidget(_buildTable(), 1);
    // The Find key sequence (Ctrl+F on most platforms) works anywhere inside this screen.
    auto *find = new QShortcut(QKeySequence::Find, this, this, &ClientsScreen::focusSearch);
    find->setContext(Qt::WidgetWithChildrenShortcut);

    _addButton = new FloatingActionButton(QStringLiteral("clients-person-add"), QStringLiteral("Add client"), this);
    _addButton->setObjectName(QStringLiteral("addClientButton"));
    connect(_addButton, &QAbstractButton::clicked, this, [this] { _open(QStringLiteral("/clients/new")); });

    if (!_container)
        return;
    _body->watch(clientsListProvider, [this](const QList<Client> &clients) { return _buildList(clients); }, _container);
    _body->setOnRetry([c = _container] {
        if (c)
            retryClientsList(*c);
    });
    // A second watch, separate from the AsyncView, feeds the count line on every state of the
    // list: loading, value or error.
    state::watch(this, clientsListProvider, [this](const state::AsyncValue<QList<Client>> &v) { _showCount(v); }, _container);
}

ClientsScreen::~ClientsScreen() = default;

// Examples: 0 or a negative count gives "No clients yet", 1 gives "1 client" and 5 gives "5
// clients".
QString ClientsScreen::countLine(int count)
{
    if (count <= 0)
        return QStringLiteral("No clients yet");
    return QStringLiteral("%1 client%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString ClientsScreen::countText() const { return _count->text(); }

QWidget *ClientsScreen::_buildHeader()
{
    auto *band = new HeaderBand;
    band->setObjectName(QStringLiteral("clientsHeader"));
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 28, 0, 24);
    col->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Clients"));
    title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading().withColor(Qt::white).withSize(26).applyTo(title);
    _count = new QLabel(kLoadingLine);
    _count->setObjectName(QStringLiteral("countLine"));
    AppTextStyles::muted().withColor(AppColors::withOpacity(Qt::white, 0.78)).applyTo(_count);
    titles->addWidget(title);
    titles->addWidget(_count);
    titleRow->addLayout(titles, 1);
    auto *toggle = new SearchToggle;
    connect(toggle, &QAbstractButton::clicked, this, [this] { _toggleSearch(); });
    // _toggle is stored as a plain button; _toggleSearch casts it back to SearchToggle.
    _toggle = toggle;
    titleRow->addWidget(toggle, 0, Qt::AlignVCenter);
    col->addLayout(titleRow);
    col->addWidget(_buildSearchBox());

    auto *bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(0, 0, 0, 0);
    bandCol->addWidget(new ContentColumn(inner));
    return band;
}

QWidget *ClientsScreen::_buildSearchBox()
{
    _searchSlot = new QWidget;
    _searchSlot->setObjectName(QStringLiteral("searchSlot"));
    auto *slotCol = new QVBoxLayout(_searchSlot);
    slotCol->setContentsMargins(0, kSearchGap, 0, 0);
    auto *box = new SearchBox(QStringLiteral("Search clients…"), SearchBox::Look::OnBand);
    box->setFixedHeight(kSearchBoxHeight);
    _searchField = box->field();
    slotCol->addWidget(box);
    // Every keystroke is one request; the service does the matching.
    // The table asks once typing pauses.
    _searchPause = new QTimer(this);
    _searchPause->setSingleShot(true);
    _searchPause->setInterval(300);
    // When the pause ends, the table gets the current text of the field.
    connect(_searchPause, &QTimer::timeout, this, [this] { _table->setSearch(_searchField->text()); });
    // Typing "acme" quickly writes the provider four times but restarts the timer each time, so
    // the table searches once, 300 ms after the last key.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (_container)
            _container->set(clientSearchProvider, text);
        _searchPause->start();
    });

    // Slides open under the title row while it fades in.
    auto *fade = new QGraphicsOpacityEffect(_searchSlot);
    fade->setOpacity(0);
    _searchSlot->setGraphicsEffect(fade);
    // The slot starts collapsed, hidden and fully transparent.
    _searchSlot->setMaximumHeight(0);
    _searchSlot->hide();
    _slide = new QVariantAnimation(this);
    _slide->setDuration(260);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant &v) {
        const qreal t = v.toReal();
        // Example: at t = 0.5 the slot may be at most qRound(0.5 × 62) = 31 px high.
        _searchSlot->setMaximumHeight(qRound(t * (kSearchGap + kSearchBoxHeight)));
        fade->setOpacity(t);
    });
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        // The slot hides only when a close finishes; if it is reopened mid-slide, search mode is
        // on and it stays shown.
        if (!_searchMode)
            _searchSlot->hide();
    });
    return _searchSlot;
}

QWidget *ClientsScreen::_buildList(const QList<Client> &clients)
{
    if (clients.isEmpty()) {
        // "No clients found" shows only while search is open with a non-empty term; otherwise an
        // empty answer means there are no clients at all.
        const bool searching = _searchMode && _container && !_container->read(clientSearchProvider).isEmpty();
        if (searching)
            return new EmptyState(QStringLiteral("search-off"), QStringLiteral("No clients found"),
                                  QStringLiteral("Try a different search term."));
        return new EmptyState(QStringLiteral("people-outlined"), QStringLiteral("No clients yet"),
                              QStringLiteral("Add your first client to get started."));
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("clientCards"));
    auto *col = new QVBoxLayout(list);
    // Room at the end so the last card can scroll clear of the add button.
    col->setContentsMargins(0, 18, 0, FloatingActionButton::clearance);
    col->setSpacing(10);
    for (const Client &client : clients) {
        auto *card = new ClientCard(client);
        // The id is copied into each card's handler, for example opening "/clients/42".
        connect(card, &ClientCard::tapped, this, [this, id = client.id] { _open(QStringLiteral("/clients/") + id); });
        col->addWidget(card);
    }
    col->addStretch(1);
    return ContentColumn::scrolled(list, QStringLiteral("clientsList"));
}

QWidget *ClientsScreen::_buildTable()
{
    _tableSlot = new QWidget;
    _tableSlot->setObjectName(QStringLiteral("clientsTableSlot"));
    auto *col = new QVBoxLayout(_tableSlot);
    col->setContentsMargins(ContentColumn::sidePadding, 18, ContentColumn::sidePadding, 18);
    _table = new ClientsTable;
    col->addWidget(_table);
    connect(_table, &ClientsTable::openRequested, this, [this](const QString &id) { _open(QStringLiteral("/clients/") + id); });
    // When wide, each loaded page's total replaces the count line, which counts every matching
    // client and not just the rows shown.
    connect(_table->model(), &PagedListModel::pageLoaded, this, [this] {
        if (_wide && _table->model()->total())
            _count->setText(countLine(int(*_table->model()->total())));
    });
    _tableSlot->hide();
    if (_container) {
        // A client added, changed or removed elsewhere shows in the table too.
        state::watch(this, clientsRevisionProvider, [this](const int &) {
            if (_table->model()->isLoaded())
                _table->model()->reload();
        }, _container);
    }
    return _tableSlot;
}

void ClientsScreen::_applyWidth()
{
    // The early return keeps resizes that stay on one side of wideFrom from repeating the switch
    // or the fetch setup.
    const bool wide = width() >= wideFrom;
    if (wide == _wide)
        return;
    _wide = wide;
    _body->setVisible(!wide);
    _tableSlot->setVisible(wide);
    // Every switch to wide hands the table the current search text and then its fetch function, so
    // the table never fetches while narrow.
    if (wide && _container) {
        // The table fetches once it is first shown; narrow windows never ask for it.
        const auto client = _container->read(apiClientProvider);
        _table->setSearch(_searchField->text());
        _table->setFetch([client](QUrlQuery q) { return rest::objectPage(client, ApiEndpoints::clients, std::move(q)); });
    }
}

void ClientsScreen::focusSearch()
{
    // Ctrl+F opens the search if it is closed, then focuses the field and selects its text.
    if (!_searchMode)
        _toggleSearch();
    _searchField->setFocus(Qt::ShortcutFocusReason);
    _searchField->selectAll();
}

void ClientsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The base resize runs first, so width() is already the new width when the layout is chosen.
    _applyWidth();
}

void ClientsScreen::_showCount(const state::AsyncValue<QList<Client>> &value)
{
    // When wide and the table has a total, that total owns the count line, and list updates leave
    // it alone.
    if (_wide && _table->model()->isLoaded() && _table->model()->total())
        return; // the table counts every client the search matches
    // While a new search runs, the previous answer's count stays. Without an answer there is
    // nothing to count: the list is loading, or it could not be loaded.
    if (const QList<Client> *clients = value.valueOrNull())
        _count->setText(countLine(int(clients->size())));
    else
        _count->setText(value.hasError() ? QStringLiteral("Clients could not be loaded") : kLoadingLine);
}

void ClientsScreen::_toggleSearch()
{
    _searchMode = !_searchMode;
    // Safe only because _toggle always holds the SearchToggle made in _buildHeader.
    static_cast<SearchToggle *>(_toggle)->setOn(_searchMode);
    _slide->stop();
    // The slide starts from the slot's current height as a fraction, so an interrupted slide
    // continues: a slot at 31 px starts at 0.5.
    _slide->setStartValue(qreal(_searchSlot->maximumHeight()) / (kSearchGap + kSearchBoxHeight));
    _slide->setEndValue(_searchMode ? 1.0 : 0.0);
    if (_searchMode) {
        // The slot is shown before the slide starts so that it is visible while it grows.
        _searchSlot->show();
        _slide->start();
        _searchField->setFocus();
        return;
    }
    _slide->start();
    {
        // With the field's signals blocked, clearing it neither writes the provider nor restarts
        // the search pause; the single provider write below happens only when needed.
        const QSignalBlocker quiet(_searchField);
        _searchField->clear();
    }
    // Only a real change asks again: closing an unused search keeps the list as it is.
    if (_container && !_container->read(clientSearchProvider).isEmpty())
        _container->set(clientSearchProvider, QString());
}

void ClientsScreen::_open(const QString &location)
{
    // The router is a QPointer, so nothing is pushed once it is gone.
    if (_router)
        _router->push(location);
}

void ClientsScreen::paintEvent(QPaintEvent *)
{
    // The background is filled here, beneath the header, the body and the table.
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
}

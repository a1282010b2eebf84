/*
 * Shows the documents page, with a quotations tab and an invoices tab that switch between card
 * lists on narrow windows and server-paged tables on wide ones. The card lists are AsyncViews that
 * watch the filtered list providers in the current container. The tables are DocumentsTable
 * widgets, whose paged models get a REST fetch the first time the window turns wide. Each
 * keystroke in the search sets docSearchProvider at once, for the cards. After a 300 ms pause the
 * same text goes to the tables and, on narrow windows, to docServiceSearchProvider. The tab labels
 * show counts, taken from the list providers when narrow and from the table totals when wide. A
 * floating button opens the new-document sheet, and the destructor clears both search providers.
 */
#include "features/documents/presentation/documents_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/search_box.h"
#include "features/documents/data/documents_providers.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/rest_resource.h"
#include "core/widgets/list_table.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/documents/presentation/documents_table.h"
#include "features/documents/presentation/new_document_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Side of the floating button's square. It is used both for the button's fixed size and for its
// distance from the corner.
constexpr int kFabSize = 60;

QWidget *emptyState(const QString &title, const QString &message, const QString &icon)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 56, 24, 56);
    col->setSpacing(8);
    auto *pic = new QLabel;
    // The icon is drawn at 56 pixels for the device pixel ratio the widget has when it is built.
    pic->setPixmap(AppIcon::pixmap(icon, 56, AppColors::withOpacity(AppColors::brand, 0.5), w->devicePixelRatioF()));
    pic->setAlignment(Qt::AlignCenter);
    auto *t = new QLabel(title);
    t->setObjectName(QStringLiteral("emptyTitle"));
    t->setAlignment(Qt::AlignCenter);
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(t);
    auto *m = new QLabel(message);
    m->setObjectName(QStringLiteral("emptyMessage"));
    m->setAlignment(Qt::AlignCenter);
    m->setWordWrap(true);
    AppTextStyles::muted().applyTo(m);
    col->addWidget(pic);
    col->addWidget(t);
    col->addWidget(m);
    return w;
}

class TabButton : public QAbstractButton {
public:
    explicit TabButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        // Checkable and auto-exclusive: checking one tab unchecks its sibling in the same bar.
        // setTab checks tabs the same way in code.
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The checked tab is drawn as a surface-coloured rounded block, inset 3 pixels on the
        // track, with bold brand-coloured text. An unchecked tab shows only muted text.
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::surface);
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 10, 10);
        }
        p.setFont(AppFonts::font(AppFonts::inter, 14, isChecked() ? 700 : 500));
        p.setPen(isChecked() ? AppColors::brand : AppColors::muted);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

class Fab : public QAbstractButton {
public:
    explicit Fab(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("newDocButton"));
        setFixedSize(kFabSize, kFabSize);
        EnterKey::presses(this);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Create new document"));
        setAccessibleName(toolTip());
        // Hover must be turned on for hovering to repaint the button, so that underMouse can
        // change the gradient.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the shadow below. The shadow's rectangle extends 2 pixels to
        // each side and 5 pixels down, so with r ending at 54 of the 60 pixels, the shadow ends at
        // 59.
        const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -6);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.22));
        p.drawRoundedRect(r.adjusted(-2, 2, 2, 5), 20, 20);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, underMouse() ? AppColors::brand : AppColors::brandLight);
        g.setColorAt(1, AppColors::headerStart);
        p.setBrush(g);
        p.drawRoundedRect(r, 18, 18);
        AppIcon::paint(&p, QRectF(r.center().x() - 13, r.center().y() - 13, 26, 26), QStringLiteral("add"), Qt::white);
    }
};

} // namespace

DocumentsScreen::DocumentsScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()),
      _page(new PageScaffold(QStringLiteral("Documents"))), _searchAnim(new QVariantAnimation(this)),
      _searchPause(new QTimer(this))
{
    setObjectName(QStringLiteral("documentsScreen"));
    // The body's order matters: _fitBody treats the last item of this column, the trailing
    // stretch, as the space under the table.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->addHeaderAction(_buildRefresh());
    _page->addHeaderAction(_buildSearchToggle());

    _body = new QWidget;
    auto *col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(_buildSearchBox());
    col->addWidget(_buildTabBar());
    _buildTabViews(col);
    _buildTables(col);
    col->addStretch(1);
    _page->setBody(_body);
    // The filter sees the viewport's resizes, so that a wide body can follow the viewport's
    // height.
    _page->scrollArea()->viewport()->installEventFilter(this);
    _watchCounts();
    // Ctrl+F, or the platform's Find key, works anywhere inside this screen and opens the search.
    auto *find = new QShortcut(QKeySequence::Find, this, this, &DocumentsScreen::focusSearch);
    find->setContext(Qt::WidgetWithChildrenShortcut);

    // The button is a direct child of the screen, not of the scroll area, so it floats over the
    // content at a position set by _placeFab.
    _fab = new Fab(this);
    connect(_fab, &QAbstractButton::clicked, this, &DocumentsScreen::openNewDocSheet);
    setTab(0);
    _placeFab();
}

// Both lists fetched again; what they show stays until the new lists arrive.
QWidget *DocumentsScreen::_buildRefresh()
{
    auto *refresh = new RefreshButton;
    connect(refresh, &QAbstractButton::clicked, this, &DocumentsScreen::refresh);
    RefreshButton::refreshKeys(this, refresh);
    return refresh;
}

void DocumentsScreen::refresh()
{
    if (!_container)
        return;
    // Both card lists are fetched again, and both tables reload, whichever view is showing.
    retryQuotationsList(*_container);
    retryInvoicesList(*_container);
    for (DocumentsTable *t : _tables)
        t->model()->reload();
}

QWidget *DocumentsScreen::_buildSearchToggle()
{
    auto *toggle = new RoundIconButton(QStringLiteral("search"), QStringLiteral("Search"),
                                       {.icon = AppColors::ink, .idle = AppColors::surface, .active = AppColors::rowHover,
                                        .rim = AppColors::line, .size = 42, .iconSize = 20, .corner = 12, .litByFocus = false});
    toggle->setObjectName(QStringLiteral("searchToggle"));
    _searchToggle = toggle;
    connect(toggle, &QAbstractButton::clicked, this, &DocumentsScreen::toggleSearch);
    return toggle;
}

QWidget *DocumentsScreen::_buildSearchBox()
{
    // The search field opens and closes by height; closed it takes no room at all.
    auto *box = new SearchBox(QStringLiteral("Search by number or client…"), SearchBox::Look::OnPage);
    box->setObjectName(QStringLiteral("searchBox"));
    // The box starts at height zero and hidden. The animation sets its height from then on.
    box->setFixedHeight(0);
    _searchBox = box;
    _search = box->field();
    // The cards filter at once; the tables ask the service once typing pauses.
    _searchPause->setSingleShot(true);
    _searchPause->setInterval(300);
    connect(_searchPause, &QTimer::timeout, this, [this] {
        for (DocumentsTable *t : _tables)
            t->setSearch(_search->text());
        // The cards show on narrow windows only; the tables search for themselves.
        if (_container && !_wide)
            _container->set(docServiceSearchProvider, _search->text());
    });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (_container)
            _container->set(docSearchProvider, text);
        _searchPause->start();
    });
    _searchAnim->setDuration(260);
    _searchAnim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_searchAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Its full height once open: the field is never squeezed to its text's height.
        _searchBox->setFixedHeight(int(48 * v.toReal()));
        // Hidden only once closed: hiding it while it opens would take the focus from the field.
        _searchBox->setVisible(_searching || v.toReal() > 0.01);
    });
    _searchBox->hide();
    return _searchBox;
}

QWidget *DocumentsScreen::_buildTabBar()
{
    // The tab bar on a quiet track.
    auto *tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("tabBar"));
    tabs->setAutoFillBackground(true);
    QPalette tp = tabs->palette();
    tp.setColor(QPalette::Window, AppColors::track);
    tabs->setPalette(tp);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(4, 4, 4, 4);
    tabRow->setSpacing(4);
    // Index 0 is quotations and index 1 is invoices. This matches _tab, _counts, _tables and the
    // tab views.
    for (int i = 0; i < 2; ++i) {
        auto *b = new TabButton;
        b->setObjectName(i == 0 ? QStringLiteral("quotationsTab") : QStringLiteral("invoicesTab"));
        connect(b, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
        tabRow->addWidget(b);
        _tabButtons.append(b);
    }
    return tabs;
}

void DocumentsScreen::_buildTabViews(QVBoxLayout *col)
{
    _quotes = new AsyncView;
    _quotes->setObjectName(QStringLiteral("quotationsView"));
    _invoices = new AsyncView;
    _invoices->setObjectName(QStringLiteral("invoicesView"));
    col->addWidget(_quotes);
    col->addWidget(_invoices);

    QPointer<Router> r = _router;
    // Without a container (a shell preview) the tabs stay in their loading face.
    if (_container) {
        _quotes->watch(filteredQuotationsProvider, [r](const QList<Quotation> &list) -> QWidget * {
            if (list.isEmpty())
                return emptyState(QStringLiteral("No quotations yet"), QStringLiteral("Click + to create your first quote"),
                                  QStringLiteral("document-outlined"));
            // The currency is read again on each rebuild, so the cards follow the signed-in
            // business.
            const QString currency = docui::currentMoneyContext().currency;
            QList<DocCardModel> cards;
            cards.reserve(list.size());
            for (const Quotation &q : list)
                cards.append(docslist::cardModel(q, currency));
            return documentList(cards, [r](const DocCardModel &m) {
                if (r)
                    r->push(QStringLiteral("/quotations/") + m.id);
            });
        }, _container);
        _invoices->watch(filteredInvoicesProvider, [r](const QList<Invoice> &list) -> QWidget * {
            if (list.isEmpty())
                return emptyState(QStringLiteral("No invoices yet"), QStringLiteral("Convert an accepted quote or click + to create one"),
                                  QStringLiteral("doc-invoice"));
            // The time is taken once, so every card in one rebuild is compared against the same
            // moment.
            const QDateTime now = QDateTime::currentDateTime();
            const QString currency = docui::currentMoneyContext().currency;
            QList<DocCardModel> cards;
            cards.reserve(list.size());
            for (const Invoice &invoice : list)
                cards.append(docslist::cardModel(invoice, now, currency));
            return documentList(cards, [r](const DocCardModel &m) {
                if (r)
                    r->push(QStringLiteral("/invoices/") + m.id);
            });
        }, _container);
    }
    // "Retry" fetches the list itself, not just the filter over it.
    _quotes->setOnRetry([c = _container] { if (c) retryQuotationsList(*c); });
    _invoices->setOnRetry([c = _container] { if (c) retryInvoicesList(*c); });
}

void DocumentsScreen::_buildTables(QVBoxLayout *col)
{
    _tableStack = new QStackedWidget;
    _tableStack->setObjectName(QStringLiteral("tableStack"));
    for (int tab = 0; tab < 2; ++tab) {
        // The first table lists quotations and the second lists invoices, in the same order as the
        // tabs.
        auto *t = new DocumentsTable(tab == 0 ? DocumentType::quotation : DocumentType::invoice);
        connect(t, &DocumentsTable::openRequested, this, [this, tab](const QString &id) { _open(tab, id); });
        // Each loaded page refreshes the tab labels, because wide labels use the table's total.
        connect(t->model(), &PagedListModel::pageLoaded, this, &DocumentsScreen::_updateTabs);
        _tables[tab] = t;
        _tableStack->addWidget(t);
    }
    _tableStack->hide();
    col->addWidget(_tableStack, 1);
    if (!_container)
        return;
    // A document made or changed elsewhere shows in the tables too.
    state::watch(this, documentsRevisionProvider, [this](const int &) {
        for (DocumentsTable *t : _tables) {
            if (t->model()->isLoaded())
                t->model()->reload();
        }
    }, _container);
}

void DocumentsScreen::_open(int tab, const QString &id)
{
    // An empty id opens nothing.
    if (_router && !id.isEmpty())
        _router->push((tab == 0 ? QStringLiteral("/quotations/") : QStringLiteral("/invoices/")) + id);
}

void DocumentsScreen::_applyWidth()
{
    // The views are set up again only when the window crosses wideFrom. The body is fitted again
    // on every resize.
    const bool wide = width() >= wideFrom;
    if (wide != _wide) {
        _wide = wide;
        // Back to the cards: they show what the service finds for the search typed meanwhile.
        if (!wide && _container && _container->read(docServiceSearchProvider) != _search->text())
            _container->set(docServiceSearchProvider, _search->text());
        _tableStack->setVisible(wide);
        _quotes->setVisible(!wide && _tab == 0);
        _invoices->setVisible(!wide && _tab == 1);
        if (wide && _container) {
            // The tables fetch once they are first shown; narrow windows never ask for them.
            const auto client = _container->read(apiClientProvider);
            for (int tab = 0; tab < 2; ++tab) {
                const QString path = tab == 0 ? ApiEndpoints::quotations : ApiEndpoints::invoices;
                _tables[tab]->setSearch(_search->text());
                // The fetch captures the API client and the endpoint path. It is set again each
                // time the window turns wide, along with the current search text.
                _tables[tab]->setFetch([client, path](QUrlQuery q) { return rest::objectPage(client, path, std::move(q)); });
            }
        }
        // A wide window has no page scrollbar, because the table scrolls by itself.
        _page->scrollArea()->setVerticalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        _updateTabs();
    }
    _fitBody();
}

void DocumentsScreen::_fitBody()
{
    // A table scrolls by itself: the page around it is exactly as tall as the page's viewport,
    // and the table, not the space under it, takes what the tabs leave.
    auto *col = static_cast<QVBoxLayout *>(_body->layout());
    // The last item is the trailing stretch from the constructor. It gets no space when wide, so
    // the table's stretch takes the spare height.
    col->setStretch(col->count() - 1, _wide ? 0 : 1);
    col->setContentsMargins(0, 0, 0, _wide ? 16 : 0);
    if (_wide) {
        // The height is held at no less than 320 pixels: a 700-pixel viewport gives a 700-pixel
        // body, while a 250-pixel viewport gives 320, and the page then scrolls.
        _body->setFixedHeight(qMax(320, _page->scrollArea()->viewport()->height()));
    } else {
        _body->setMinimumHeight(0);
        _body->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

bool DocumentsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Narrow bodies size by their content, so only a wide body is refitted when the viewport
    // resizes.
    if (event->type() == QEvent::Resize && watched == _page->scrollArea()->viewport() && _wide)
        _fitBody();
    return QWidget::eventFilter(watched, event);
}

void DocumentsScreen::focusSearch()
{
    // The shortcut opens the search if it is closed, and never closes it. The text is selected so
    // that typing replaces it.
    if (!_searching)
        toggleSearch();
    _search->setFocus(Qt::ShortcutFocusReason);
    _search->selectAll();
}

void DocumentsScreen::_watchCounts()
{
    if (!_container)
        return;
    state::watch(this, filteredQuotationsProvider, [this](const state::AsyncValue<QList<Quotation>> &v) {
        // The count is empty while the list loads, has failed or has no value, and the label then
        // shows only the name.
        _counts[0] = v.isLoading() || !v.valueOrNull() || v.hasError() ? std::nullopt : std::optional<int>(int(v.valueOrNull()->size()));
        _updateTabs();
    }, _container);
    state::watch(this, filteredInvoicesProvider, [this](const state::AsyncValue<QList<Invoice>> &v) {
        _counts[1] = v.isLoading() || !v.valueOrNull() || v.hasError() ? std::nullopt : std::optional<int>(int(v.valueOrNull()->size()));
        _updateTabs();
    }, _container);
}

DocumentsScreen::~DocumentsScreen()
{
    // The search belongs to this page: coming back shows the full lists.
    if (_container) {
        _container->set(docSearchProvider, QString());
        _container->set(docServiceSearchProvider, QString());
    }
}

void DocumentsScreen::setTab(int tab)
{
    // Any value other than 1 selects the first tab.
    _tab = tab == 1 ? 1 : 0;
    _tabButtons.at(_tab)->setChecked(true);
    _quotes->setVisible(!_wide && _tab == 0);
    _invoices->setVisible(!_wide && _tab == 1);
    _tableStack->setCurrentIndex(_tab);
    _updateTabs();
}

QString DocumentsScreen::tabLabel(int tab) const
{
    const QString name = tab == 0 ? QStringLiteral("Quotations") : QStringLiteral("Invoices");
    // When wide, the table's total replaces the provider count. A table that has not loaded gives
    // no count.
    std::optional<qint64> count = _counts[tab == 0 ? 0 : 1];
    // A table counts everything its filter matches on the service, not only the first page.
    if (_wide)
        count = table(tab)->model()->isLoaded() ? table(tab)->model()->total() : std::nullopt;
    // A count of zero or none shows the bare name. Otherwise the count follows two spaces, as in
    // "Invoices  3".
    return count && *count > 0 ? name + QStringLiteral("  ") + QString::number(*count) : name;
}

void DocumentsScreen::_updateTabs()
{
    for (int i = 0; i < _tabButtons.size(); ++i) {
        _tabButtons.at(i)->setText(tabLabel(i));
        _tabButtons.at(i)->update();
    }
}

void DocumentsScreen::toggleSearch()
{
    _searching = !_searching;
    // The cast holds because _buildSearchToggle stores a RoundIconButton in _searchToggle.
    static_cast<RoundIconButton *>(_searchToggle)->setIcon(_searching ? QStringLiteral("close") : QStringLiteral("search"));
    _searchAnim->stop();
    _searchAnim->setStartValue(_searching ? 0.0 : 1.0);
    _searchAnim->setEndValue(_searching ? 1.0 : 0.0);
    _searchAnim->start();
    if (_searching) {
        _searchBox->show();
        _search->setFocus(Qt::OtherFocusReason);
    } else {
        // clear() emits textChanged, which restarts the pause timer. Stopping the timer right
        // after cancels that run, and both providers are emptied directly.
        _search->clear();
        _searchPause->stop();
        if (_container) {
            _container->set(docSearchProvider, QString());
            _container->set(docServiceSearchProvider, QString());
        }
    }
}

QList<DocumentCard *> DocumentsScreen::cards(int tab) const
{
    AsyncView *view = tabView(tab);
    // With the view in any face other than Data, or with no content, there are no cards to return.
    if (view->face() != AsyncView::Face::Data || !view->content())
        return {};
    return view->content()->findChildren<DocumentCard *>();
}

// The sheet opens over the top-level window, with the router it uses to open what is picked.
void DocumentsScreen::openNewDocSheet() { showNewDocumentSheet(window(), _router); }

void DocumentsScreen::resizeEvent(QResizeEvent *)
{
    _applyWidth();
    _placeFab();
}

void DocumentsScreen::_placeFab()
{
    const int margin = 24;
    // Bottom right of the content column, not of a wide window's empty side.
    const int side = qMax(margin, ContentColumn::sideMarginFor(width()));
    _fab->move(width() - side - kFabSize, height() - kFabSize - margin);
    // Raising it keeps the button above the page, which was added to the layout before the button
    // was made.
    _fab->raise();
}

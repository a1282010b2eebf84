#include "features/documents/presentation/documents_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/status_chip.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/domain/document_status.h"
#include "core/widgets/modal_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace docslist {

QString shortDate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QString();
    const auto parsed = DateFormatter::parse(text);
    if (!parsed || !parsed->isValid())
        return QString();
    static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    return english.toString(parsed->date(), QStringLiteral("d MMM yy"));
}

QColor accentColor(const QString &status)
{
    if (status == QuotationStatus::accepted || status == InvoiceStatus::paid)
        return AppColors::success;
    if (status == QuotationStatus::rejected)
        return AppColors::rejected;
    if (status == QuotationStatus::sent || status == QuotationStatus::converted)
        return AppColors::brand;
    if (status == InvoiceStatus::unpaid)
        return AppColors::danger;
    if (status == InvoiceStatus::partial)
        return AppColors::warning;
    return AppColors::muted;
}

namespace {

QString itemsText(qsizetype count)
{
    if (count <= 0)
        return QString();
    return QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

DocCardModel cardModel(const Quotation &q)
{
    DocCardModel m;
    m.id = q.id;
    m.tag = QStringLiteral("QUOTE");
    m.number = q.number;
    m.amount = CurrencyFormatter::format(q.total.toDouble());
    m.client = q.client.name;
    m.dateText = shortDate(q.quoteDate);
    m.itemsText = itemsText(q.items.size());
    m.status = q.status;
    m.accent = accentColor(q.status);
    return m;
}

DocCardModel cardModel(const Invoice &invoice, const QDateTime &now)
{
    DocCardModel m;
    m.id = invoice.id;
    m.invoice = true;
    m.tag = QStringLiteral("INVOICE");
    m.number = invoice.number;
    m.amount = CurrencyFormatter::format(invoice.total.toDouble());
    m.client = invoice.client.name;
    if (!invoice.dueDate) {
        m.dateText = shortDate(invoice.invoiceDate);
    } else if (invoice.isOverdue(now)) {
        m.overdue = true;
        m.dateText = QStringLiteral("Overdue · ") + shortDate(invoice.dueDate);
    } else {
        m.dateText = QStringLiteral("Due ") + shortDate(invoice.dueDate);
    }
    m.itemsText = itemsText(invoice.items.size());
    m.status = invoice.status;
    m.accent = accentColor(invoice.status);
    const double total = invoice.total.toDouble();
    if (invoice.status == InvoiceStatus::partial && total > 0) {
        const double fraction = std::clamp(invoice.amountPaid.toDouble() / total, 0.0, 1.0);
        m.paidFraction = fraction;
        m.paidText = QString::number(qint64(std::round(fraction * 100))) + QStringLiteral("% paid");
    }
    return m;
}

} // namespace docslist

namespace {

constexpr int kCardHeight = 104;
constexpr int kPartialExtra = 26;
constexpr int kFabSize = 60;

struct CardFonts {
    QFont tag = AppFonts::font(AppFonts::inter, 10, 800, 0.8);
    QFont number = AppFonts::font(AppFonts::spaceGrotesk, 16, 700);
    QFont amount = AppFonts::font(AppFonts::spaceGrotesk, 17, 700);
    QFont client = AppFonts::font(AppFonts::inter, 14, 500);
    QFont meta = AppFonts::font(AppFonts::inter, 12, 500);
    QFont chip = AppFonts::font(AppFonts::inter, 11, 700);
};

const CardFonts &cardFonts()
{
    static const CardFonts fonts;
    return fonts;
}

} // namespace

DocumentCard::DocumentCard(DocCardModel model, QWidget *parent) : QAbstractButton(parent), _model(std::move(model))
{
    setObjectName(_model.invoice ? QStringLiteral("invoiceCard") : QStringLiteral("quoteCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setText(_model.number);
    setAccessibleName(_model.tag + QLatin1Char(' ') + _model.number + QStringLiteral(", ") + _model.client);
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DocumentCard::sizeHint() const { return {360, kCardHeight + (_model.paidFraction ? kPartialExtra : 0)}; }

void DocumentCard::paintEvent(QPaintEvent *)
{
    const CardFonts &f = cardFonts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    const bool hot = underMouse() || hasFocus();
    p.fillPath(shape, hot ? AppColors::rowHover : AppColors::surface);
    p.setPen(QPen(hot ? AppColors::lineHover : AppColors::line, 1));
    p.drawPath(shape);
    // The side bar in the status colour, clipped to the card's rounded left edge.
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(r.left(), r.top(), 5, r.height()), _model.accent);
    p.restore();

    const qreal left = r.left() + 20;
    const qreal right = r.right() - 16;
    qreal y = r.top() + 14;

    // First line: tag, number, amount.
    const QFontMetricsF tagM(f.tag);
    const QString tag = _model.tag;
    const QRectF tagRect(left, y + 2, tagM.horizontalAdvance(tag) + 14, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_model.accent, 0.1));
    p.drawRoundedRect(tagRect, 6, 6);
    p.setFont(f.tag);
    p.setPen(_model.accent);
    p.drawText(tagRect, Qt::AlignCenter, tag);
    const QFontMetricsF amountM(f.amount);
    const qreal amountW = amountM.horizontalAdvance(_model.amount);
    p.setFont(f.amount);
    p.setPen(AppColors::ink);
    p.drawText(QRectF(right - amountW, y, amountW + 1, 24), Qt::AlignRight | Qt::AlignVCenter, _model.amount);
    p.setFont(f.number);
    const QFontMetricsF numberM(f.number);
    const qreal numberLeft = tagRect.right() + 10;
    p.drawText(QRectF(numberLeft, y, right - amountW - 12 - numberLeft, 24), Qt::AlignLeft | Qt::AlignVCenter,
               numberM.elidedText(_model.number, Qt::ElideRight, right - amountW - 12 - numberLeft));
    y += 28;

    // Second line: the client.
    p.setFont(f.client);
    p.setPen(AppColors::text);
    const QFontMetricsF clientM(f.client);
    p.drawText(QRectF(left, y, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
               clientM.elidedText(_model.client, Qt::ElideRight, right - left));
    y += 24;

    // Third line: date (or due / overdue), item count, status chip.
    const StatusChip::Look look = StatusChip::lookFor(_model.status);
    const QFontMetricsF chipM(f.chip);
    const qreal chipW = chipM.horizontalAdvance(look.label) + 20;
    const QRectF chip(right - chipW, y, chipW, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(look.pill);
    p.drawRoundedRect(chip, 11, 11);
    p.setFont(f.chip);
    p.setPen(look.text);
    p.drawText(chip, Qt::AlignCenter, look.label);

    qreal x = left;
    p.setFont(f.meta);
    const QFontMetricsF metaM(f.meta);
    if (_model.overdue) {
        AppIcon::paint(&p, QRectF(x, y + 3, 15, 15), QStringLiteral("doc-warning"), AppColors::danger);
        x += 19;
    }
    QString meta = _model.dateText;
    if (!_model.itemsText.isEmpty())
        meta += (meta.isEmpty() ? QString() : QStringLiteral("  ·  ")) + _model.itemsText;
    p.setPen(_model.overdue ? AppColors::danger : AppColors::muted);
    if (_model.overdue && !_model.itemsText.isEmpty()) {
        // Only the date is a warning; the item count stays quiet.
        const QString date = _model.dateText;
        p.drawText(QRectF(x, y, chip.left() - x, 22), Qt::AlignLeft | Qt::AlignVCenter, date);
        x += metaM.horizontalAdvance(date);
        p.setPen(AppColors::muted);
        p.drawText(QRectF(x, y, chip.left() - 8 - x, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   metaM.elidedText(QStringLiteral("  ·  ") + _model.itemsText, Qt::ElideRight, chip.left() - 8 - x));
    } else {
        p.drawText(QRectF(x, y, chip.left() - 8 - x, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   metaM.elidedText(meta, Qt::ElideRight, chip.left() - 8 - x));
    }
    y += 28;

    if (_model.paidFraction) {
        const QFontMetricsF paidM(f.meta);
        const qreal textW = paidM.horizontalAdvance(_model.paidText);
        const QRectF track(left, y + 6, right - left - textW - 12, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::track);
        p.drawRoundedRect(track, 3, 3);
        p.setBrush(AppColors::warning);
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * *_model.paidFraction, track.height()), 3, 3);
        p.setFont(f.meta);
        p.setPen(AppColors::warning);
        p.drawText(QRectF(right - textW, y, textW + 1, 18), Qt::AlignRight | Qt::AlignVCenter, _model.paidText);
    }
}

QWidget *documentList(const QList<DocCardModel> &cards, const std::function<void(const DocCardModel &)> &onTap)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("documentList"));
    auto *col = new QVBoxLayout(list);
    // Room at the end so that the floating button never covers the last card.
    col->setContentsMargins(0, 4, 0, kFabSize + 32);
    col->setSpacing(2);
    for (const DocCardModel &m : cards) {
        auto *card = new DocumentCard(m, list);
        QObject::connect(card, &QAbstractButton::clicked, card, [onTap, card] { onTap(card->model()); });
        col->addWidget(card);
    }
    col->addStretch(1);
    return list;
}

namespace {

QWidget *emptyState(const QString &title, const QString &message, const QString &icon)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 56, 24, 56);
    col->setSpacing(8);
    auto *pic = new QLabel;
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

// The search toggle beside the title: a search symbol, a close symbol while searching.
class RoundIconButton : public QAbstractButton {
public:
    RoundIconButton(const QString &icon, QWidget *parent = nullptr) : QAbstractButton(parent), _icon(icon)
    {
        setFixedSize(42, 42);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    void setIcon(const QString &icon)
    {
        _icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::line, 1));
        p.setBrush(underMouse() ? AppColors::rowHover : AppColors::surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        AppIcon::paint(&p, QRectF(11, 11, 20, 20), _icon, AppColors::ink);
    }

private:
    QString _icon;
};

class TabButton : public QAbstractButton {
public:
    explicit TabButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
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

// The white rounded box around the search field.
class SearchBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.4), 1.5));
        p.setBrush(AppColors::surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }
};

class Fab : public QAbstractButton {
public:
    explicit Fab(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("newDocButton"));
        setFixedSize(kFabSize, kFabSize);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Create new document"));
        setAccessibleName(toolTip());
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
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

// One choice of the new-document sheet: symbol, title, subtitle, forward mark.
class NewDocOption : public QAbstractButton {
public:
    NewDocOption(const QString &icon, const QString &title, const QString &subtitle, const QColor &color)
        : _icon(icon), _subtitle(subtitle), _color(color)
    {
        setText(title);
        setObjectName(QStringLiteral("newDocOption"));
        setFixedHeight(72);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 3.5, -0.5, -3.5);
        p.setPen(QPen(underMouse() ? AppColors::lineHover : AppColors::line, 1));
        p.setBrush(underMouse() ? AppColors::rowHover : AppColors::surface);
        p.drawRoundedRect(r, 16, 16);
        const QRectF tile(r.left() + 14, r.center().y() - 21, 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(_color, 0.12));
        p.drawRoundedRect(tile, 12, 12);
        AppIcon::paint(&p, tile.adjusted(10, 10, -10, -10), _icon, _color);
        const qreal tx = tile.right() + 14;
        const qreal tw = r.right() - 40 - tx;
        p.setFont(AppFonts::font(AppFonts::inter, 15, 700));
        p.setPen(AppColors::ink);
        p.drawText(QRectF(tx, r.top() + 14, tw, 22), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setFont(AppFonts::font(AppFonts::inter, 12, 400));
        p.setPen(AppColors::muted);
        p.drawText(QRectF(tx, r.top() + 36, tw, 18), Qt::AlignLeft | Qt::AlignVCenter, _subtitle);
        AppIcon::paint(&p, QRectF(r.right() - 32, r.center().y() - 9, 18, 18), QStringLiteral("chevron-right"), AppColors::muted);
    }

private:
    QString _icon;
    QString _subtitle;
    QColor _color;
};

} // namespace

DocumentsScreen::DocumentsScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()),
      _page(new PageScaffold(QStringLiteral("Documents"))), _searchAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("documentsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->addHeaderAction(_buildSearchToggle());

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(_buildSearchBox());
    col->addWidget(_buildTabBar());
    _buildTabViews(col);
    col->addStretch(1);
    _page->setBody(body);
    _watchCounts();

    _fab = new Fab(this);
    connect(_fab, &QAbstractButton::clicked, this, &DocumentsScreen::openNewDocSheet);
    setTab(0);
    _placeFab();
}

QWidget *DocumentsScreen::_buildSearchToggle()
{
    auto *toggle = new RoundIconButton(QStringLiteral("search"));
    toggle->setObjectName(QStringLiteral("searchToggle"));
    toggle->setToolTip(QStringLiteral("Search"));
    _searchToggle = toggle;
    connect(toggle, &QAbstractButton::clicked, this, &DocumentsScreen::toggleSearch);
    return toggle;
}

QWidget *DocumentsScreen::_buildSearchBox()
{
    // The search field opens and closes by height; closed it takes no room at all.
    _searchBox = new SearchBox;
    _searchBox->setObjectName(QStringLiteral("searchBox"));
    _searchBox->setMaximumHeight(0);
    auto *boxRow = new QHBoxLayout(_searchBox);
    boxRow->setContentsMargins(14, 0, 12, 0);
    boxRow->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcon::pixmap(QStringLiteral("search"), 20, AppColors::muted, devicePixelRatioF()));
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setFrame(false);
    _search->setPlaceholderText(QStringLiteral("Search by number or client…"));
    _search->setFont(AppTextStyles::body().font);
    _search->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    boxRow->addWidget(icon);
    boxRow->addWidget(_search, 1);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (_container)
            _container->set(docSearchProvider, text);
    });
    _searchAnim->setDuration(260);
    _searchAnim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_searchAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _searchBox->setMaximumHeight(int(48 * v.toReal()));
        _searchBox->setVisible(v.toReal() > 0.01);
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
                return emptyState(QStringLiteral("No quotations yet"), QStringLiteral("Tap + to create your first quote"),
                                  QStringLiteral("document-outlined"));
            QList<DocCardModel> cards;
            cards.reserve(list.size());
            for (const Quotation &q : list)
                cards.append(docslist::cardModel(q));
            return documentList(cards, [r](const DocCardModel &m) {
                if (r)
                    r->push(QStringLiteral("/quotations/") + m.id);
            });
        }, _container);
        _invoices->watch(filteredInvoicesProvider, [r](const QList<Invoice> &list) -> QWidget * {
            if (list.isEmpty())
                return emptyState(QStringLiteral("No invoices yet"), QStringLiteral("Convert an accepted quote or tap + to create one"),
                                  QStringLiteral("doc-invoice"));
            const QDateTime now = QDateTime::currentDateTime();
            QList<DocCardModel> cards;
            cards.reserve(list.size());
            for (const Invoice &invoice : list)
                cards.append(docslist::cardModel(invoice, now));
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

void DocumentsScreen::_watchCounts()
{
    if (!_container)
        return;
    state::watch(this, filteredQuotationsProvider, [this](const state::AsyncValue<QList<Quotation>> &v) {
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
    if (_container)
        _container->set(docSearchProvider, QString());
}

void DocumentsScreen::setTab(int tab)
{
    _tab = tab == 1 ? 1 : 0;
    _tabButtons.at(_tab)->setChecked(true);
    _quotes->setVisible(_tab == 0);
    _invoices->setVisible(_tab == 1);
    _updateTabs();
}

QString DocumentsScreen::tabLabel(int tab) const
{
    const QString name = tab == 0 ? QStringLiteral("Quotations") : QStringLiteral("Invoices");
    const std::optional<int> count = _counts[tab == 0 ? 0 : 1];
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
    static_cast<RoundIconButton *>(_searchToggle)->setIcon(_searching ? QStringLiteral("close") : QStringLiteral("search"));
    _searchAnim->stop();
    _searchAnim->setStartValue(_searching ? 0.0 : 1.0);
    _searchAnim->setEndValue(_searching ? 1.0 : 0.0);
    _searchAnim->start();
    if (_searching) {
        _searchBox->show();
        _search->setFocus(Qt::OtherFocusReason);
    } else {
        _search->clear();
        if (_container)
            _container->set(docSearchProvider, QString());
    }
}

QList<DocumentCard *> DocumentsScreen::cards(int tab) const
{
    AsyncView *view = tabView(tab);
    if (view->face() != AsyncView::Face::Data || !view->content())
        return {};
    return view->content()->findChildren<DocumentCard *>();
}

void DocumentsScreen::openNewDocSheet()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("newDocSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 24);
    col->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Create new document"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).withSize(20).applyTo(title);
    col->addWidget(title);
    col->addSpacing(6);
    auto *sheet = new ModalSheet(window(), content);
    struct Choice {
        const char *icon, *title, *subtitle;
        QColor color;
        const char *route;
    };
    const Choice choices[] = {
        {"document-outlined", "New Quotation", "Send a priced proposal to a client", AppColors::brand, "/quotations/new"},
        {"doc-invoice", "New Invoice", "Bill a client for completed work", AppColors::success, "/invoices/new"},
        {"doc-rate-card", "Rate Card", "Share your service list & pricing", AppColors::violet, "/rate-card"},
    };
    QPointer<Router> r = _router;
    for (const Choice &c : choices) {
        auto *option = new NewDocOption(QString::fromLatin1(c.icon), QString::fromUtf8(c.title), QString::fromUtf8(c.subtitle), c.color);
        connect(option, &QAbstractButton::clicked, sheet, [sheet, r, route = QString::fromLatin1(c.route)] {
            sheet->dismiss();
            if (r)
                r->push(route);
        });
        col->addWidget(option);
    }
}

void DocumentsScreen::resizeEvent(QResizeEvent *) { _placeFab(); }

void DocumentsScreen::_placeFab()
{
    const int margin = 24;
    // Bottom right of the content column, not of a wide window's empty side.
    const int side = qMax(margin, ContentColumn::sideMarginFor(width()));
    _fab->move(width() - side - kFabSize, height() - kFabSize - margin);
    _fab->raise();
}

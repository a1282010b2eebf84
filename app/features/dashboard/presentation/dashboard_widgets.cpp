/*
 * Builds the dashboard's widgets: a greeting banner of three labels beside a logo, hand-painted
 * figure tiles laid out in a two-by-two grid, gradient action buttons, clickable cards for recent
 * documents, and a placeholder for when there are none. Tiles and activity cards draw the same
 * outlined card through paintCard, and the action buttons and focus rings share the kCardRadius
 * corner. StatTile works out where its value goes and how large in one function, _valuePlace,
 * which both painting and shownValue call, so the reported text is the drawn text. StatsGrid
 * passes DashboardStats to its tiles through setStats.
 */
#include "features/dashboard/presentation/dashboard_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/status_chip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Corner radius shared by every card here; focus rings inset by n pixels use kCardRadius - n so
// their corners stay parallel to the outline.
constexpr qreal kCardRadius = 16;

void paintCard(QPainter &p, const QRectF &r, bool hovered)
{
    p.setPen(QPen(hovered ? AppColors::lineHover : AppColors::line, 1));
    p.setBrush(AppColors::surface);
    // Inset by half a pixel so the one-pixel antialiased pen lands on whole pixels inside the
    // widget instead of being half clipped at its edges.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// The label is made without a parent; adding it to the banner's layout reparents it to the banner,
// which then deletes it.
QLabel *bannerLabel(const TextStyle &style, const QColor &color)
{
    auto *l = new QLabel;
    style.withColor(color).applyTo(l);
    return l;
}

// QLocale::c() formats the count the same way whatever the user's system locale is.
QString wholeNumber(qint64 n) { return QLocale::c().toString(n); }

} // namespace

HeroBanner::HeroBanner(const QString &greeting, QWidget *parent)
    : HeaderBand(parent), _greeting(bannerLabel(AppTextStyles::body().withSize(14).withWeight(500), AppColors::withOpacity(AppColors::surface, 0.8))),
      _owner(bannerLabel(TextStyle{AppFonts::font(AppFonts::spaceGrotesk, 26, 700, -0.5), AppColors::surface}, AppColors::surface)),
      _business(bannerLabel(AppTextStyles::body().withSize(13), AppColors::withOpacity(AppColors::surface, 0.75)))
{
    setObjectName(QStringLiteral("heroBanner"));
    _greeting->setObjectName(QStringLiteral("greeting"));
    _owner->setObjectName(QStringLiteral("ownerName"));
    _business->setObjectName(QStringLiteral("businessName"));
    _greeting->setText(greeting);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(28, 28, 28, 34);
    row->setSpacing(16);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(_greeting);
    col->addWidget(_owner);
    col->addWidget(_business);
    // Stretch 1 gives the text column all spare width, so the logo keeps its size at the right
    // edge.
    row->addLayout(col, 1);
    row->addWidget(new AppLogo(56), 0, Qt::AlignVCenter);
    // Runs the empty case once, so the owner label reads "Dashboard" and the business label is
    // blank until real names are set.
    setBusiness(QString(), QString());
}

void HeroBanner::setBusiness(const QString &ownerName, const QString &businessName)
{
    // An empty owner name falls back to "Dashboard"; an empty business name is shown as it is,
    // leaving that line blank.
    _owner->setText(ownerName.isEmpty() ? QStringLiteral("Dashboard") : ownerName);
    _business->setText(businessName);
}

QString HeroBanner::greeting() const { return _greeting->text(); }
QString HeroBanner::ownerText() const { return _owner->text(); }
QString HeroBanner::businessText() const { return _business->text(); }

StatTile::StatTile(const QString &label, const QString &icon, const QColor &color, QWidget *parent)
    : QWidget(parent), _label(label), _icon(icon), _color(color)
{
    setMinimumHeight(88);
    // Width grows with the grid cell while the height stays fixed, so tiles in a row line up.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Screen readers get the label as the name; setValue puts the value in the description.
    setAccessibleName(label);
}

void StatTile::setValue(const QString &value)
{
    _value = value;
    setAccessibleDescription(value);
    // The tile has no child labels and only paints, so without update() a new value would not
    // appear until something else repainted it.
    update();
}

StatTile::ValuePlace StatTile::_valuePlace() const
{
    // A sum of money is never cut short while there is a way to show it whole: beside the icon in
    // a smaller size, else across the tile under the icon, and only then with an ellipsis.
    const qreal besideLeft = 16 + 40 + 12;
    // besideLeft is the 16 margin, the 40 icon square and a 12 gap, so 68; with the 14 right
    // margin, a tile 160 wide leaves 160 - 68 - 14 = 78 beside the icon and 160 - 16 - 14 = 130
    // across.
    const qreal besideWidth = width() - besideLeft - 14;
    // Sizes are tried largest first and the first that fits wins; e.g. a value 90 wide at size 19
    // but 72 wide at size 15 (with 78 free) is drawn beside the icon at 15.
    for (int size : {19, 17, 15}) {
        const QFont font = AppFonts::font(AppFonts::spaceGrotesk, size, 700);
        if (QFontMetrics(font).horizontalAdvance(_value) <= besideWidth)
            return {QRectF(besideLeft, 36, besideWidth, 26), font, _value};
    }
    // Under the icon: y 60 is just below the icon square, which ends at 56, and the value may now
    // use the full width between the margins.
    const qreal acrossWidth = width() - 16 - 14;
    for (int size : {17, 15, 13}) {
        const QFont font = AppFonts::font(AppFonts::spaceGrotesk, size, 700);
        if (QFontMetrics(font).horizontalAdvance(_value) <= acrossWidth)
            return {QRectF(16, 60, acrossWidth, 22), font, _value};
    }
    // Only when even size 13 overflows is the text cut, ending in an ellipsis at acrossWidth.
    const QFont font = AppFonts::font(AppFonts::spaceGrotesk, 13, 700);
    return {QRectF(16, 60, acrossWidth, 22), font, QFontMetrics(font).elidedText(_value, Qt::ElideRight, int(acrossWidth))};
}

// Shares _valuePlace with paintEvent, so the returned text is exactly what the tile draws at its
// current width, ellipsis included.
QString StatTile::shownValue() const { return _valuePlace().text; }

void StatTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile's outline is always drawn in its plain colour; it never takes the hover colour.
    paintCard(p, rect(), false);
    // Same 16 margin and 40 size that _valuePlace assumes for besideLeft; changing one without the
    // other puts the value on top of the icon.
    const QRectF square(16, 16, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_color, 0.10));
    p.drawRoundedRect(square, 12, 12);
    // The icon is inset 9 on each side, leaving it 22 square inside the tinted 40 square.
    AppIcon::paint(&p, square.adjusted(9, 9, -9, -9), _icon, _color);
    const qreal textLeft = square.right() + 12;
    const qreal textWidth = width() - textLeft - 14;
    p.setFont(AppFonts::font(AppFonts::inter, 12));
    p.setPen(AppColors::muted);
    p.drawText(QRectF(textLeft, 18, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, _label);
    // Placement is recomputed on every paint, so resizing the tile moves or shrinks the value
    // without a resize handler.
    const ValuePlace place = _valuePlace();
    p.setFont(place.font);
    p.setPen(AppColors::ink);
    p.drawText(place.rect, Qt::AlignLeft | Qt::AlignVCenter, place.text);
}

StatsGrid::StatsGrid(QWidget *parent)
    : QWidget(parent), _thisMonth(new StatTile(QStringLiteral("This Month"), QStringLiteral("trending-up"), AppColors::success)),
      _outstanding(new StatTile(QStringLiteral("Outstanding"), QStringLiteral("clock"), AppColors::warning)),
      _clients(new StatTile(QStringLiteral("Clients"), QStringLiteral("people-outlined"), AppColors::brand)),
      _overdue(new StatTile(QStringLiteral("Overdue"), QStringLiteral("warning"), AppColors::danger))
{
    setObjectName(QStringLiteral("statsGrid"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the four tiles to the grid, which then owns them.
    grid->setSpacing(12);
    grid->addWidget(_thisMonth, 0, 0);
    grid->addWidget(_outstanding, 0, 1);
    grid->addWidget(_clients, 1, 0);
    grid->addWidget(_overdue, 1, 1);
}

void StatsGrid::setStats(const DashboardStats &stats)
{
    // Always rupees: the figures are the service's, not the business's chosen currency.
    _thisMonth->setValue(CurrencyFormatter::format(stats.thisMonth));
    _outstanding->setValue(CurrencyFormatter::format(stats.outstandingTotal));
    // Counts are shown as plain whole numbers, not through the currency formatter.
    _clients->setValue(wholeNumber(stats.clientsCount));
    _overdue->setValue(wholeNumber(stats.invoicesOverdueCount));
}

QuickAction::QuickAction(const QString &title, const QString &subtitle, const QString &icon, const QColor &from,
                         const QColor &to, QWidget *parent)
    : QAbstractButton(parent), _subtitle(subtitle), _icon(icon), _from(from), _to(to)
{
    // The title is kept as the button text and drawn by paintEvent; there is no child label.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    EnterKey::presses(this);
    // WA_Hover makes entering and leaving the button repaint it, which the underMouse() wash in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(112);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuickAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Diagonal gradient from the top-left corner to the bottom-right one.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, _from);
    g.setColorAt(1, _to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, kCardRadius, kCardRadius);
    // A white wash over the gradient: 0.08 opacity while hovered, 0.16 while held down; pressed
    // wins when both hold.
    if (underMouse() || isDown()) {
        p.setBrush(AppColors::withOpacity(AppColors::surface, isDown() ? 0.16 : 0.08));
        p.drawRoundedRect(r, kCardRadius, kCardRadius);
    }
    const QRectF badge(16, 16, 36, 36);
    p.setBrush(AppColors::withOpacity(AppColors::surface, 0.18));
    p.drawRoundedRect(badge, 10, 10);
    AppIcon::paint(&p, badge.adjusted(8, 8, -8, -8), _icon, AppColors::surface);
    p.setPen(AppColors::surface);
    p.setFont(AppFonts::font(AppFonts::spaceGrotesk, 15, 700));
    // The title sits at y 60, below the 36 badge that ends at 52, with 16 margins on both sides.
    p.drawText(QRectF(16, 60, width() - 32, 20), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setPen(AppColors::withOpacity(AppColors::surface, 0.8));
    p.setFont(AppFonts::font(AppFonts::inter, 12));
    p.drawText(QRectF(16, 80, width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter, _subtitle);
    // Focus ring inset 3 with a radius 3 smaller, drawn last so it lies over the text and badge.
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(AppColors::surface, 0.7), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), kCardRadius - 3, kCardRadius - 3);
    }
}

ActivityCard::ActivityCard(const RecentItem &item, QWidget *parent)
    : QAbstractButton(parent), _item(item), _accent(activityAccent(item.status))
{
    setObjectName(QStringLiteral("activityCard"));
    setText(item.number);
    setAccessibleName(item.number + QStringLiteral(", ") + item.clientName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    EnterKey::presses(this);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(72);

    auto *row = new QHBoxLayout(this);
    // The 74 left margin keeps the labels clear of what paintEvent draws there: the 4-wide accent
    // bar and the 40 icon square starting at x 18.
    row->setContentsMargins(74, 12, 16, 12);
    row->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *number = new QLabel(item.number);
    AppTextStyles::body().withSize(14).withWeight(700).withColor(AppColors::ink).applyTo(number);
    auto *client = new QLabel;
    // Kept so resizeEvent can shorten the name to the label's new width.
    _client = client;
    client->setObjectName(QStringLiteral("clientName"));
    AppTextStyles::muted().withSize(12).applyTo(client);
    client->setMinimumWidth(40);
    // Ignored horizontal policy stops a long name from widening the card; the label takes the
    // width the layout gives it, never less than 40.
    client->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    client->setText(item.clientName);
    // The tooltip keeps the full name reachable once the label text has been shortened.
    client->setToolTip(item.clientName);
    client->setToolTipDuration(-1);
    left->addWidget(number);
    left->addWidget(client);
    row->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *total = new QLabel(CurrencyFormatter::format(item.total));
    total->setObjectName(QStringLiteral("total"));
    AppTextStyles::body().withSize(14).withWeight(700).withColor(AppColors::ink).applyTo(total);
    right->addWidget(total, 0, Qt::AlignRight);
    right->addWidget(new StatusChip(item.status), 0, Qt::AlignRight);
    row->addLayout(right);
    // Must run after every child exists: it makes the labels and status chip let mouse events
    // through, so a click anywhere on the card presses the button.
    for (QWidget *w : findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A long client name ends in "…" rather than being cut mid-letter.
void ActivityCard::resizeEvent(QResizeEvent *event)
{
    // Activating the layout first gives the client label its new geometry; eliding before that
    // would use the previous width.
    QAbstractButton::resizeEvent(event);
    layout()->activate();
    // Elides from the stored full name rather than the label's current text, so widening the card
    // brings back characters cut earlier.
    _client->setText(_client->fontMetrics().elidedText(_item.clientName, Qt::ElideRight, _client->width()));
}

void ActivityCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Only this card's outline changes colour under the mouse.
    paintCard(p, r, underMouse());
    // The accent bar, clipped to the card's rounded left edge.
    QPainterPath card;
    // Same half-pixel inset and radius as paintCard, so the clip follows the drawn outline
    // exactly.
    card.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    // save and restore keep the clip from limiting the icon and focus ring drawn afterwards.
    p.save();
    p.setClipPath(card);
    // A 4-wide strip down the whole left side; the clip rounds off its top and bottom to the
    // card's corners.
    p.fillRect(QRectF(0, 0, 4, height()), _accent);
    p.restore();
    // Vertically centred: at the fixed height of 72 the square starts at (72 - 40) / 2 = 16.
    const QRectF square(18, (height() - 40) / 2.0, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_accent, 0.10));
    p.drawRoundedRect(square, 12, 12);
    // Inset 10 leaves a 20 square for the icon, which depends only on whether the item is an
    // invoice.
    AppIcon::paint(&p, square.adjusted(10, 10, -10, -10),
                   _item.isInvoice ? QStringLiteral("receipt") : QStringLiteral("document-outlined"), _accent);
    // Focus ring inset 2 with a radius 2 smaller, in a faint brand colour.
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.4), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), kCardRadius - 2, kCardRadius - 2);
    }
}

EmptyRecent::EmptyRecent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyRecent"));
    auto *col = new QVBoxLayout(this);
    // The 100 top margin leaves room for the painted circle, which runs from y 24 to 88.
    col->setContentsMargins(16, 100, 16, 28);
    col->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("No activity yet"));
    AppTextStyles::body().withSize(15).withWeight(700).withColor(AppColors::ink).applyTo(title);
    auto *hint = new QLabel(QStringLiteral("Create your first quotation or invoice\nto get started."));
    AppTextStyles::muted().withSize(13).applyTo(hint);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addWidget(hint, 0, Qt::AlignHCenter);
}

void EmptyRecent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is centred horizontally on the widget's current width.
    const QRectF circle(width() / 2.0 - 32, 24, 64, 64);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::brand, 0.08));
    p.drawEllipse(circle);
    // Inset 18 on each side leaves a 28 square for the icon inside the 64 circle.
    AppIcon::paint(&p, circle.adjusted(18, 18, -18, -18), QStringLiteral("inbox"), AppColors::brand);
}

/*
 * The tax rates list screen: a header with a count line, a scrolled list of painted cards built
 * from `taxRatesListProvider`, and a floating add button. The AsyncView rebuilds the list through
 * `_list` for each loaded value. A separate watch updates the count label only when a value is
 * present, so it keeps its last text while loading or on error. Tapping a card opens the add sheet
 * with that rate; the add button opens it empty. Escape and the header's back action pop the
 * router only while it still exists.
 */
#include "features/tax_rates/presentation/tax_rates_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/widgets/async_view.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/header_band.h"
#include "core/widgets/page_scaffold.h"
#include "features/services/presentation/catalogue_widgets.h"
#include "features/tax_rates/data/tax_rates_repository.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Every card is fixed at this height, whatever its tags.
constexpr int kCardHeight = 78;
// The list's bottom margin, so the last card can scroll clear of the floating add button.
constexpr int kRoomForAddButton = 96;
} // namespace

TaxRateCard::TaxRateCard(TaxRate rate, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _rate(std::move(rate)), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("taxRateCard"));
    setFixedHeight(kCardHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// A rate that is both default and inactive gets both tags, "Default" first; an active, non-default
// rate gets none.
QStringList TaxRateCard::tags() const
{
    QStringList out;
    if (_rate.isDefault)
        out.append(QStringLiteral("Default"));
    if (!_rate.isActive)
        out.append(QStringLiteral("Inactive"));
    return out;
}

void TaxRateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The frame is drawn around the whole card, with the hover state, and the returned inner
    // rectangle bounds all text below.
    const QRectF inner = cataloguecard::paintFrame(p, QRectF(rect()), AppColors::brand, _hovered);
    const QFont rateFont = AppFonts::font(AppFonts::spaceGrotesk, 22, 700);
    // Measured so the name box leaves room for the rate: with an inner width of 300 and a rate 40
    // wide, the name gets 300 - 40 - 12 = 248 before it is elided.
    const qreal rateWidth = QFontMetricsF(rateFont).horizontalAdvance(rateText());
    p.setFont(rateFont);
    p.setPen(AppColors::brand);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, rateText());

    const QFont nameFont = AppFonts::font(AppFonts::inter, 15, 700);
    p.setFont(nameFont);
    p.setPen(AppColors::ink);
    const QRectF nameBox(inner.left(), inner.top() - 2, inner.width() - rateWidth - 12, 22);
    const QStringList tagList = tags();
    // Without tags, the name is centred in the full inner height; with tags, it sits top-aligned
    // in a 22 px box so the tag row fits near the bottom.
    const Qt::Alignment nameAlign = Qt::AlignLeft | (tagList.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop);
    p.drawText(tagList.isEmpty() ? QRectF(inner.left(), inner.top(), nameBox.width(), inner.height()) : nameBox, nameAlign,
               QFontMetricsF(nameFont).elidedText(_rate.name, Qt::ElideRight, nameBox.width()));
    // Each tag starts 6 px after the value `paintTag` returns for the one before; "Default" is
    // drawn in the brand colour, any other tag muted.
    qreal x = inner.left();
    for (const QString &tag : tagList)
        x = cataloguecard::paintTag(p, x, inner.bottom() - 10, tag,
                                    tag == QLatin1String("Default") ? AppColors::brand : AppColors::muted) + 6;
}

void TaxRateCard::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left-button release inside the card counts, so pressing and then dragging off the
    // card does not tap it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap)
        _onTap();
}

void TaxRateCard::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void TaxRateCard::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

// 0 gives "No tax rates yet", 1 gives "1 tax rate", 3 gives "3 tax rates".
QString taxRateCountLine(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("No tax rates yet");
    return QString::number(count) + QStringLiteral(" tax rate") + (count == 1 ? QString() : QStringLiteral("s"));
}

TaxRatesScreen::TaxRatesScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _count(new QLabel), _view(new AsyncView)
{
    setObjectName(QStringLiteral("taxRatesScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::background);
    setPalette(pal);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());

    col->addWidget(ContentColumn::scrolled(_view, QStringLiteral("taxRatesScroll")), 1);

    // The view swaps in a freshly built list each time the provider yields a value.
    _view->watch(taxRatesListProvider, [this](const QList<TaxRate> &rates) { return _list(rates); });
    state::watch(this, taxRatesListProvider, [this](const state::AsyncValue<QList<TaxRate>> &v) {
        if (const auto *rates = v.valueOrNull())
            _count->setText(taxRateCountLine(rates->size()));
    });

    // Parented to the screen but not added to the layout, so it floats over the scrolled list.
    auto *add = new FloatingActionButton(QStringLiteral("add"), QStringLiteral("Add tax rate"), this);
    add->setObjectName(QStringLiteral("addButton"));
    connect(add, &QAbstractButton::clicked, this, [this] { showAddTaxRateSheet(this); });
    // `_router` is a QPointer, so once the router is gone Escape does nothing.
    BackKeys::escapeGoesBack(this, [this] {
        if (_router)
            _router->pop();
    });
}

QWidget *TaxRatesScreen::_buildHeader()
{
    _count->setObjectName(QStringLiteral("countLine"));
    return HeaderBand::withTitles(QStringLiteral("Tax Rates"), _count, [this] {
        if (_router)
            _router->pop();
    });
}

QWidget *TaxRatesScreen::_list(const QList<TaxRate> &rates)
{
    // An empty list shows the empty state instead of cards.
    if (rates.isEmpty())
        return new EmptyState(QStringLiteral("percent"), QStringLiteral("No tax rates yet"),
                              QStringLiteral("Add named tax rates like CGST, SGST, or VAT\nto apply them to your line items."));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("taxRateList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 16, 0, kRoomForAddButton);
    col->setSpacing(10);
    for (const TaxRate &rate : rates)
        col->addWidget(new TaxRateCard(rate, [this, rate] { showAddTaxRateSheet(this, rate); }));
    // Keeps the cards packed at the top when they do not fill the scroll area.
    col->addStretch(1);
    return list;
}

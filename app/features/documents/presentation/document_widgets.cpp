/*
 * Builds the widgets and texts that the quotation and invoice detail screens share. The money
 * helpers read the signed-in business from the current provider container and turn numbers into
 * the strings the rows show. DocCard is a painted rounded panel, and the card builders fill its
 * column with value rows, line rows, tax rows and dividers. detailHeader and detailPage make the
 * frame of the page, the action-column helpers look up buttons by their text, and leavePage and
 * waitingHeader lead back out of the page. Each builder returns a new widget with no parent, which
 * the caller must put into a layout or give a parent.
 */
#include "features/documents/presentation/document_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/header_band.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/status_chip.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/domain/tax_arithmetic.h"

#include "gst/gst_states.h"
#include "gst/gst_supply.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace docui {

double balanceDue(const Invoice &invoice) { return CurrencyFormatter::roundToCents(invoice.balanceDue()); }

QString quantityText(const Number &quantity)
{
    // A finite whole value below 1e15 in magnitude is written as an integer, so 2.0 gives "2". The
    // bound keeps the value inside qint64 and inside the range where a double holds every integer
    // exactly. Anything else, such as 2.5, NaN or 1e20, is written by Number's own text.
    const double q = quantity.toDouble();
    if (std::isfinite(q) && q == std::trunc(q) && std::abs(q) < 1e15)
        return QString::number(qint64(q));
    return quantity.toString();
}

// Goes through quantityText, so a whole amount such as 680.0 is written "680" and any other amount
// is written the way Number writes it.
QString plainAmount(double amount) { return quantityText(Number(amount)); }

QString lineDetailText(const LineItem &line, const QString &currency, const QString &taxLabel)
{
    // The prefix is empty when the line has no HSN/SAC code. With no unit, the unit slot is empty,
    // so the quantity is followed straight by the spaces and "×".
    const QString hsn = line.hsnSac ? QStringLiteral("HSN/SAC ") + *line.hsnSac + QStringLiteral("  ·  ") : QString();
    return hsn + quantityText(line.quantity) + QLatin1Char(' ') + line.unit.value_or(QString()) + QStringLiteral(" × ")
        + CurrencyFormatter::format(line.unitPrice.toDouble(), currency) + QStringLiteral("  ·  ")
        + taxSummary(line, taxLabel);
}

MoneyContext currentMoneyContext()
{
    // With no container, the struct's own defaults are returned unchanged: INR, GST, "none" and an
    // empty state code.
    MoneyContext money;
    auto *container = state::ProviderContainer::current();
    if (!container)
        return money;
    // Applies only while a business is signed in. An empty currency or tax label keeps the
    // default, but the registration is copied as it is, and a missing state code becomes an empty
    // string.
    if (const auto business = container->read(authControllerProvider).business) {
        if (!business->currency.isEmpty())
            money.currency = business->currency;
        if (!business->taxLabel.isEmpty())
            money.taxLabel = business->taxLabel;
        money.gstRegistration = business->gstRegistration;
        money.stateCode = business->stateCode.value_or(QString());
    }
    return money;
}

QString supplyText(const DocumentGst &gst)
{
    // A key that does not parse falls back to a regular registration and an intra-state supply, so
    // the text always has a tax kind after the state.
    const auto registration = gst::registrationFromKey(gst.registration).value_or(gst::Registration::Regular);
    const auto type = gst::supplyTypeFromKey(gst.supplyType).value_or(gst::SupplyType::Intra);
    QString text = gst::stateLabel(gst.placeOfSupplyCode) + QStringLiteral(" · ")
        + gst::taxKindLabel(registration, type, gst.placeOfSupplyCode);
    if (gst.reverseCharge)
        text += QStringLiteral(" · reverse charge");
    return text;
}

DocCard::DocCard(QWidget *parent) : QWidget(parent), _column(new QVBoxLayout(this))
{
    // These margins keep the children clear of the 18-pixel corners drawn in paintEvent.
    _column->setContentsMargins(18, 14, 18, 14);
    _column->setSpacing(8);
}

void DocCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::line, 1));
    p.setBrush(AppColors::surface);
    // The half-pixel inset puts the 1-pixel pen on whole pixels, so the border is neither blurred
    // nor cut off at the widget's edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

LineItemRow::LineItemRow(const LineItem &line, const MoneyContext &money, bool divider, QWidget *parent)
    : QWidget(parent), _divider(divider)
{
    setObjectName(QStringLiteral("lineItemRow"));
    auto *row = new QHBoxLayout(this);
    // A row with a divider keeps 10 pixels at the bottom, against 4 without one, to leave room for
    // the line that paintEvent draws there.
    row->setContentsMargins(0, 8, 0, divider ? 10 : 4);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    _description = new QLabel(line.description);
    _description->setObjectName(QStringLiteral("lineDescription"));
    _description->setWordWrap(true);
    AppTextStyles::body().withWeight(600).withColor(AppColors::ink).applyTo(_description);
    _detail = new QLabel(lineDetailText(line, money.currency, money.taxLabel));
    _detail->setObjectName(QStringLiteral("lineDetail"));
    _detail->setWordWrap(true);
    AppTextStyles::muted().withSize(12).applyTo(_detail);
    texts->addWidget(_description);
    texts->addWidget(_detail);
    // The right-hand figure is the line total plus its tax, so a line of 3000 with 540 tax shows
    // 3540.
    _amount = new QLabel(CurrencyFormatter::format(line.computedLineTotal() + line.taxAmount(), money.currency));
    _amount->setObjectName(QStringLiteral("lineAmount"));
    AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(_amount);
    // The texts take all spare width, and the amount stays at the top when the description wraps
    // onto several lines.
    row->addLayout(texts, 1);
    row->addWidget(_amount, 0, Qt::AlignTop);
}

QString LineItemRow::description() const { return _description->text(); }
QString LineItemRow::detail() const { return _detail->text(); }
QString LineItemRow::amount() const { return _amount->text(); }

void LineItemRow::paintEvent(QPaintEvent *)
{
    // Only rows built with a divider paint anything; linesCard leaves the divider off the last
    // row.
    if (!_divider)
        return;
    QPainter p(this);
    p.setPen(QPen(AppColors::line, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

namespace {

// The translucent white "Quotation" / "Invoice" tag and the balance pill share this look.
class Pill : public QLabel {
public:
    Pill(const QString &text, const QColor &fill, const QColor &fg) : QLabel(text), _fill(fill)
    {
        setContentsMargins(12, 5, 12, 5);
        AppTextStyles::muted().withColor(fg).withWeight(700).withSize(12).applyTo(this);
        // Maximum width keeps the pill as narrow as its text, even when the layout has more room.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        // A corner radius of half the height gives fully rounded ends at any height.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The painter must be ended before QLabel paints the text, because QLabel opens its own
        // painter on the same widget and a widget can have only one active painter at a time.
        p.end();
        QLabel::paintEvent(e);
    }

private:
    QColor _fill;
};

} // namespace

QWidget *detailHeader(const DetailHeaderSpec &spec)
{
    auto *band = new HeaderBand;
    band->setObjectName(QStringLiteral("detailHeader"));
    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(0, 16, 0, 26);
    auto *inner = new QWidget;
    // The column is capped at 960 pixels. On a wider window the stretch items on either side share
    // what is left, so the column stays centred.
    inner->setMaximumWidth(960);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(24, 0, 24, 0);
    col->setSpacing(8);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    // Each callback is copied into the lambda and checked before it is called, so a spec that
    // leaves onBack, onEdit or onPdf empty gives a button that does nothing.
    controls->addWidget(headerBackButton(HeaderBack::Square, inner, [f = spec.onBack] { if (f) f(); }));
    controls->addStretch(1);
    // The edit button is only added when the spec is editable. PDF and the badge are always added.
    if (spec.editable) {
        auto *edit = headerIconButton(HeaderBack::Square, QStringLiteral("doc-edit"), QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editButton"));
        QObject::connect(edit, &QAbstractButton::clicked, edit, [f = spec.onEdit] { if (f) f(); });
        controls->addWidget(edit);
    }
    auto *pdf = headerIconButton(HeaderBack::Square, QStringLiteral("doc-pdf"), QStringLiteral("PDF"));
    pdf->setObjectName(QStringLiteral("pdfButton"));
    QObject::connect(pdf, &QAbstractButton::clicked, pdf, [f = spec.onPdf] { if (f) f(); });
    controls->addWidget(pdf);
    auto *badge = new Pill(spec.badge, AppColors::withOpacity(Qt::white, 0.18), Qt::white);
    badge->setObjectName(QStringLiteral("kindBadge"));
    controls->addWidget(badge, 0, Qt::AlignVCenter);
    col->addLayout(controls);
    col->addSpacing(6);

    auto *number = new QLabel(spec.number);
    number->setObjectName(QStringLiteral("documentNumber"));
    // The number can be selected and copied with the mouse.
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::heading().withColor(Qt::white).withSize(30).applyTo(number);
    col->addWidget(number);
    // No balance pill is added when spec.pill is empty.
    if (!spec.pill.isEmpty()) {
        auto *pill = new Pill(spec.pill, AppColors::danger, Qt::white);
        pill->setObjectName(QStringLiteral("balancePill"));
        col->addWidget(pill, 0, Qt::AlignLeft);
    }
    auto *client = new QLabel(spec.clientName);
    client->setObjectName(QStringLiteral("clientName"));
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.85)).withSize(15).applyTo(client);
    col->addWidget(client);
    auto *chip = new StatusChip(spec.status);
    chip->setObjectName(QStringLiteral("statusChip"));
    col->addWidget(chip, 0, Qt::AlignLeft);

    outer->addStretch(0);
    outer->addWidget(inner, 1);
    outer->addStretch(0);
    return band;
}

QLabel *sectionLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("sectionLabel"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).withSize(15).applyTo(label);
    label->setContentsMargins(4, 6, 0, 0);
    return label;
}

QWidget *valueRow(const QString &label, const QString &value, const QColor &valueColor, bool emphasised,
                  const QString &objectName)
{
    auto *row = new QWidget;
    // Without an explicit name, the row is named after its label, such as "row:Subtotal". Tax rows
    // pass "taxRow:" plus the tax name instead.
    row->setObjectName(objectName.isEmpty() ? QStringLiteral("row:") + label : objectName);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto *l = new QLabel(label);
    l->setObjectName(QStringLiteral("rowLabel"));
    auto *v = new QLabel(value);
    v->setObjectName(QStringLiteral("rowValue"));
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Emphasised rows, such as Grand Total and Balance due, use a bold label and a heading-sized
    // value.
    if (emphasised) {
        AppTextStyles::body().withWeight(700).withSize(16).withColor(AppColors::ink).applyTo(l);
        AppTextStyles::heading().withSize(18).withColor(valueColor).applyTo(v);
    } else {
        AppTextStyles::muted().withSize(14).applyTo(l);
        AppTextStyles::body().withWeight(600).withColor(valueColor).applyTo(v);
    }
    h->addWidget(l, 1);
    h->addWidget(v);
    return row;
}

namespace {

QWidget *divider(const QColor &color, int thickness)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("divider"));
    // The line is a solid filled widget of the given thickness. It is painted through the
    // palette's Window colour with auto-fill on.
    line->setFixedHeight(thickness);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, color);
    line->setPalette(pal);
    return line;
}

} // namespace

DocCard *infoCard(const QList<QPair<QString, QString>> &rows)
{
    auto *card = new DocCard;
    card->setObjectName(QStringLiteral("infoCard"));
    for (const auto &[label, value] : rows)
        card->column()->addWidget(valueRow(label, value, AppColors::ink, false));
    // With no rows, a 28-pixel minimum height keeps the card visible as a blank panel.
    if (rows.isEmpty())
        card->setMinimumHeight(28);
    return card;
}

DocCard *linesCard(const QList<LineItem> &lines, const MoneyContext &money)
{
    auto *card = new DocCard;
    card->setObjectName(QStringLiteral("linesCard"));
    // Spacing is zero because each LineItemRow brings its own top and bottom margins.
    card->column()->setSpacing(0);
    for (int i = 0; i < lines.size(); ++i)
        card->column()->addWidget(new LineItemRow(lines.at(i), money, i + 1 < lines.size()));
    return card;
}

DocCard *notesCard(const QString &notes)
{
    auto *card = new DocCard;
    card->setObjectName(QStringLiteral("notesCard"));
    auto *text = new QLabel(notes);
    text->setObjectName(QStringLiteral("notesText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::body().withColor(AppColors::ink).applyTo(text);
    card->column()->addWidget(text);
    return card;
}

DocCard *totalsCard(const TotalsSpec &spec, const MoneyContext &money)
{
    auto *card = new DocCard;
    card->setObjectName(QStringLiteral("totalsCard"));
    auto *col = card->column();
    col->addWidget(valueRow(QStringLiteral("Subtotal"), CurrencyFormatter::format(spec.subtotal, money.currency), AppColors::ink, false));
    // A tax invoice's rows name the rate as the PDF prints them: "CGST @ 9%".
    const TaxBreakdown rows = spec.byRate ? aggregateTaxByRate(spec.lines, money.taxLabel)
                                          : aggregateTaxByName(spec.lines, money.taxLabel);
    // A tax row with an amount of zero or less is left out, so a line taxed at 0% adds no row.
    for (const auto &[name, amount] : rows)
        if (amount > 0)
            col->addWidget(valueRow(name, CurrencyFormatter::format(amount, money.currency), AppColors::ink, false,
                                    QStringLiteral("taxRow:") + name));
    col->addWidget(divider(AppColors::line, 1));
    col->addWidget(valueRow(QStringLiteral("Grand Total"), CurrencyFormatter::format(spec.total, money.currency), AppColors::brand, true));
    // The paid and balance rows only appear when amountPaid is set.
    if (spec.amountPaid) {
        col->addWidget(valueRow(QStringLiteral("Amount paid"), CurrencyFormatter::format(*spec.amountPaid, money.currency),
                                AppColors::success, false));
        col->addWidget(divider(AppColors::withOpacity(AppColors::danger, 0.35), 1));
        col->addWidget(valueRow(QStringLiteral("Balance due"), CurrencyFormatter::format(spec.balance, money.currency),
                                spec.balance > 0 ? AppColors::danger : AppColors::success, true));
    }
    return card;
}


QWidget *detailPage(QWidget *header, QWidget *column)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("detailBody"));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header);
    // The column goes inside a scroll area under the header, and stretch 1 gives the scroll area
    // all the height below the band.
    outer->addWidget(ContentColumn::scrolled(column, QStringLiteral("detailScroll")), 1);
    return page;
}

QWidget *actionColumn()
{
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("actions"));
    auto *col = new QVBoxLayout(actions);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(12);
    return actions;
}

AppButton *findAction(QWidget *actions, const QString &label)
{
    if (!actions)
        return nullptr;
    // findChildren also searches nested children. The label must match the button text exactly,
    // and the first match in findChildren's order is returned.
    for (auto *b : actions->findChildren<AppButton *>())
        if (b->text() == label)
            return b;
    return nullptr;
}

QStringList actionLabelsOf(QWidget *actions)
{
    QStringList out;
    if (!actions)
        return out;
    // Only the direct items of the column's layout are read, in layout order. Spacers and nested
    // layouts have no widget, so the cast gives null and they are skipped. The column must have a
    // layout, as the one from actionColumn does.
    auto *col = actions->layout();
    for (int i = 0; i < col->count(); ++i)
        if (auto *b = qobject_cast<AppButton *>(col->itemAt(i)->widget()))
            out.append(b->text());
    return out;
}

void paintPageBackground(QWidget *screen)
{
    // The background is painted through the palette's Window colour, which needs auto-fill to be
    // on.
    screen->setAutoFillBackground(true);
    QPalette pal = screen->palette();
    pal.setColor(QPalette::Window, AppColors::background);
    screen->setPalette(pal);
}

void leavePage(Router *router)
{
    // A null router does nothing. Otherwise the page pops when there is history to go back to, and
    // goes to the documents list when there is none.
    if (router && router->canPop())
        router->pop();
    else if (router)
        router->go(QStringLiteral("/documents"));
}

QWidget *waitingHeader(const QString &title, Router *router)
{
    auto *subtitle = new QLabel;
    // The QPointer in the lambda reads null once the router is deleted, and leavePage does nothing
    // for a null router.
    HeaderBand *band = HeaderBand::withTitles(title, subtitle, [r = QPointer<Router>(router)] { leavePage(r); });
    band->setObjectName(QStringLiteral("waitingHeader"));
    // Renaming the band's back button keeps a lookup for "backButton" pointed at the loaded page's
    // own button, not at this waiting one.
    band->findChild<QWidget *>(QStringLiteral("backButton"))->setObjectName(QStringLiteral("waitingBackButton"));
    subtitle->hide();
    return band;
}

} // namespace docui

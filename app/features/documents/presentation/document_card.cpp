/*
 * Turns quotations and invoices into list cards and paints them. The docslist functions reduce a
 * record to a DocCardModel of finished strings, a colour and an optional paid fraction.
 * DocumentCard paints only from that model, which it keeps for its lifetime. documentList stacks
 * one card per model and reports the tapped card's model. A card's height is fixed when it is
 * built, from whether paidFraction is set. Fonts are built once and shared by every card.
 */
#include "features/documents/presentation/document_card.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/status_chip.h"
#include "features/documents/domain/document_status.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace docslist {

// A missing text, an empty text and a text that DateFormatter::parse cannot turn into a valid date
// all give an empty string. Callers can therefore concatenate the result without checking it
// first.
QString shortDate(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return QString();
    const auto parsed = DateFormatter::parse(text);
    if (!parsed || !parsed->isValid())
        return QString();
    return DateFormatter::dayMonthYear(parsed->date(), true);
}

// Quotation and invoice statuses are tested in one chain, so the first matching test wins. Any
// status none of them names falls through to the muted colour.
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

// Zero or a negative count gives empty text, which the card then leaves out of its meta line. A
// count of 1 gives "1 item" and a count of 3 gives "3 items".
QString itemsText(qsizetype count)
{
    if (count <= 0)
        return QString();
    return QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

DocCardModel cardModel(const Quotation &q, const QString &currency)
{
    DocCardModel m;
    m.id = q.id;
    m.tag = QStringLiteral("QUOTE");
    m.number = q.number;
    m.amount = CurrencyFormatter::format(q.total.toDouble(), currency);
    m.client = q.client.name;
    m.dateText = shortDate(q.quoteDate);
    m.itemsText = itemsText(q.items.size());
    m.status = q.status;
    m.accent = accentColor(q.status);
    return m;
}

DocCardModel cardModel(const Invoice &invoice, const QDateTime &now, const QString &currency)
{
    DocCardModel m;
    m.id = invoice.id;
    m.invoice = true;
    m.tag = QStringLiteral("INVOICE");
    m.number = invoice.number;
    m.amount = CurrencyFormatter::format(invoice.total.toDouble(), currency);
    m.client = invoice.client.name;
    // The due date decides the wording. Without one, the invoice date is shown plainly. With one,
    // isOverdue(now) chooses between the "Overdue · " and "Due " prefixes. Only the overdue case
    // sets the flag that turns the date red and adds the warning icon.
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
    // The progress row belongs only to partial invoices with a positive total; a total of zero
    // would divide by zero. For example, 600 paid of 1500 gives 0.4 and "40% paid". A payment
    // above the total clamps to 1.0, and 0.125 rounds to "13% paid".
    if (invoice.status == InvoiceStatus::partial && total > 0) {
        const double fraction = std::clamp(invoice.amountPaid.toDouble() / total, 0.0, 1.0);
        m.paidFraction = fraction;
        m.paidText = QString::number(qint64(std::round(fraction * 100))) + QStringLiteral("% paid");
    }
    return m;
}

} // namespace docslist

namespace {

// A plain card is 104 px tall. A card with a paid fraction is 26 px taller (130 px) to make room
// for the progress row.
constexpr int kCardHeight = 104;
constexpr int kPartialExtra = 26;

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
    // This function-local static is built on the first call and then shared by every card, so
    // painting a long list creates no fonts.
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
    EnterKey::presses(this);
    setText(_model.number);
    setAccessibleName(_model.tag + QLatin1Char(' ') + _model.number + QStringLiteral(", ") + _model.client);
    // The height is pinned to sizeHint, which reads paidFraction. Together with the Expanding
    // horizontal policy, a list can widen a card but never stretch it vertically.
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DocumentCard::sizeHint() const { return {360, kCardHeight + (_model.paidFraction ? kPartialExtra : 0)}; }

void DocumentCard::paintEvent(QPaintEvent *)
{
    const CardFonts &f = cardFonts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rect is inset half a pixel at the sides so the outline falls on pixel centres. The 4 px
    // at top and bottom leave a visible gap between neighbouring cards, on top of the layout's 2
    // px spacing.
    const QRectF r = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    const bool hot = underMouse() || hasFocus();
    p.fillPath(shape, hot ? AppColors::rowHover : AppColors::surface);
    // The keyboard's card carries a brand outline, so it is told apart from the one under the mouse.
    if (hasFocus())
        p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.6), 1.5));
    else
        p.setPen(QPen(hot ? AppColors::lineHover : AppColors::line, 1));
    p.drawPath(shape);
    // The side bar in the status colour, clipped to the card's rounded left edge.
    p.save();
    // save() and restore() confine the clip to the side bar, so later text and chips are not
    // clipped to the card shape.
    p.setClipPath(shape);
    p.fillRect(QRectF(r.left(), r.top(), 5, r.height()), _model.accent);
    p.restore();

    const qreal left = r.left() + 20;
    const qreal right = r.right() - 16;
    qreal y = r.top() + 14;

    // First line: tag, number, amount.
    const QFontMetricsF tagM(f.tag);
    const QString tag = _model.tag;
    // The tag pill is the tag's text width plus 14, about 7 px of padding on each side, and 20 px
    // tall.
    const QRectF tagRect(left, y + 2, tagM.horizontalAdvance(tag) + 14, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_model.accent, 0.1));
    p.drawRoundedRect(tagRect, 6, 6);
    p.setFont(f.tag);
    p.setPen(_model.accent);
    p.drawText(tagRect, Qt::AlignCenter, tag);
    const QFontMetricsF amountM(f.amount);
    // The amount is measured and drawn before the number, so the number can take whatever space is
    // left. It starts 10 px after the tag and stops 12 px short of the amount. For example, with
    // right 340, an amount 100 px wide and numberLeft 90, the number gets 138 px and is elided
    // past that.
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
        // x advances by the date's measured width so the muted "  ·  N items" tail continues
        // straight after it. Only that tail is elided; the red date is drawn whole.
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
        // The track leaves room for the percentage text plus a 12 px gap. The filled part is the
        // track width times the fraction: a 200 px track at 0.4 fills 80 px.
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

// The returned widget has no parent, so the caller takes ownership. Each connection copies onTap
// and uses the card as its context, so a tap always reports that card's own model. The trailing
// stretch keeps a short list at the top.
QWidget *documentList(const QList<DocCardModel> &cards, const std::function<void(const DocCardModel &)> &onTap)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("documentList"));
    auto *col = new QVBoxLayout(list);
    // Room at the end so that the floating button never covers the last card.
    col->setContentsMargins(0, 4, 0, documentListEndRoom);
    col->setSpacing(2);
    for (const DocCardModel &m : cards) {
        auto *card = new DocumentCard(m, list);
        QObject::connect(card, &QAbstractButton::clicked, card, [onTap, card] { onTap(card->model()); });
        col->addWidget(card);
    }
    col->addStretch(1);
    return list;
}

/*
 * Draws the builder screen's hand-painted controls: the line card, the text-only action, the
 * totals rows, the date box, plus a sheet that asks for a date. Each control does its own painting
 * and sizing. The constants and fonts at the top are shared by measuring and painting, so a height
 * computed for layout matches what is drawn. A LineCard keeps its texts, remembers heights for
 * recent widths, and turns a click into editRequested and a long leftward swipe or Delete into
 * removeRequested. TotalsView draws its last row as the total, under a divider.
 * showDatePickerSheet returns a task that completes when the user clicks or activates a day.
 */
#include "features/documents/presentation/builder_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_icon.h"
#include "features/documents/domain/tax_arithmetic.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace builderui {

namespace {

// Card padding, used both by _measure and by paintEvent; changing one without the other makes
// cards clip or leave gaps.
constexpr int kCardPadH = 16;
constexpr int kCardPadV = 14;
constexpr int kAmountGap = 12;
// Side of every RoundIcon (the card's remove button, the date box's clear button); the same value
// is reserved out of the card's text width.
constexpr int kRemoveSize = 30;
// A drag this far towards the start edge removes the line.
constexpr int kSwipeToRemove = 90;

// Made once: a long document measures and paints many cards.
const QFont &descriptionFont()
{
    // Built on first call and reused, so measuring many cards creates no new fonts.
    static const QFont f = AppFonts::font(AppFonts::inter, 15, 600);
    return f;
}
const QFont &detailFont()
{
    static const QFont f = AppFonts::font(AppFonts::inter, 12, 400);
    return f;
}
const QFont &amountFont()
{
    static const QFont f = AppFonts::font(AppFonts::inter, 15, 700);
    return f;
}

// The 2 px ring is inset by 1 px so the whole stroke stays inside the widget's rect.
void paintFocusRing(QPainter &p, const QRectF &r, qreal radius)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.6), 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

// Covers both the main Return key and the keypad Enter key.
bool isEnter(const QKeyEvent *e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// A small round icon control (remove a line, clear the date).
class RoundIcon : public QAbstractButton {
public:
    // The tip also serves as the accessible name, and strong focus puts the control in the tab
    // order.
    RoundIcon(const QString &icon, const QColor &color, const QString &tip, QWidget *parent)
        : QAbstractButton(parent), _icon(icon), _color(color)
    {
        setFixedSize(kRemoveSize, kRemoveSize);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(tip);
        setAccessibleName(tip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The tint doubles from 8 % to 16 % opacity under the mouse or with focus.
        p.setBrush(AppColors::withOpacity(_color, underMouse() || hasFocus() ? 0.16 : 0.08));
        p.drawEllipse(QRectF(rect()));
        if (hasFocus()) {
            p.setPen(QPen(AppColors::withOpacity(_color, 0.7), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // The icon takes 55 % of the width and is centred; at 30 px that is a 16.5 px icon 6.75 px
        // from each edge.
        const qreal s = width() * 0.55;
        AppIcon::paint(&p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), _icon, _color);
    }
    // Enter clicks just as Space does through the base class.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (isEnter(e)) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }

private:
    QString _icon;
    QColor _color;
};

} // namespace

// The Maximum horizontal policy keeps the action at its text width instead of stretching across
// the row.
TextAction::TextAction(const QString &text, const QString &icon, QWidget *parent) : QAbstractButton(parent), _icon(icon)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize TextAction::sizeHint() const
{
    // Width is the text's advance plus 22 for an icon and 20 of padding. The font must match the
    // one paintEvent uses, or the text is cut.
    const int icon = _icon.isEmpty() ? 0 : 22;
    return {QFontMetrics(AppFonts::font(AppFonts::inter, 14, 600)).horizontalAdvance(text()) + icon + 20, 36};
}

void TextAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.07));
        p.drawRoundedRect(r, 10, 10);
    }
    if (hasFocus())
        paintFocusRing(p, r, 10);
    // Starts at the 10 px left padding counted in sizeHint; the icon then pushes the text 22 px
    // right.
    qreal x = 10;
    if (!_icon.isEmpty()) {
        AppIcon::paint(&p, QRectF(x, (height() - 18) / 2.0, 18, 18), _icon, AppColors::brand);
        x += 22;
    }
    p.setFont(AppFonts::font(AppFonts::inter, 14, 600));
    p.setPen(AppColors::brand);
    p.drawText(QRectF(x, 0, width() - x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Enter clicks, the same as in RoundIcon.
void TextAction::keyPressEvent(QKeyEvent *e)
{
    if (isEnter(e)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

// The card itself is the edit button (clicked emits editRequested), while its child RoundIcon
// emits removeRequested.
LineCard::LineCard(const LineItem &line, const QString &currency, const QString &taxLabel, QWidget *parent)
    : QAbstractButton(parent), _currency(currency), _taxLabel(taxLabel),
      _remove(new RoundIcon(QStringLiteral("close"), AppColors::danger, QStringLiteral("Remove line"), this)),
      _entrance(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("lineCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _remove->setObjectName(QStringLiteral("removeLineButton"));
    connect(_remove, &QAbstractButton::clicked, this, &LineCard::removeRequested);
    connect(this, &QAbstractButton::clicked, this, &LineCard::editRequested);
    _entrance->setDuration(220);
    _entrance->setEasingCurve(QEasingCurve::OutCubic);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    // The entrance animation moves _shown from 0 to 1 over 220 ms; paintEvent uses it as opacity
    // and as a slide up of at most 8 px.
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _shown = v.toReal();
        update();
    });
    // Runs last, once the remove button and animation exist, so the texts are set before anything
    // measures the card.
    setLine(line);
}

// For example "HSN/SAC 9983  ·  2 × <price>  ·  <tax summary>"; the HSN/SAC part appears only when
// the line has one.
QString LineCard::detailText(const LineItem &line, const QString &currency, const QString &taxLabel)
{
    const QString hsn = line.hsnSac ? QStringLiteral("HSN/SAC ") + *line.hsnSac + QStringLiteral("  ·  ") : QString();
    return hsn + line.quantity.toString() + QStringLiteral(" × ")
        + CurrencyFormatter::format(line.unitPrice.toDouble(), currency) + QStringLiteral("  ·  ") + taxSummary(line, taxLabel);
}

void LineCard::setLine(const LineItem &line)
{
    const QString detail = detailText(line, _currency, _taxLabel);
    // The amount shown is the line's total with its tax added.
    const QString amount = CurrencyFormatter::format(line.computedLineTotal() + line.taxAmount(), _currency);
    // Compared before the fields are overwritten; with identical texts the cached heights stay
    // valid.
    const bool sameText = line.description == _description && detail == _detail && amount == _amount;
    _description = line.description;
    _detail = detail;
    _amount = amount;
    setText(_description);
    setAccessibleName(_description + QStringLiteral(", ") + _amount);
    setToolTip(QStringLiteral("Edit line"));
    // Same texts: only a repaint is needed, with no re-measuring.
    if (sameText) {
        update();
        return;
    }
    // A card whose height stays the same asks for no new layout of the whole list.
    const int width = _measuredWidth;
    const int height = _measuredHeight;
    // The texts changed, so every cached height is dropped. The last width is measured again and
    // layout is asked to redo its work only if the height differs or the card was never measured.
    _heights.clear();
    _measuredWidth = -1;
    if (width < 0 || heightForWidth(width) != height)
        updateGeometry();
    update();
}

// Starting from 0 makes the card begin fully transparent and 8 px low, even if a previous entrance
// had finished.
void LineCard::playEntrance()
{
    _shown = 0;
    _entrance->start();
}

int LineCard::_textWidth(int width) const
{
    // The extra 22 px is the edit mark drawn to the right of the amount.
    const int amount = QFontMetrics(amountFont()).horizontalAdvance(_amount) + 22; // amount and edit mark
    // For a 400 px card with an 80 px amount: 400 − 32 − 30 − 10 − 102 − 12 = 214 px for text,
    // never less than 60.
    return qMax(60, width - 2 * kCardPadH - kRemoveSize - 10 - amount - kAmountGap);
}

// Answers at once for the last width asked about, then looks in the short list of recent widths,
// and only then measures; the list holds at most kKeptHeights entries, dropping the oldest.
int LineCard::heightForWidth(int width) const
{
    if (width == _measuredWidth)
        return _measuredHeight;
    _measuredWidth = width;
    for (const auto &[kept, height] : std::as_const(_heights)) {
        if (kept == width)
            return _measuredHeight = height;
    }
    _measuredHeight = _measure(width);
    if (_heights.size() == kKeptHeights)
        _heights.removeFirst();
    _heights.append({width, _measuredHeight});
    return _measuredHeight;
}

// Wrapped heights are measured inside a 10000 px tall box so the text is never cut off while it is
// measured.
int LineCard::_measure(int width) const
{
    const int text = _textWidth(width);
    const QFontMetrics dm(descriptionFont());
    const QFontMetrics sm(detailFont());
    const int desc = dm.boundingRect(QRect(0, 0, text, 10000), Qt::TextWordWrap, _description).height();
    const int detail = sm.boundingRect(QRect(0, 0, text, 10000), Qt::TextWordWrap, _detail).height();
    // With a 20 px description and a 16 px detail: 28 + 20 + 4 + 16 = 68; nothing goes below the
    // 64 px minimum.
    return qMax(64, kCardPadV * 2 + desc + 4 + detail);
}

// The width the layout gives decides the height; measuring at a made-up width here would throw
// away the height measured for the real one.
QSize LineCard::sizeHint() const { return {360, _measuredWidth >= 0 ? _measuredHeight : heightForWidth(360)}; }
// The 64 px height matches the floor that _measure applies.
QSize LineCard::minimumSizeHint() const { return {200, 64}; }

void LineCard::resizeEvent(QResizeEvent *)
{
    // The remove button is centred vertically and sits 6 px into the right padding.
    _remove->move(width() - kCardPadH - kRemoveSize + 6, (height() - kRemoveSize) / 2);
}

void LineCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF full = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The offset is negative only during a leftward drag; the revealed back is painted before the
    // opacity and translation so it stays in place.
    if (_dragOffset < 0) {
        // What a swipe reveals: the danger colour and a delete mark at the end.
        QPainterPath back;
        back.addRoundedRect(full, 16, 16);
        p.fillPath(back, AppColors::withOpacity(AppColors::danger, 0.12));
        AppIcon::paint(&p, QRectF(full.right() - 40, full.center().y() - 11, 22, 22), QStringLiteral("close"), AppColors::danger);
    }
    p.setOpacity(_shown);
    // Moves the card left with the drag and lowers it by up to 8 px during the entrance.
    p.translate(_dragOffset, (1 - _shown) * 8);
    p.setPen(QPen(hasFocus() ? AppColors::withOpacity(AppColors::brand, 0.6) : AppColors::line, hasFocus() ? 2 : 1));
    p.setBrush(underMouse() ? AppColors::rowHover : AppColors::surface);
    p.drawRoundedRect(full, 16, 16);

    // Uses the same text width as _measure, so the drawn description wraps exactly as it was
    // measured.
    const int text = _textWidth(width());
    const QFontMetrics dm(descriptionFont());
    const int descH = dm.boundingRect(QRect(0, 0, text, 10000), Qt::TextWordWrap, _description).height();
    p.setFont(descriptionFont());
    p.setPen(AppColors::ink);
    p.drawText(QRect(kCardPadH, kCardPadV, text, descH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _description);
    p.setFont(detailFont());
    p.setPen(AppColors::muted);
    p.drawText(QRect(kCardPadH, kCardPadV + descH + 4, text, height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _detail);

    // The right limit stops short of the remove button; the amount ends 22 px before it, leaving
    // room for the edit icon at right − 16.
    const int right = width() - kCardPadH - kRemoveSize - 10;
    p.setFont(amountFont());
    p.setPen(AppColors::ink);
    const QFontMetrics am(amountFont());
    p.drawText(QRect(right - am.horizontalAdvance(_amount) - 22, kCardPadV - 2, am.horizontalAdvance(_amount), am.height()),
               Qt::AlignRight | Qt::AlignTop, _amount);
    AppIcon::paint(&p, QRectF(right - 16, kCardPadV + 1, 14, 14), QStringLiteral("edit"), AppColors::muted);
}

void LineCard::mousePressEvent(QMouseEvent *e)
{
    // Only a left-button press starts a drag; a start of −1 means no drag is in progress.
    if (e->button() == Qt::LeftButton)
        _dragStartX = e->position().x();
    QAbstractButton::mousePressEvent(e);
}

void LineCard::mouseMoveEvent(QMouseEvent *e)
{
    if (_dragStartX >= 0) {
        // Clamped at 0, so dragging to the right never moves the card.
        _dragOffset = qMin(0.0, e->position().x() - _dragStartX);
        // Past 8 px the press is released visually so that letting go does not count as a click.
        if (_dragOffset < -8)
            setDown(false); // a swipe, not a click
        update();
    }
    QAbstractButton::mouseMoveEvent(e);
}

void LineCard::mouseReleaseEvent(QMouseEvent *e)
{
    // Both flags are read before the drag state is reset below.
    const bool swiped = _dragOffset <= -kSwipeToRemove;
    const bool dragged = _dragOffset < -8;
    _dragStartX = -1;
    _dragOffset = 0;
    update();
    // The base release is skipped, so a swipe removes the line without also emitting clicked and
    // editRequested.
    if (swiped) {
        setDown(false);
        emit removeRequested();
        return;
    }
    // A short drag only snaps the card back and does nothing else.
    if (dragged) {
        setDown(false);
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void LineCard::keyPressEvent(QKeyEvent *e)
{
    // Delete and Backspace remove the focused line; this is the keyboard form of the swipe.
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        emit removeRequested();
        return;
    }
    if (isEnter(e)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

namespace {
// Row sizes shared by sizeHint and paintEvent; the last row uses kTotalHeight and sits after
// kDividerGap.
constexpr int kRowHeight = 28;
constexpr int kDividerGap = 12;
constexpr int kTotalHeight = 34;
} // namespace

TotalsView::TotalsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("totalsRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TotalsView::setRows(const QList<QPair<QString, QString>> &rows)
{
    // Only a change in the row count changes the height, so only then does layout need updating.
    const bool resized = rows.size() != _rows.size();
    _rows = rows;
    QStringList spoken;
    // Screen readers get all rows as one "label value, label value" name.
    for (const auto &[label, value] : _rows)
        spoken << label + QStringLiteral(" ") + value;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    if (resized)
        updateGeometry();
    update();
}

QSize TotalsView::sizeHint() const
{
    if (_rows.isEmpty())
        return {200, 0};
    // Four rows: 3 × 28 + 12 + 34 = 130 px; with no rows the view has no height.
    return {200, int(_rows.size() - 1) * kRowHeight + kDividerGap + kTotalHeight};
}

void TotalsView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    static const QFont labelFont = AppFonts::font(AppFonts::inter, 14, 400);
    static const QFont valueFont = AppFonts::font(AppFonts::inter, 15, 600);
    static const QFont totalLabelFont = AppFonts::font(AppFonts::inter, 16, 700);
    static const QFont totalValueFont = AppFonts::font(AppFonts::spaceGrotesk, 18, 700);
    const int w = width();
    int y = 0;
    for (int i = 0; i < _rows.size(); ++i) {
        // The final row is always drawn as the total, whatever its label.
        const bool total = i + 1 == _rows.size();
        const QString &label = _rows.at(i).first;
        const QString &value = _rows.at(i).second;
        if (total) {
            // The divider is drawn halfway through the 12 px gap.
            y += kDividerGap / 2;
            p.setPen(QPen(AppColors::line, 1));
            p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
            y += kDividerGap / 2;
        }
        const int h = total ? kTotalHeight : kRowHeight;
        p.setFont(total ? totalValueFont : valueFont);
        p.setPen(total ? AppColors::brand : AppColors::ink);
        // The value is measured first; the label gets what is left minus 12 px and is elided to
        // fit.
        const int valueWidth = QFontMetrics(p.font()).horizontalAdvance(value);
        p.drawText(QRect(w - valueWidth, y, valueWidth, h), Qt::AlignVCenter | Qt::AlignRight, value);
        p.setFont(total ? totalLabelFont : labelFont);
        p.setPen(total ? AppColors::ink : AppColors::muted);
        const QFontMetrics lm(p.font());
        p.drawText(QRect(0, y, w - valueWidth - 12, h), Qt::AlignVCenter | Qt::AlignLeft,
                   lm.elidedText(label, Qt::ElideRight, w - valueWidth - 12));
        y += h;
    }
}

// The clear button stays hidden until setShownText reports a date.
DateBox::DateBox(QWidget *parent)
    : QAbstractButton(parent), _clear(new RoundIcon(QStringLiteral("close"), AppColors::muted, QStringLiteral("Clear date"), this))
{
    setObjectName(QStringLiteral("dateBox"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _clear->setObjectName(QStringLiteral("clearDateButton"));
    _clear->hide();
    connect(_clear, &QAbstractButton::clicked, this, &DateBox::cleared);
}

// hasDate drives the clear button's visibility, the colours, the text weight and whether Delete
// clears.
void DateBox::setShownText(const QString &text, bool hasDate)
{
    setText(text);
    setAccessibleName(text);
    _hasDate = hasDate;
    _clear->setVisible(hasDate);
    update();
}

QSize DateBox::sizeHint() const { return {260, 50}; }

// Keeps the clear button 10 px from the right edge and vertically centred.
void DateBox::resizeEvent(QResizeEvent *) { _clear->move(width() - kRemoveSize - 10, (height() - kRemoveSize) / 2); }

void DateBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const QColor accent = _hasDate ? AppColors::brand : AppColors::muted;
    QColor border = _hasDate ? AppColors::withOpacity(AppColors::brand, 0.4) : AppColors::line;
    if (hasFocus() || underMouse())
        border = _hasDate ? AppColors::brand : AppColors::lineHover;
    p.setPen(QPen(border, hasFocus() ? 2 : 1.5));
    p.setBrush(AppColors::surface);
    p.drawRoundedRect(r, 14, 14);
    AppIcon::paint(&p, QRectF(14, (height() - 20) / 2.0, 20, 20), QStringLiteral("doc-calendar"), accent);
    p.setFont(AppFonts::font(AppFonts::inter, 15, _hasDate ? 500 : 400));
    p.setPen(_hasDate ? AppColors::ink : AppColors::muted);
    // When a date is set, the text stops before the clear button so the two never overlap.
    const int right = _hasDate ? kRemoveSize + 16 : 12;
    p.drawText(QRectF(46, 0, width() - 46 - right, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void DateBox::keyPressEvent(QKeyEvent *e)
{
    if (isEnter(e)) {
        click();
        return;
    }
    // Without a date, Delete and Backspace fall through to the base class instead of emitting
    // cleared.
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && _hasDate) {
        emit cleared();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

} // namespace builderui

#include "core/widgets/modal_sheet.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace builderui {

// Days outside [first, last] cannot be chosen, and initial is selected when the sheet opens.
QCoro::Task<std::optional<QDate>> showDatePickerSheet(QWidget *context, const QString &title, QDate initial, QDate first,
                                                      QDate last)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("datePickerSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 24);
    col->setSpacing(10);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(heading);
    col->addWidget(heading);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setMinimumHeight(280);
    col->addWidget(calendar);

    // The sheet opens over the window that holds context, at most 460 px wide.
    auto *sheet = new ModalSheet(context->window(), content, {.maxWidth = 460});
    PendingResult<QDate> result;
    result.closeWhenDestroyed(sheet);
    // If the asking widget goes away, the sheet is dismissed; this connection is owned by the
    // sheet, so it ends with it.
    QObject::connect(context, &QObject::destroyed, sheet, [sheet] { sheet->dismiss(); });
    // A single click or an activation (double click or Enter) both answer with the date and close
    // the sheet.
    auto choose = [result, sheet](const QDate &date) mutable {
        result.answer(date);
        sheet->dismiss();
    };
    QObject::connect(calendar, &QCalendarWidget::clicked, sheet, choose);
    QObject::connect(calendar, &QCalendarWidget::activated, sheet, choose);
    // Focus goes to the calendar so arrow keys and Enter work immediately.
    calendar->setFocus(Qt::OtherFocusReason);
    return result.wait();
}

} // namespace builderui

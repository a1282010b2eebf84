/*
 * Builds the "Record payment" sheet: an amount field prefilled with the balance due, a tappable
 * date field that opens a calendar in place, an optional note and a save button, stacked in one
 * column. `submit` runs `checkAmount` on the typed text and, when it passes, emits `saved` once
 * with the amount, the date and the trimmed note. `showRecordPaymentSheet` puts the content in a
 * `ModalSheet` over the window, answers a `PendingResult` from `saved`, dismisses the sheet and
 * returns the awaitable result. The chosen date lives in `_date`; the calendar, `setPaymentDate`
 * and the date label all read or write it, so the label is refreshed after every change.
 */
#include "features/documents/presentation/record_payment_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/pending_result.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "features/documents/presentation/document_widgets.h"
#include "core/widgets/modal_sheet.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The read-only "Date" field: a label and the date, opening the calendar when tapped.
class DateField : public QWidget {
public:
    // `value` is the label the sheet keeps and updates; it is reparented into this widget's
    // layout, while `onTap` is held and called on a click or a key press.
    DateField(QLabel *value, std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("dateField"));
        setFixedHeight(56);
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the field be reached with Tab, which both the key handler and the
        // focus-coloured border below depend on.
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 14, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *label = new QLabel(QStringLiteral("Date"));
        AppTextStyles::muted().withSize(11).applyTo(label);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        auto *icon = new QLabel;
        icon->setPixmap(AppIcon::pixmap(QStringLiteral("doc-calendar"), 20, AppColors::muted, devicePixelRatioF()));
        row->addWidget(icon);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The border is inset by half the 1.5-point pen so the stroke is not clipped at the
        // widget's edges; with focus it turns a half-opaque brand colour.
        p.setPen(QPen(hasFocus() ? AppColors::withOpacity(AppColors::brand, 0.5) : AppColors::line, 1.5));
        p.setBrush(AppColors::surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acting on release, and only while the pointer is still inside, lets a press that is
        // dragged off the field cancel the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap)
            _onTap();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Space and Return open the calendar; every other key goes to the base class so Tab and
        // the like keep working.
        if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && _onTap)
            _onTap();
        else
            QWidget::keyPressEvent(e);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

// Worked: "100.004" against a balance of 100 gives 10000 cents on both sides and passes, while
// "100.01" gives 10001 and fails. The amount handed back is the number as parsed, not the one
// rounded to cents.
PaymentAmountCheck RecordPaymentSheet::checkAmount(const QString &text, double balanceDue)
{
    const std::optional<Number> parsed = Number::parse(text.trimmed());
    // The negated comparison also turns away a parsed NaN, since NaN > 0 is false; zero and
    // negative amounts fail the same way.
    if (!parsed || !(parsed->toDouble() > 0))
        return {std::nullopt, QStringLiteral("Enter a valid payment amount")};
    // Whole cents on both sides: noise below a cent in the balance (0.30000000000000004) must not
    // make the exact balance look too large.
    const qint64 amountCents = std::llround(CurrencyFormatter::roundToCents(parsed->toDouble()) * 100);
    const qint64 balanceCents = std::llround(CurrencyFormatter::roundToCents(balanceDue) * 100);
    if (amountCents > balanceCents)
        return {std::nullopt, QStringLiteral("Amount can't exceed the balance due")};
    return {parsed, QString()};
}

// The date starts at the moment the sheet is built; only its day changes later, and the time of
// day is kept.
RecordPaymentSheet::RecordPaymentSheet(double balanceDue, const QString &currency, QWidget *parent)
    : QWidget(parent), _balance(balanceDue), _date(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("recordPaymentSheet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 6, 24, 24);
    col->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("Record payment"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).withSize(20).applyTo(title);
    auto *balance = new QLabel(QStringLiteral("Balance due: ") + CurrencyFormatter::format(balanceDue, currency));
    balance->setObjectName(QStringLiteral("balanceLine"));
    AppTextStyles::body().withColor(AppColors::danger).withWeight(600).applyTo(balance);
    col->addWidget(title);
    col->addWidget(balance);

    _amount = new AppTextField(QStringLiteral("Amount received *"), {.keyboardType = AppTextField::KeyboardType::Decimal});
    _amount->setObjectName(QStringLiteral("amountField"));
    // The field starts with the full balance, so saving without typing records the whole amount
    // due.
    _amount->setText(docui::plainAmount(balanceDue));
    col->addWidget(_amount);

    _dateLabel = new QLabel;
    _dateLabel->setObjectName(QStringLiteral("dateValue"));
    AppTextStyles::body().withColor(AppColors::ink).applyTo(_dateLabel);
    _dateField = new DateField(_dateLabel, [this] { toggleCalendar(); });
    col->addWidget(_dateField);

    // The date picker opens in place, so the sheet stays the one modal thing on the window.
    _calendar = new QCalendarWidget;
    _calendar->setObjectName(QStringLiteral("paymentCalendar"));
    _calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Days before the fixed minimum or later than tomorrow cannot be picked.
    _calendar->setMinimumDate(QDate(2020, 1, 1));
    _calendar->setMaximumDate(QDate::currentDate().addDays(1));
    _calendar->hide();
    // A click both sets the date and closes the picker, so one tap completes the choice.
    connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        setPaymentDate(d);
        _calendar->hide();
    });
    col->addWidget(_calendar);

    _note = new AppTextField(QStringLiteral("Note (optional)"), {.hint = QStringLiteral("e.g. UPI, cheque no.")});
    _note->setObjectName(QStringLiteral("noteField"));
    col->addWidget(_note);

    _save = new AppButton(QStringLiteral("Save payment"), [this] { submit(); });
    _save->setObjectName(QStringLiteral("savePaymentButton"));
    _save->setIconName(QStringLiteral("doc-check"));
    col->addWidget(_save);
    // Enter in the amount field goes through the same `submit` as the button, with the same check
    // and the same once-only guard.
    connect(_amount, &AppTextField::submitted, this, &RecordPaymentSheet::submit);

    // Set last, once `_dateLabel` exists, from the same `dateText` that `setPaymentDate` uses.
    _dateLabel->setText(dateText());
}

// The date goes through its ISO text so the shared display formatter decides how it reads.
QString RecordPaymentSheet::dateText() const { return DateFormatter::display(_date.toString(Qt::ISODate)); }

void RecordPaymentSheet::toggleCalendar()
{
    if (_calendar->isVisible()) {
        _calendar->hide();
        return;
    }
    // The calendar reopens on the chosen date rather than where it was last left.
    _calendar->setSelectedDate(_date.date());
    _calendar->show();
}

void RecordPaymentSheet::setPaymentDate(const QDate &date)
{
    // An invalid date is ignored, leaving both `_date` and the label as they were.
    if (!date.isValid())
        return;
    // Worked: a sheet opened at 15:20 and moved to another day records 15:20 on that day.
    _date = QDateTime(date, _date.time());
    _dateLabel->setText(dateText());
}

void RecordPaymentSheet::submit()
{
    // The sheet closes on the first valid entry; a second press before it is gone adds nothing.
    if (_submitted)
        return;
    // A rejected amount shows a notice and leaves `_submitted` false, so the user can correct it
    // and try again.
    const PaymentAmountCheck check = checkAmount(_amount->text(), _balance);
    if (!check.amount) {
        AppSnack::error(this, check.error);
        return;
    }
    const QString note = _note->text().trimmed();
    // Set before emitting, so a handler that re-enters `submit` while `saved` runs finds the entry
    // already sent.
    _submitted = true;
    // A blank note becomes no note rather than an empty string.
    emit saved(PaymentEntry{*check.amount, _date, note.isEmpty() ? std::nullopt : std::optional<QString>(note)});
}

QCoro::Task<std::optional<PaymentEntry>> showRecordPaymentSheet(QWidget *context, double balanceDue, const QString &currency)
{
    // The content is built without a parent and handed to the `ModalSheet`, which is placed over
    // the top-level window of `context`.
    auto *content = new RecordPaymentSheet(balanceDue, currency);
    auto *sheet = new ModalSheet(context->window(), content);
    PendingResult<PaymentEntry> result;
    // Ties the result to the sheet's life, so the wait also ends when the sheet goes without a
    // saved entry.
    result.closeWhenDestroyed(sheet);
    // With `sheet` as the connection's context the connection is dropped once the sheet is
    // destroyed; the entry is answered before `dismiss` starts closing it.
    QObject::connect(content, &RecordPaymentSheet::saved, sheet, [result, sheet](const PaymentEntry &entry) mutable {
        result.answer(entry);
        sheet->dismiss();
    });
    // Focus and a full selection let typing replace the prefilled balance at once.
    content->amountField()->lineEdit()->setFocus(Qt::OtherFocusReason);
    content->amountField()->lineEdit()->selectAll();
    return result.wait();
}

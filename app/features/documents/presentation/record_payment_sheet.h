#pragma once

#include "core/utils/number.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class QCalendarWidget;
class QLabel;

// What the payment sheet hands back.
struct PaymentEntry {
    Number amount;
    QDateTime date;
    std::optional<QString> note;
};

// The outcome of checking the typed amount against the balance: the amount, or the message to show.
struct PaymentAmountCheck {
    std::optional<Number> amount;
    QString error;
};

// "Record payment": amount (the balance due to start with), date and an optional note.
class RecordPaymentSheet : public QWidget {
    Q_OBJECT
public:
    // `balanceDue` is already rounded to cents.
    RecordPaymentSheet(double balanceDue, const QString &currency, QWidget *parent = nullptr);

    // The typed amount must be a number above 0 and not above the balance; both are compared to cents.
    static PaymentAmountCheck checkAmount(const QString &text, double balanceDue);

    AppTextField *amountField() const { return _amount; }
    AppTextField *noteField() const { return _note; }
    AppButton *saveButton() const { return _save; }
    QCalendarWidget *calendar() const { return _calendar; }
    QDateTime paymentDate() const { return _date; }
    QString dateText() const;
    // Shows the calendar (or hides it when open).
    void toggleCalendar();
    void setPaymentDate(const QDate &date);
    // Checks the fields; a valid entry is announced through `saved`, a bad amount as a notice.
    void submit();

signals:
    void saved(PaymentEntry entry);

private:
    double _balance;
    QDateTime _date;
    AppTextField *_amount;
    QWidget *_dateField;
    QLabel *_dateLabel;
    QCalendarWidget *_calendar;
    AppTextField *_note;
    AppButton *_save;
    bool _submitted = false;
};

// Opens the sheet over `context`'s window; completes with the entry, or nothing when it was dismissed.
QCoro::Task<std::optional<PaymentEntry>> showRecordPaymentSheet(QWidget *context, double balanceDue, const QString &currency);

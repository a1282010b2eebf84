#pragma once

#include "core/utils/number.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/document_gst.h"
#include "features/documents/domain/line_item.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One payment recorded against an invoice.
struct InvoicePayment {
    Number amount;
    QString paidAt;
    std::optional<QString> note;

    // Fails with JsonTypeError when "id" or "paid_at" is missing or not text ("id" is checked, not kept).
    static InvoicePayment fromJson(const QJsonValue &json);

    bool operator==(const InvoicePayment &) const = default;
};

// An invoice as the service stores it. Dates are the service's text.
struct Invoice {
    QString id;
    QString number;
    QString status; // see InvoiceStatus
    Client client;
    std::optional<QString> invoiceDate;
    std::optional<QString> dueDate;
    QList<LineItem> items;
    Number subtotal;
    Number total;
    Number amountPaid; // the sum of the payments, computed by the service
    std::optional<QString> notes;
    std::optional<QString> paidAt; // when it became fully paid
    std::optional<QString> sentAt;
    QList<InvoicePayment> payments; // in the order received
    std::optional<DocumentGst> gst;  // place of supply and its kind, for a registered business

    // As Quotation::fromJson, and "payments" must be a list or null, "quotation_id" text or null
    // (checked, not kept).
    static Invoice fromJson(const QJsonValue &json);

    // What is still owed: total − amount paid, not rounded.
    double balanceDue() const { return total.toDouble() - amountPaid.toDouble(); }
    // Not paid and its due date has begun by `now`: a date without a time counts from midnight at
    // the start of that day, local time, so an invoice is overdue on its due day. Drafts count too;
    // a due date that does not parse never makes an invoice overdue.
    bool isOverdue(const QDateTime &now = QDateTime::currentDateTime()) const;

    bool operator==(const Invoice &) const = default;
};

/*
 * Reads an invoice and its payments from the service's JSON, and tells whether an invoice is
 * overdue. Invoice::fromJson reads the client, line items, payments and GST supply through their
 * own readers, so a failure in any of them fails the whole invoice.
 */
#include "features/documents/domain/invoice.h"

#include "core/network/json_reader.h"
#include "core/utils/date_formatter.h"
#include "features/documents/domain/document_status.h"
#include "features/documents/domain/json_list.h"

InvoicePayment InvoicePayment::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "payment");
    // Read only so that a payment without a text id fails; the value is dropped.
    json::requireString(o, "id");
    InvoicePayment p;
    p.amount = Number::fromJson(o.value(QLatin1String("amount")));
    p.paidAt = json::requireString(o, "paid_at");
    p.note = json::optionalString(o, "note");
    return p;
}

Invoice Invoice::fromJson(const QJsonValue &json)
{
    const QJsonObject o = json::requireObject(json, "invoice");
    Invoice inv;
    inv.id = json::requireString(o, "id");
    inv.number = json::requireString(o, "number");
    inv.status = json::requireString(o, "status");
    inv.client = Client::fromJson(json::requireObject(o, "client"));
    // Only checked: a quotation_id that is not text fails the read, and the value is not kept.
    json::optionalString(o, "quotation_id");
    inv.invoiceDate = json::optionalString(o, "invoice_date");
    inv.dueDate = json::optionalString(o, "due_date");
    for (const QJsonValue &line : json::listOrEmpty(o, "items"))
        inv.items.append(LineItem::fromJson(line));
    inv.subtotal = Number::fromJson(o.value(QLatin1String("subtotal")));
    inv.total = Number::fromJson(o.value(QLatin1String("total")));
    inv.amountPaid = Number::fromJson(o.value(QLatin1String("amount_paid")));
    inv.notes = json::optionalString(o, "notes");
    inv.paidAt = json::optionalString(o, "paid_at");
    inv.sentAt = json::optionalString(o, "sent_at");
    for (const QJsonValue &p : json::listOrEmpty(o, "payments"))
        inv.payments.append(InvoicePayment::fromJson(p));
    inv.gst = DocumentGst::fromRecord(o);
    return inv;
}

bool Invoice::isOverdue(const QDateTime &now) const
{
    if (status == InvoiceStatus::paid || !dueDate)
        return false;
    // The comparison is <=, so a due date that parses to midnight makes the invoice overdue from
    // the first moment of that day.
    const std::optional<QDateTime> due = DateFormatter::parse(dueDate);
    return due && due->isValid() && *due <= now;
}

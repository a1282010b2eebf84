#pragma once

#include "core/utils/number.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/document_gst.h"
#include "features/documents/domain/line_item.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A quotation as the service stores it. Dates are the service's "yyyy-MM-dd" text.
struct Quotation {
    QString id;
    QString number;
    QString status; // see QuotationStatus
    Client client;
    std::optional<QString> quoteDate;
    std::optional<QString> validUntil;
    QList<LineItem> items;
    Number subtotal; // the service's pre-tax sum
    Number total;    // the service's grand total
    std::optional<QString> notes;
    std::optional<QString> convertedTo; // the invoice made from it
    std::optional<DocumentGst> gst;     // place of supply and its kind, for a registered business

    // Fails with JsonTypeError when "id", "number" or "status" is missing or not text, "client" is
    // not an object, "items" is neither a list nor null, or a line fails. The service's
    // "tax_amount" is not kept: tax rows are derived from the lines.
    static Quotation fromJson(const QJsonValue &json);

    bool operator==(const Quotation &) const = default;
};

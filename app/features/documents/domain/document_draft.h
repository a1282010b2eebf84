#pragma once

// A quotation or invoice as the builder holds it before it is saved: what is checked before sending,
// what is sent, and the totals shown while it is being built.

#include "features/documents/domain/document_status.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/documents/domain/tax_arithmetic.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct DocumentDraft {
    DocumentType kind = DocumentType::quotation;
    std::optional<QString> existingId; // set when editing
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QDate> date; // a quotation's validity date, an invoice's due date
    QString notes;             // as typed: not trimmed
    QList<LineItem> lines;
    bool taxExempt = false; // starts off, also when editing

    static DocumentDraft empty(DocumentType kind);
    // The document as stored; a date that does not read starts as no date.
    static DocumentDraft of(const Quotation &quotation);
    static DocumentDraft of(const Invoice &invoice);

    bool isEditing() const { return existingId.has_value(); }
    bool operator==(const DocumentDraft &) const = default;
};

inline const QString chooseClientMessage = QStringLiteral("Choose a client");
inline const QString addLineMessage = QStringLiteral("Add at least one line item");

// Why the draft cannot be sent yet (the client is checked first), or nothing.
std::optional<QString> draftProblem(const DocumentDraft &draft);

// The lines as they go to the service: a tax-exempt document sends every line without tax.
QList<LineItem> linesToSend(const DocumentDraft &draft);

// What the totals card shows: the sum of the line amounts, the tax rows above zero by name (none when
// tax exempt) and the total. No sum is rounded again.
struct DraftTotals {
    double subtotal = 0;
    TaxBreakdown taxRows;
    double total = 0;
};
DraftTotals draftTotals(const QList<LineItem> &lines, bool taxExempt, const QString &taxLabel);

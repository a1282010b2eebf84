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

// The supply of a GST-registered business's document: where it goes and what that makes its tax.
struct DraftSupply {
    QString registration = QStringLiteral("regular"); // or "composition"
    QString businessState;                            // "27"
    QString place;                                    // place of supply, from the client or chosen
    bool placeChosen = false;                         // chosen by the user: a new client keeps it
    bool reverseCharge = false;

    bool operator==(const DraftSupply &) const = default;
};

struct DocumentDraft {
    DocumentType kind = DocumentType::quotation;
    std::optional<QString> existingId; // set when editing
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QDate> date; // a quotation's validity date, an invoice's due date
    QString notes;             // as typed: not trimmed
    QList<LineItem> lines;
    bool taxExempt = false; // starts off, also when editing; "Export / SEZ under LUT" when registered
    std::optional<DraftSupply> supply; // set for a GST-registered business only

    static DocumentDraft empty(DocumentType kind);
    // The document as stored; a date that does not read starts as no date.
    static DocumentDraft of(const Quotation &quotation);
    static DocumentDraft of(const Invoice &invoice);

    bool isEditing() const { return existingId.has_value(); }
    bool operator==(const DocumentDraft &) const = default;
};

inline const QString chooseClientMessage = QStringLiteral("Choose a client");
inline const QString addLineMessage = QStringLiteral("Add at least one line item");
inline const QString lineDescriptionMessage = QStringLiteral("Every line needs a description");

// A line with nothing typed into it: no description, no price, no code, from no service. The
// builder's table adds such a row to type into; left so, it is not part of the document.
bool isBlankLine(const LineItem &line);

// Why the draft cannot be sent yet (the client first, then the lines), or nothing.
std::optional<QString> draftProblem(const DocumentDraft &draft);

// The lines as they go to the service: a tax-exempt document sends every line without tax. For a
// registered business each line's GST rate is split by the place of supply (CGST + SGST/UTGST or
// IGST) exactly as the service will split it; a composition business and an export charge none.
QList<LineItem> linesToSend(const DocumentDraft &draft);

// One line as linesToSend sends it.
LineItem lineAsSent(const DocumentDraft &draft, const LineItem &line);

// "intra", "inter" or "export" for a registered business's draft.
QString supplyTypeOf(const DocumentDraft &draft);
// The draft's supply for `business`, with the place from the client (GSTIN, else state, else the
// business's own) unless the user chose one. Nothing for an unregistered business.
std::optional<DraftSupply> supplyFor(const std::optional<DraftSupply> &current, const QString &registration,
                                     const QString &businessState, const std::optional<Client> &client);

// What the totals card shows: the sum of the line amounts, the tax rows above zero by name (none when
// tax exempt) and the total. No sum is rounded again.
struct DraftTotals {
    double subtotal = 0;
    TaxBreakdown taxRows;
    double total = 0;
};
DraftTotals draftTotals(const QList<LineItem> &lines, bool taxExempt, const QString &taxLabel);
// The totals of the whole draft as they will be stored and printed: for a registered business the
// tax rows are by component and rate ("CGST @ 9%").
DraftTotals draftTotals(const DocumentDraft &draft, const QString &taxLabel);

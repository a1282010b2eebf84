#include "features/documents/domain/document_draft.h"

#include "core/utils/date_formatter.h"

namespace {

std::optional<QDate> dateOf(const std::optional<QString> &text)
{
    const std::optional<QDateTime> parsed = DateFormatter::parse(text);
    if (!parsed || !parsed->date().isValid())
        return std::nullopt;
    return parsed->date();
}

} // namespace

DocumentDraft DocumentDraft::empty(DocumentType kind)
{
    DocumentDraft d;
    d.kind = kind;
    return d;
}

DocumentDraft DocumentDraft::of(const Quotation &quotation)
{
    DocumentDraft d = empty(DocumentType::quotation);
    d.existingId = quotation.id;
    d.clientId = quotation.client.id;
    d.clientName = quotation.client.name;
    d.date = dateOf(quotation.validUntil);
    d.notes = quotation.notes.value_or(QString());
    d.lines = quotation.items;
    return d;
}

DocumentDraft DocumentDraft::of(const Invoice &invoice)
{
    DocumentDraft d = empty(DocumentType::invoice);
    d.existingId = invoice.id;
    d.clientId = invoice.client.id;
    d.clientName = invoice.client.name;
    d.date = dateOf(invoice.dueDate);
    d.notes = invoice.notes.value_or(QString());
    d.lines = invoice.items;
    return d;
}

std::optional<QString> draftProblem(const DocumentDraft &draft)
{
    if (!draft.clientId)
        return chooseClientMessage;
    if (draft.lines.isEmpty())
        return addLineMessage;
    return std::nullopt;
}

QList<LineItem> linesToSend(const DocumentDraft &draft)
{
    if (!draft.taxExempt)
        return draft.lines;
    QList<LineItem> out;
    out.reserve(draft.lines.size());
    for (const LineItem &line : draft.lines)
        out.append(line.withoutTax());
    return out;
}

DraftTotals draftTotals(const QList<LineItem> &lines, bool taxExempt, const QString &taxLabel)
{
    const LineTotals sums = totalsOf(lines, taxExempt);
    DraftTotals out;
    out.subtotal = sums.subtotal;
    out.total = sums.total;
    if (!taxExempt)
        for (const auto &row : aggregateTaxByName(lines, taxLabel))
            if (row.second > 0)
                out.taxRows.append(row);
    return out;
}

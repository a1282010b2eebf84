/*
 * Moves documents between their stored form and the builder's draft. of() fills a draft from a
 * saved quotation or invoice, draftProblem checks it, and supplyFor keeps its GST supply in step
 * with the business and client. linesToSend and lineAsSent give the lines the service will
 * receive, split into GST components when there is a supply. draftTotals sums those same lines, so
 * the totals card matches what will be stored.
 */
#include "features/documents/domain/document_draft.h"

#include "core/utils/date_formatter.h"
#include "gst/gst_supply.h"

#include <cmath>

namespace {

// Text DateFormatter cannot read, or reads to an invalid date, gives no date instead of failing
// the whole draft.
std::optional<QDate> dateOf(const std::optional<QString> &text)
{
    const std::optional<QDateTime> parsed = DateFormatter::parse(text);
    if (!parsed || !parsed->date().isValid())
        return std::nullopt;
    return parsed->date();
}

// The supply a stored document was saved with; the business's own state is filled in by the builder.
std::optional<DraftSupply> storedSupply(const std::optional<DocumentGst> &gst)
{
    if (!gst)
        return std::nullopt;
    DraftSupply s;
    s.registration = gst->registration;
    s.place = gst->placeOfSupplyCode;
    // Marked as chosen so that supplyFor keeps the stored place when the client is set again,
    // instead of deriving it anew.
    s.placeChosen = true;
    s.reverseCharge = gst->reverseCharge;
    return s;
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
    d.supply = storedSupply(quotation.gst);
    // Exempt only when the stored supply was an export. A document with no stored supply starts
    // with exemption off.
    d.taxExempt = quotation.gst && quotation.gst->isExport();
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
    d.supply = storedSupply(invoice.gst);
    d.taxExempt = invoice.gst && invoice.gst->isExport();
    return d;
}

std::optional<QString> draftProblem(const DocumentDraft &draft)
{
    // Checks run in a fixed order (client, then line count, then descriptions), and only the first
    // problem is returned. A description of only spaces counts as empty.
    if (!draft.clientId)
        return chooseClientMessage;
    if (draft.lines.isEmpty())
        return addLineMessage;
    for (const LineItem &line : draft.lines) {
        if (line.description.trimmed().isEmpty())
            return lineDescriptionMessage;
    }
    return std::nullopt;
}

bool isBlankLine(const LineItem &line)
{
    return line.description.trimmed().isEmpty() && line.unitPrice.toDouble() == 0 && !line.hsnSac && !line.serviceId;
}

QString supplyTypeOf(const DocumentDraft &draft)
{
    if (!draft.supply)
        return QString();
    return gst::supplyTypeKey(gst::supplyTypeOf(draft.supply->businessState, draft.supply->place, draft.taxExempt));
}

std::optional<DraftSupply> supplyFor(const std::optional<DraftSupply> &current, const QString &registration,
                                     const QString &businessState, const std::optional<Client> &client)
{
    // The key "none" leaves the draft with no supply at all. Otherwise a place the user did not
    // choose, or an empty one, is derived again from the business state and the client's GSTIN and
    // state code. Each of the client values is passed as empty when missing.
    if (registration == QLatin1String("none"))
        return std::nullopt;
    DraftSupply s = current.value_or(DraftSupply());
    s.registration = registration;
    s.businessState = businessState;
    if (!s.placeChosen || s.place.isEmpty())
        s.place = gst::placeOfSupply(businessState, client ? client->gstin.value_or(QString()) : QString(),
                                     client ? client->stateCode.value_or(QString()) : QString());
    return s;
}

LineItem lineAsSent(const DocumentDraft &draft, const LineItem &line)
{
    if (!draft.supply)
        return draft.taxExempt ? line.withoutTax() : line;
    // An unreadable registration key falls back to regular, so such a draft is still taxed.
    const auto registration = gst::registrationFromKey(draft.supply->registration).value_or(gst::Registration::Regular);
    const auto type = gst::supplyTypeOf(draft.supply->businessState, draft.supply->place, draft.taxExempt);
    if (registration != gst::Registration::Regular || type == gst::SupplyType::Export)
        return line.withoutTax();
    QList<TaxComponent> parts;
    for (const gst::Component &c : gst::splitRate(line.taxRate.toDouble(), registration, type, draft.supply->place))
        parts.append({c.name, c.rate == std::floor(c.rate) ? Number(qint64(c.rate)) : Number(c.rate)});
    // copyWith drops the service's lineTotal, so the sent line's amount is recomputed from
    // quantity and price.
    return line.copyWith({.taxComponents = parts});
}

QList<LineItem> linesToSend(const DocumentDraft &draft)
{
    if (draft.supply) {
        QList<LineItem> out;
        out.reserve(draft.lines.size());
        for (const LineItem &line : draft.lines)
            out.append(lineAsSent(draft, line));
        return out;
    }
    if (!draft.taxExempt)
        return draft.lines;
    QList<LineItem> out;
    out.reserve(draft.lines.size());
    for (const LineItem &line : draft.lines)
        out.append(line.withoutTax());
    return out;
}

DraftTotals draftTotals(const DocumentDraft &draft, const QString &taxLabel)
{
    if (!draft.supply)
        return draftTotals(draft.lines, draft.taxExempt, taxLabel);
    // A registered draft's totals come from the lines as they will be sent. Composition and export
    // drafts therefore show no tax, and the rows are per component and rate, with zero rows left
    // out.
    const QList<LineItem> lines = linesToSend(draft);
    const LineTotals sums = totalsOf(lines);
    DraftTotals out;
    out.subtotal = sums.subtotal;
    out.total = sums.total;
    for (const auto &row : aggregateTaxByRate(lines, taxLabel))
        if (row.second > 0)
            out.taxRows.append(row);
    return out;
}

DraftTotals draftTotals(const QList<LineItem> &lines, bool taxExempt, const QString &taxLabel)
{
    const LineTotals sums = totalsOf(lines, taxExempt);
    DraftTotals out;
    out.subtotal = sums.subtotal;
    out.total = sums.total;
    // An exempt document shows no tax rows at all.
    if (!taxExempt)
        for (const auto &row : aggregateTaxByName(lines, taxLabel))
            if (row.second > 0)
                out.taxRows.append(row);
    return out;
}

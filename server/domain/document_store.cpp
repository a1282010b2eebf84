/*
 * Keeps quotations and invoices through one class switched by DocumentKind: a per-kind Names table
 * supplies the table, column names and label, so the same SQL templates serve both kinds.
 * readInput checks a JSON body into a DocumentInput, including the client, the lines and, for a
 * registered business, the GST place of supply and per-line tax components. create and replace
 * then write the header and its line_items rows with totals from computeTotals, and nextNumber
 * issues numbers from the business's counters. Single documents are built fresh from row() and
 * documentsJson. Lists splice a stored compact form (list_json) behind a status computed at read
 * time. page() walks unfiltered lists in SQL; filteredPage orders the matching keys in memory.
 */
#include "domain/document_store.h"

#include "auth/tokens.h"
#include "domain/business_gst.h"
#include "domain/client_record.h"
#include "domain/json_values.h"
#include "domain/tax_components.h"
#include "domain/validation.h"
#include "gst/document_numbers.h"
#include "gst/gst_states.h"
#include "storage/database.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dorvelta::server {

namespace {

// Limits checked in readInput: at most this many lines, and notes of at most this many characters.
constexpr int MaxLines = 200;
constexpr int MaxNotes = 4000;

// Shared by storedLines and documentsJson. It includes both parent-key columns, so documentsJson
// can group the lines by their document.
const QString LineColumns = QStringLiteral(
    "id, quotation_id, invoice_id, service_id, description, unit, quantity, unit_price, tax_rate, "
    "tax_components, line_total, tax_amount, hsn_sac");

// Money columns go through moneyJson, and nullable text becomes JSON null rather than an empty
// string.
QJsonObject lineJson(const SqlRow &row)
{
    QJsonObject json{{QStringLiteral("id"), row.text(QStringLiteral("id"))},
            {QStringLiteral("service_id"), textOrNullJson(row.value(QStringLiteral("service_id")))},
            {QStringLiteral("description"), row.text(QStringLiteral("description"))},
            {QStringLiteral("unit"), textOrNullJson(row.value(QStringLiteral("unit")))},
            {QStringLiteral("quantity"), moneyJson(row.value(QStringLiteral("quantity")))},
            {QStringLiteral("unit_price"), moneyJson(row.value(QStringLiteral("unit_price")))},
            {QStringLiteral("tax_rate"), moneyJson(row.value(QStringLiteral("tax_rate")))},
            {QStringLiteral("tax_components"), storedJsonArray(row.value(QStringLiteral("tax_components")))},
            {QStringLiteral("line_total"), moneyJson(row.value(QStringLiteral("line_total")))},
            {QStringLiteral("tax_amount"), moneyJson(row.value(QStringLiteral("tax_amount")))}};
    // Only lines that have one carry the key, so lines made before HSN/SAC read as they did.
    const QString hsn = row.text(QStringLiteral("hsn_sac"));
    if (!hsn.isEmpty())
        json.insert(QStringLiteral("hsn_sac"), hsn);
    return json;
}

// HSN for goods, SAC for services: 4, 6 or 8 digits; a regular business prints at least as
// many as its turnover requires.
void checkHsnSac(BodyReader &line, const QString &hsn, const BusinessGst &business)
{
    static const QRegularExpression digits(QStringLiteral("^([0-9]{4}|[0-9]{6}|[0-9]{8})$"));
    if (hsn.isEmpty())
        return;
    if (!digits.match(hsn).hasMatch())
        line.problem(QStringLiteral("hsn_sac"), QStringLiteral("HSN/SAC must have 4, 6 or 8 digits."));
    else if (business.registration == gst::Registration::Regular && hsn.size() < business.hsnDigits)
        line.problem(QStringLiteral("hsn_sac"), QStringLiteral("HSN/SAC must have at least %1 digits.").arg(business.hsnDigits));
}

// The document-level GST choices of a registered business's request; the place of supply
// is left empty when not chosen, to be derived from the client.
DocumentGst readDocumentGst(BodyReader &reader, const QJsonObject &body, const BusinessGst &business)
{
    // The supply type keeps its default unless the body asks for export; readInput recomputes it
    // later with supplyTypeOf.
    DocumentGst gst;
    gst.registration = business.registration;
    gst.placeOfSupply = reader.optionalText(QStringLiteral("place_of_supply"), QStringLiteral("Place of supply"), 2);
    checkStateCode(reader, QStringLiteral("place_of_supply"), gst.placeOfSupply);
    // Only an export is chosen; within or across states follows from the place of supply.
    if (body.value(QStringLiteral("supply_type")).toString() == QLatin1String("export"))
        gst.supplyType = gst::SupplyType::Export;
    gst.reverseCharge = reader.flag(QStringLiteral("reverse_charge"), QStringLiteral("Reverse charge"), false);
    return gst;
}

// Each line's tax as the place of supply makes it: the components follow from the rate and
// are never taken from the request; a composition business and an export charge none.
void deriveLineTaxes(QList<LineInput> &items, const DocumentGst &gst)
{
    // For composition or export, the rate itself is set to 0 before splitting. As a result the
    // stored tax_rate and the recomputed totals carry no tax either.
    const bool untaxed = gst.registration == gst::Registration::Composition || gst.supplyType == gst::SupplyType::Export;
    for (LineInput &line : items) {
        if (untaxed)
            line.taxRate = Number::integer(0);
        QJsonArray components;
        // Each component is derived from the line's rate, the registration, the supply type and
        // the place of supply.
        for (const gst::Component &part : gst::splitRate(line.taxRate.toDouble(), gst.registration, gst.supplyType,
                                                         gst.placeOfSupply)) {
            QJsonObject component;
            component.insert(QStringLiteral("name"), part.name);
            component.insert(QStringLiteral("rate"), part.rate);
            components.append(component);
        }
        line.taxComponents = components;
    }
}

QJsonObject paymentJson(const SqlRow &row)
{
    return {{QStringLiteral("id"), row.text(QStringLiteral("id"))},
            {QStringLiteral("amount"), moneyJson(row.value(QStringLiteral("amount")))},
            {QStringLiteral("paid_at"), row.text(QStringLiteral("paid_at"))},
            {QStringLiteral("note"), textOrNullJson(row.value(QStringLiteral("note")))},
            {QStringLiteral("created_at"), row.text(QStringLiteral("created_at"))}};
}

// The ids as one JSON text array, bound as a single parameter to the dialect's inJsonTextList. One
// statement then serves a page of any size.
QString idArray(const QList<SqlRow> &rows)
{
    QJsonArray ids;
    for (const SqlRow &row : rows)
        ids.append(row.text(QStringLiteral("id")));
    return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact));
}

} // namespace

// Column and key names per kind. They are fixed identifiers of ours, never request text.
struct DocumentStore::Names {
    QString table;
    QString lineKey;
    QString issueDate;
    QString optionalDate;
    QString optionalDateLabel;
    QString prefixColumn;
    QString sequenceColumn;
    QString countColumn;
    QString headerColumns;
    QString label;
};

// Both tables are built once as statics; the instance's kind picks which one is returned.
const DocumentStore::Names &DocumentStore::names() const
{
    static const Names quotation{
        QStringLiteral("quotations"), QStringLiteral("quotation_id"), QStringLiteral("quote_date"),
        QStringLiteral("valid_until"), QStringLiteral("Valid until"), QStringLiteral("quote_prefix"),
        QStringLiteral("next_quote_seq"), QStringLiteral("quote_count"),
        QStringLiteral("d.id, d.number, d.status, d.client_id, d.quote_date, d.valid_until, d.notes, "
                       "d.subtotal, d.tax_amount, d.total, d.converted_to, d.sent_at, d.created_at, "
                       "d.updated_at, d.gst_registration, d.place_of_supply, d.supply_type, d.reverse_charge"),
        QStringLiteral("quotation")};
    static const Names invoice{
        QStringLiteral("invoices"), QStringLiteral("invoice_id"), QStringLiteral("invoice_date"),
        QStringLiteral("due_date"), QStringLiteral("Due date"), QStringLiteral("invoice_prefix"),
        QStringLiteral("next_invoice_seq"), QStringLiteral("invoice_count"),
        QStringLiteral("d.id, d.number, d.status, d.client_id, d.quotation_id, d.invoice_date, "
                       "d.due_date, d.notes, d.subtotal, d.tax_amount, d.total, d.amount_paid, "
                       "d.paid_at, d.sent_at, d.created_at, d.updated_at, d.gst_registration, d.place_of_supply, "
                       "d.supply_type, d.reverse_charge"),
        QStringLiteral("invoice")};
    return m_kind == DocumentKind::Quotation ? quotation : invoice;
}

// totals.lines holds one entry per item, in the same order; insertLines reads them by index.
DocumentTotals computeTotals(const QList<LineInput> &items)
{
    DocumentTotals totals;
    for (const LineInput &line : items) {
        const LineAmounts amounts = lineAmounts(line.quantity.toDouble(), line.unitPrice.toDouble(),
                                                line.taxRate.toDouble());
        totals.lines.append(amounts);
        totals.subtotal += amounts.lineTotal;
        totals.tax += amounts.tax;
    }
    totals.total = totals.subtotal + totals.tax;
    return totals;
}

DocumentStore::DocumentStore(const ServerContext &context, DocumentKind kind)
    : m_context(context), m_kind(kind)
{
}

QString DocumentStore::label() const
{
    return names().label;
}

// Runs in three stages. First the body's shape is checked and every error collected, then thrown.
// Next the client and services are looked up in the database. Last, the GST fields are derived.
// currentClientId is the client a document being edited already has, or empty for a new document.
DocumentInput DocumentStore::readInput(const QJsonObject &body, const QString &businessId,
                                       const QString &currentClientId) const
{
    const Names &n = names();
    const BusinessGst business = businessGst(m_context.db, businessId);
    FieldErrors errors;
    BodyReader reader(body, errors);
    DocumentInput input;
    // An unregistered business's documents stay as they always were: the GST keys are not read.
    if (business.registered())
        input.gst = readDocumentGst(reader, body, business);
    input.clientId = reader.requiredText(QStringLiteral("client_id"), QStringLiteral("Client"), 64);
    // The kind's optional date: valid_until for a quotation, due_date for an invoice.
    input.date = reader.optionalDate(n.optionalDate, n.optionalDateLabel);

    // Notes are kept exactly as typed, surrounding blanks included.
    const QJsonValue notes = body.value(QStringLiteral("notes"));
    if (notes.isString())
        input.notes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        reader.problem(QStringLiteral("notes"), QStringLiteral("Notes must be text."));
    if (input.notes.size() > MaxNotes)
        reader.problem(QStringLiteral("notes"), QStringLiteral("Notes are too long (at most %1 characters).").arg(MaxNotes));

    const auto items = reader.optionalArray(QStringLiteral("items"), QStringLiteral("Items"));
    // A missing items key and an empty array get the same message.
    if (!reader.has(QStringLiteral("items")))
        reader.problem(QStringLiteral("items"), QStringLiteral("Add at least one line item."));
    if (items && items->isEmpty())
        reader.problem(QStringLiteral("items"), QStringLiteral("Add at least one line item."));
    if (items && items->size() > MaxLines)
        reader.problem(QStringLiteral("items"), QStringLiteral("A document can have at most %1 lines.").arg(MaxLines));
    // Lines are only read once their number is known to be sane.
    const qsizetype lineCount = items && items->size() <= MaxLines ? items->size() : 0;
    for (qsizetype i = 0; i < lineCount; ++i) {
        // Error keys are indexed from 0, such as "items[2].quantity", while the label shown to
        // people is counted from 1.
        const QString prefix = QStringLiteral("items[%1].").arg(i);
        // Users count lines from 1, as the builder shows them.
        const QString lineLabel = QStringLiteral("Line %1: ").arg(i + 1);
        if (!items->at(i).isObject()) {
            errors.add(QStringLiteral("items[%1]").arg(i), lineLabel + QStringLiteral("Each line item must be an object."));
            // The line is skipped, but the other lines are still checked, so one request reports
            // all of its errors.
            continue;
        }
        const QJsonObject item = items->at(i).toObject();
        BodyReader line(item, errors, prefix, lineLabel);
        LineInput parsed;
        parsed.serviceId = line.optionalText(QStringLiteral("service_id"), QStringLiteral("Service"), 64);
        parsed.description = line.requiredText(QStringLiteral("description"), QStringLiteral("Description"), 500);
        // Zero and negative quantities and prices are real lines (a discount is a negative
        // price); only the document as a whole must not come to less than nothing.
        const auto quantity = line.requiredNumber(QStringLiteral("quantity"), QStringLiteral("Quantity"));
        const auto unitPrice = line.requiredNumber(QStringLiteral("unit_price"), QStringLiteral("Unit price"));
        // An absent tax rate counts as 0.
        const auto taxRate = line.optionalNumber(QStringLiteral("tax_rate"), QStringLiteral("Tax rate"), Number::integer(0));
        if (taxRate && (taxRate->toDouble() < 0 || taxRate->toDouble() > 100))
            line.problem(QStringLiteral("tax_rate"), QStringLiteral("Tax rate must be between 0 and 100."));
        // A registered business's components are derived once the place of supply is known.
        if (!business.registered())
            parsed.taxComponents = readTaxComponents(line, taxRate);
        parsed.hsnSac = line.optionalText(QStringLiteral("hsn_sac"), QStringLiteral("HSN/SAC"), 100);
        checkHsnSac(line, parsed.hsnSac, business);
        // These placeholders for missing numbers are never stored, because any error recorded
        // above throws before the database is touched.
        parsed.quantity = quantity.value_or(Number());
        parsed.unitPrice = unitPrice.value_or(Number());
        parsed.taxRate = taxRate.value_or(Number());
        input.items.append(parsed);
    }
    if (errors.isEmpty()) {
        // Bounded numbers keep every amount finite; should one still overflow, it is refused
        // here rather than rounded to 0 or stored as infinity.
        double gross = 0;
        for (const LineInput &line : input.items)
            gross += std::abs(line.quantity.toDouble() * line.unitPrice.toDouble()) * (1 + line.taxRate.toDouble() / 100);
        if (!std::isfinite(gross))
            errors.add(QStringLiteral("items"), QStringLiteral("The document total is too large."));
        else if (computeTotals(input.items).total < 0)
            errors.add(QStringLiteral("items"),
                       QStringLiteral("The document total cannot be below zero: the discounts are larger than the other lines."));
    }
    // Shape errors end the request here, before any database read.
    errors.throwIfAny();

    // Another business's client or service reads exactly like one that does not exist. A
    // document keeps the client it was made for, even one removed since.
    const bool keptClient = !currentClientId.isEmpty() && input.clientId == currentClientId;
    const auto client = m_context.db.selectOne(QStringLiteral("SELECT gstin, state_code FROM clients WHERE id = ? "
                                                              "AND business_id = ? AND (deleted_at IS NULL OR ? = 1)"),
                                               {input.clientId, businessId, keptClient ? 1 : 0});
    // client is only dereferenced after the throwIfAny below, which has already stopped the
    // request if it is missing.
    if (!client)
        errors.add(QStringLiteral("client_id"), QStringLiteral("Choose a client."));
    for (qsizetype i = 0; i < input.items.size(); ++i) {
        LineInput &line = input.items[i];
        if (line.serviceId.isEmpty())
            continue;
        // The line's unit is copied from the service, not from the request; a line without a
        // service keeps an empty unit.
        const auto service = m_context.db.selectOne(
            QStringLiteral("SELECT unit FROM services WHERE id = ? AND business_id = ?"),
            {line.serviceId, businessId});
        if (!service)
            errors.add(QStringLiteral("items[%1].service_id").arg(i),
                       QStringLiteral("Line %1: This service does not exist.").arg(i + 1));
        else
            line.unit = service->text(QStringLiteral("unit"));
    }
    errors.throwIfAny();

    if (input.gst) {
        DocumentGst &gst = *input.gst;
        // A place of supply the request did not choose is derived from the business's state and
        // the client's GSTIN and state code.
        if (gst.placeOfSupply.isEmpty())
            gst.placeOfSupply = gst::placeOfSupply(business.stateCode, client->text(QStringLiteral("gstin")),
                                                   client->text(QStringLiteral("state_code")));
        // Recomputed from the two states, keeping the export choice made by readDocumentGst.
        gst.supplyType = gst::supplyTypeOf(business.stateCode, gst.placeOfSupply,
                                           gst.supplyType == gst::SupplyType::Export);
        deriveLineTaxes(input.items, gst);
        // Without tax, discounts may now outweigh the other lines.
        if (computeTotals(input.items).total < 0)
            throw ApiError::validation(QStringLiteral("items"),
                                       QStringLiteral("The document total cannot be below zero: the discounts are larger than the other lines."));
    }
    return input;
}

// A prefix with a series keeps one counter row per business, kind and series in document_counters;
// the first number of a new series is 1 and its row is inserted. A plain prefix uses the sequence
// column on businesses. Counters are advanced only after the number is settled, so a refusal uses
// up no number.
QString DocumentStore::nextNumber(const QString &businessId, const QDate &date, bool taxInvoice) const
{
    const Names &n = names();
    Database &db = m_context.db;
    const auto business = db.selectOne(
        QStringLiteral("SELECT %1 AS prefix, %2 AS seq FROM businesses WHERE id = ?").arg(n.prefixColumn, n.sequenceColumn),
        {businessId});
    // An unknown business reads as not found.
    if (!business)
        throw ApiError::notFound();
    const QString prefix = business->text(QStringLiteral("prefix"));
    // A prefix that names the financial year counts from 1 in each year, by the document's
    // date; a plain one keeps the business's single counter.
    const QString series = gst::seriesOf(prefix, date);
    const QString expanded = gst::expandPrefix(prefix, date);
    std::optional<SqlRow> counter;
    if (!series.isEmpty())
        counter = db.selectOne(QStringLiteral("SELECT next_seq FROM document_counters "
                                              "WHERE business_id = ? AND kind = ? AND series = ?"),
                               {businessId, n.label, series});
    qint64 sequence = series.isEmpty() ? business->integer(QStringLiteral("seq"))
                      : counter        ? counter->integer(QStringLiteral("next_seq"))
                                       : 1;
    QString number;
    // The sequence only grows, so a number is never handed out twice; the loop only
    // steps over a clash that a changed prefix could produce (QT-1 + 0005 vs QT- + 10005).
    for (;;) {
        number = gst::formatNumber(expanded, sequence);
        if (!db.selectOne(QStringLiteral("SELECT id FROM %1 WHERE business_id = ? AND number = ?").arg(n.table),
                          {businessId, number}))
            break;
        ++sequence;
    }
    // Cutting the number would repeat one already issued; the user has to choose.
    if (taxInvoice && number.size() > gst::MaxNumberLength)
        throw ApiError::conflict(
            QStringLiteral("NUMBER_TOO_LONG"),
            QStringLiteral("The next %1 number, %2, would be longer than the %3 characters a tax invoice may have. "
                           "Choose a shorter prefix in Settings, or add {FY} so that numbers start again each year.")
                .arg(n.label, number)
                .arg(gst::MaxNumberLength));
    // The count is kept with the business, so that a list's total is read, not counted.
    if (series.isEmpty()) {
        // The sequence column is set to the number actually used plus one, not simply incremented,
        // so any numbers skipped in the loop are skipped for good.
        db.exec(QStringLiteral("UPDATE businesses SET %1 = ?, %2 = %2 + 1 WHERE id = ?").arg(n.sequenceColumn, n.countColumn),
                {sequence + 1, businessId});
    } else {
        db.exec(QStringLiteral("UPDATE businesses SET %1 = %1 + 1 WHERE id = ?").arg(n.countColumn), {businessId});
        // The counter row is updated if it was read above and inserted otherwise; both statements
        // bind in the same order.
        db.exec(counter ? QStringLiteral("UPDATE document_counters SET next_seq = ? WHERE business_id = ? AND kind = ? AND series = ?")
                        : QStringLiteral("INSERT INTO document_counters (next_seq, business_id, kind, series) VALUES (?, ?, ?, ?)"),
                {sequence + 1, businessId, n.label, series});
    }
    return number;
}

namespace {

// The GST columns of a document row: all null for an unregistered business.
QVariantList gstValues(const std::optional<DocumentGst> &gst)
{
    if (!gst)
        return {QVariant(), QVariant(), QVariant(), 0};
    return {gst::registrationKey(gst->registration), gst->placeOfSupply, gst::supplyTypeKey(gst->supplyType),
            gst->reverseCharge ? 1 : 0};
}

} // namespace

QString DocumentStore::create(const QString &businessId, const DocumentInput &input,
                              const QString &quotationId) const
{
    Database &db = m_context.db;
    const QDate today = m_context.today();
    // The issue date is always today. The number's financial-year series follows today as well,
    // not the optional date in the request.
    const QString number = nextNumber(businessId, today, input.gst.has_value());
    const QString id = newId();
    const QString stamp = m_context.timestamp();
    const DocumentTotals totals = computeTotals(input.items);
    // The request's optional date, valid until or due, or null.
    const QVariant date = input.date ? QVariant(apiDate(*input.date)) : QVariant();
    const QVariantList gst = gstValues(input.gst);
    if (m_kind == DocumentKind::Quotation) {
        db.exec(QStringLiteral("INSERT INTO quotations (id, business_id, client_id, number, status, quote_date, "
                               "valid_until, notes, subtotal, tax_amount, total, created_at, updated_at, "
                               "gst_registration, place_of_supply, supply_type, reverse_charge) "
                               "VALUES (?, ?, ?, ?, 'draft', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{id, businessId, input.clientId, number, apiDate(today), date,
                             textOrNull(input.notes), totals.subtotal, totals.tax, totals.total, stamp, stamp}
                    + gst);
    } else {
        // quotation_id is set only when the invoice comes from a quotation, and is null otherwise.
        db.exec(QStringLiteral("INSERT INTO invoices (id, business_id, client_id, quotation_id, number, status, "
                               "invoice_date, due_date, notes, subtotal, tax_amount, total, created_at, updated_at, "
                               "gst_registration, place_of_supply, supply_type, reverse_charge) "
                               "VALUES (?, ?, ?, ?, ?, 'draft', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList{id, businessId, input.clientId, textOrNull(quotationId), number, apiDate(today),
                             date, textOrNull(input.notes), totals.subtotal, totals.tax, totals.total, stamp, stamp}
                    + gst);
    }
    // Lines are written after the header and share its id as their parent key.
    insertLines(id, input.items, totals);
    return id;
}

// row() throws not found for an id outside the business, so only that business's drafts can
// change. The number and issue date are kept. The lines are deleted and inserted again, so every
// line gets a new id.
void DocumentStore::replace(const QString &businessId, const QString &id, const DocumentInput &input) const
{
    const Names &n = names();
    const SqlRow current = row(businessId, id);
    if (current.text(QStringLiteral("status")) != QLatin1String("draft"))
        throw ApiError::conflict(QStringLiteral("INVALID_STATUS"),
                                 QStringLiteral("Only a draft %1 can be edited.").arg(n.label));
    const DocumentTotals totals = computeTotals(input.items);
    m_context.db.exec(
        QStringLiteral("UPDATE %1 SET client_id = ?, %2 = ?, notes = ?, subtotal = ?, tax_amount = ?, "
                       "total = ?, updated_at = ?, gst_registration = ?, place_of_supply = ?, supply_type = ?, "
                       "reverse_charge = ? WHERE id = ? AND business_id = ?").arg(n.table, n.optionalDate),
        QVariantList{input.clientId, input.date ? QVariant(apiDate(*input.date)) : QVariant(), textOrNull(input.notes),
                     totals.subtotal, totals.tax, totals.total, m_context.timestamp()}
            + gstValues(input.gst) + QVariantList{id, businessId});
    m_context.db.exec(QStringLiteral("DELETE FROM line_items WHERE %1 = ?").arg(n.lineKey), {id});
    insertLines(id, input.items, totals);
}

void DocumentStore::issueInvoice(const QString &businessId, const QString &id, const QVariant &sentAt) const
{
    const SqlRow current = row(businessId, id);
    // A total at or below zero after roundToCents leaves nothing to collect, so the invoice is
    // paid on issue, with today as paid_at; otherwise it becomes unpaid.
    const bool nothingDue = roundToCents(current.real(QStringLiteral("total"))) <= 0;
    m_context.db.exec(QStringLiteral("UPDATE invoices SET status = ?, paid_at = ?, sent_at = ?, updated_at = ? "
                                     "WHERE id = ? AND business_id = ?"),
                      {nothingDue ? QStringLiteral("paid") : QStringLiteral("unpaid"),
                       nothingDue ? QVariant(apiDate(m_context.today())) : QVariant(), sentAt, m_context.timestamp(),
                       id, businessId});
}

void DocumentStore::insertLines(const QString &documentId, const QList<LineInput> &items,
                                const DocumentTotals &totals) const
{
    const Names &n = names();
    // position records the request's order, and storedLines reads lines back by it.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LineInput &line = items.at(i);
        m_context.db.exec(
            QStringLiteral("INSERT INTO line_items (id, %1, position, service_id, description, unit, quantity, "
                           "unit_price, tax_rate, tax_components, line_total, tax_amount, hsn_sac) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(n.lineKey),
            {newId(), documentId, int(i), textOrNull(line.serviceId), line.description, textOrNull(line.unit),
             line.quantity.toVariant(), line.unitPrice.toVariant(), line.taxRate.toVariant(),
             jsonArrayText(line.taxComponents), totals.lines.at(i).lineTotal, totals.lines.at(i).tax,
             textOrNull(line.hsnSac)});
    }
}

// Lines as LineInput, in position order. Unit and HSN/SAC come back as empty text when null.
QList<LineInput> DocumentStore::storedLines(const QString &id) const
{
    QList<LineInput> lines;
    const SqlRows rows = m_context.db.select(
        QStringLiteral("SELECT %1 FROM line_items WHERE %2 = ? ORDER BY position").arg(LineColumns, names().lineKey),
        {id});
    for (const SqlRow &row : rows) {
        LineInput line;
        line.serviceId = row.text(QStringLiteral("service_id"));
        line.description = row.text(QStringLiteral("description"));
        line.unit = row.text(QStringLiteral("unit"));
        line.quantity = Number::fromVariant(row.value(QStringLiteral("quantity")));
        line.unitPrice = Number::fromVariant(row.value(QStringLiteral("unit_price")));
        line.taxRate = Number::fromVariant(row.value(QStringLiteral("tax_rate")));
        line.taxComponents = storedJsonArray(row.value(QStringLiteral("tax_components")));
        line.hsnSac = row.text(QStringLiteral("hsn_sac"));
        lines.append(line);
    }
    return lines;
}

// A missing or unknown registration, or None, means the document carries no GST. An unknown supply
// type reads as Intra.
std::optional<DocumentGst> DocumentStore::storedGst(const SqlRow &row)
{
    const auto registration = gst::registrationFromKey(row.text(QStringLiteral("gst_registration")));
    if (!registration || *registration == gst::Registration::None)
        return std::nullopt;
    DocumentGst gst;
    gst.registration = *registration;
    gst.placeOfSupply = row.text(QStringLiteral("place_of_supply"));
    gst.supplyType = gst::supplyTypeFromKey(row.text(QStringLiteral("supply_type"))).value_or(gst::SupplyType::Intra);
    gst.reverseCharge = row.integer(QStringLiteral("reverse_charge")) != 0;
    return gst;
}

SqlRow DocumentStore::row(const QString &businessId, const QString &id) const
{
    const Names &n = names();
    // An inner join with clients, so the client_ columns of clientColumns come with the header.
    const auto found = m_context.db.selectOne(
        QStringLiteral("SELECT %1, %2 FROM %3 d JOIN clients c ON c.id = d.client_id "
                       "WHERE d.id = ? AND d.business_id = ?")
            .arg(n.headerColumns, clientColumns(QStringLiteral("c"), QStringLiteral("client_")), n.table),
        {id, businessId});
    if (!found)
        throw ApiError::notFound(QStringLiteral("This %1 does not exist.").arg(n.label));
    return *found;
}

// Only quotations derive a status; an invoice shows its stored status.
QString DocumentStore::effectiveStatus(const SqlRow &row) const
{
    const QString status = row.text(QStringLiteral("status"));
    return m_kind == DocumentKind::Quotation ? effectiveStatus(status, row.value(QStringLiteral("valid_until")),
                                                               apiDate(m_context.today()))
                                             : status;
}

QString DocumentStore::effectiveStatus(const QString &status, const QVariant &validUntil, const QString &today) const
{
    // A sent quotation whose valid_until is before today reads as expired. valid_until and today
    // are both apiDate texts, compared as text. A quotation without valid_until, or in any status
    // other than sent, never expires here.
    if (m_kind == DocumentKind::Quotation && status == QLatin1String("sent") && !validUntil.isNull()
        && validUntil.toString() < today)
        return QStringLiteral("expired");
    return status;
}

QJsonObject DocumentStore::documentJson(const SqlRow &row, const QJsonArray &items,
                                        const QJsonArray &payments) const
{
    QJsonObject json{
        {QStringLiteral("id"), row.text(QStringLiteral("id"))},
        {QStringLiteral("number"), row.text(QStringLiteral("number"))},
        {QStringLiteral("status"), effectiveStatus(row)},
        {QStringLiteral("client_id"), row.text(QStringLiteral("client_id"))},
        {QStringLiteral("client"), clientJson(row, QStringLiteral("client_"))},
        {QStringLiteral("items"), items},
        {QStringLiteral("subtotal"), moneyJson(row.value(QStringLiteral("subtotal")))},
        {QStringLiteral("tax_amount"), moneyJson(row.value(QStringLiteral("tax_amount")))},
        {QStringLiteral("total"), moneyJson(row.value(QStringLiteral("total")))},
        {QStringLiteral("notes"), textOrNullJson(row.value(QStringLiteral("notes")))},
        {QStringLiteral("sent_at"), textOrNullJson(row.value(QStringLiteral("sent_at")))},
        {QStringLiteral("created_at"), row.text(QStringLiteral("created_at"))},
        {QStringLiteral("updated_at"), row.text(QStringLiteral("updated_at"))},
    };
    if (m_kind == DocumentKind::Quotation) {
        json.insert(QStringLiteral("quote_date"), textOrNullJson(row.value(QStringLiteral("quote_date"))));
        json.insert(QStringLiteral("valid_until"), textOrNullJson(row.value(QStringLiteral("valid_until"))));
        json.insert(QStringLiteral("converted_to"), textOrNullJson(row.value(QStringLiteral("converted_to"))));
    } else {
        json.insert(QStringLiteral("quotation_id"), textOrNullJson(row.value(QStringLiteral("quotation_id"))));
        json.insert(QStringLiteral("invoice_date"), textOrNullJson(row.value(QStringLiteral("invoice_date"))));
        json.insert(QStringLiteral("due_date"), textOrNullJson(row.value(QStringLiteral("due_date"))));
        json.insert(QStringLiteral("amount_paid"), moneyJson(row.value(QStringLiteral("amount_paid"))));
        json.insert(QStringLiteral("paid_at"), textOrNullJson(row.value(QStringLiteral("paid_at"))));
        json.insert(QStringLiteral("payments"), payments);
    }
    // Only a registered business's documents carry GST; the others read as they always did.
    if (const auto gst = storedGst(row)) {
        QJsonObject place;
        place.insert(QStringLiteral("code"), gst->placeOfSupply);
        const auto state = gst::stateByCode(gst->placeOfSupply);
        place.insert(QStringLiteral("name"), state ? state->name : gst->placeOfSupply);
        json.insert(QStringLiteral("place_of_supply"), place);
        json.insert(QStringLiteral("supply_type"), gst::supplyTypeKey(gst->supplyType));
        json.insert(QStringLiteral("reverse_charge"), gst->reverseCharge);
        json.insert(QStringLiteral("gst_registration"), gst::registrationKey(gst->registration));
    }
    return json;
}

// Two statements cover every row: one reads all their lines and one reads all their payments,
// grouped by document id. A document with no lines or payments gets an empty array from value().
QJsonArray DocumentStore::documentsJson(const QList<SqlRow> &rows) const
{
    const Names &n = names();
    QJsonArray out;
    if (rows.isEmpty())
        return out;
    const QString ids = idArray(rows);
    QHash<QString, QJsonArray> items;
    const SqlRows lines = m_context.db.select(
        QStringLiteral("SELECT %1 FROM line_items WHERE %2 ORDER BY %3, position")
            .arg(LineColumns, m_context.db.dialect().inJsonTextList(n.lineKey), n.lineKey),
        {ids});
    for (const SqlRow &line : lines)
        items[line.text(n.lineKey)].append(lineJson(line));
    QHash<QString, QJsonArray> payments;
    if (m_kind == DocumentKind::Invoice) {
        // Payments are listed oldest first; rowid breaks ties between payments with the same date
        // and creation time.
        const SqlRows rowsOfPayments = m_context.db.select(
            QStringLiteral("SELECT id, invoice_id, amount, paid_at, note, created_at FROM payments "
                           "WHERE %1 ORDER BY paid_at, created_at, rowid")
                .arg(m_context.db.dialect().inJsonTextList(QStringLiteral("invoice_id"))),
            {ids});
        for (const SqlRow &payment : rowsOfPayments)
            payments[payment.text(QStringLiteral("invoice_id"))].append(paymentJson(payment));
    }
    for (const SqlRow &row : rows) {
        const QString id = row.text(QStringLiteral("id"));
        out.append(documentJson(row, items.value(id), payments.value(id)));
    }
    return out;
}

QJsonObject DocumentStore::json(const QString &businessId, const QString &id) const
{
    // row() throws not found first, so first() always has one element.
    return documentsJson({row(businessId, id)}).first().toObject();
}

// The stored form leaves out status, because a quotation's status depends on the day it is read.
// The returned document keeps it.
QJsonObject DocumentStore::written(const QString &businessId, const QString &id, bool onlyIfMissing) const
{
    QJsonObject document = json(businessId, id);
    QJsonObject stored = document;
    stored.remove(QStringLiteral("status"));
    // A reader filling a missing form never overwrites one another process wrote meanwhile.
    m_context.db.exec(QStringLiteral("UPDATE %1 SET list_json = ? WHERE id = ?%2")
                          .arg(names().table, onlyIfMissing ? QStringLiteral(" AND list_json IS NULL") : QString()),
                      {QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)), id});
    return document;
}

QByteArray DocumentStore::list(const QString &businessId, const QString &clientId, int limit, int offset,
                               bool recentFirst) const
{
    const Names &n = names();
    // rowid follows the chosen timestamp in the order, so rows with equal timestamps still keep
    // one fixed order across pages.
    const QString order = recentFirst ? QStringLiteral("d.updated_at DESC, d.rowid DESC")
                                      : QStringLiteral("d.created_at DESC, d.rowid DESC");
    // Two statements rather than one with an optional filter, so that each reads its page
    // straight off the index in its order instead of sorting the business.
    const QString filter = clientId.isEmpty() ? QString() : QStringLiteral(" AND d.client_id = ?");
    QVariantList binds{businessId};
    if (!clientId.isEmpty())
        binds.append(clientId);
    // The placeholders are filled in order: business, then the client if given, then limit and
    // offset.
    binds << limit << offset;
    const SqlRows rows = m_context.db.select(
        QStringLiteral("SELECT d.id, d.status, d.%1, %5 FROM %2 d "
                       "WHERE d.business_id = ?%3 ORDER BY %4 LIMIT ? OFFSET ?")
            .arg(n.optionalDate, n.table, filter, order, m_context.db.dialect().utf8Bytes(QStringLiteral("d.list_json"))),
        binds);
    return listRowsJson(businessId, rows);
}

// Each row must have its columns in this order: id, status, optional date and list_json as bytes.
// Every stored form is a JSON object. The output writes {"status":"draft", and then the stored
// form without its opening brace. For example {"id":"a",...} becomes
// {"status":"draft","id":"a",...}. The comma is valid because a stored form always holds at least
// an id.
QByteArray DocumentStore::listRowsJson(const QString &businessId, const QList<SqlRow> &rows) const
{
    // Read by place, and the stored forms as bytes: at a hundred rows a page, looking columns
    // up by name and converting the text twice cost as much as reading the rows.
    enum Column { Id, Status, OptionalDate, ListJson };
    QList<QByteArray> stored;
    stored.reserve(rows.size());
    qsizetype size = 2;
    for (const SqlRow &row : rows) {
        stored.append(row.utf8At(ListJson));
        // About 32 extra bytes per row are reserved for the status prefix, and two for the
        // brackets.
        size += stored.last().size() + 32;
    }
    QByteArray out = "[";
    out.reserve(size);
    const QString today = apiDate(m_context.today());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const SqlRow &row = rows.at(i);
        QByteArray &json = stored[i];
        if (json.isEmpty()) {
            // Written before stored forms existed, or by a bulk import: made once, here.
            QJsonObject document = written(businessId, row.at(Id).toString(), true);
            document.remove(QStringLiteral("status"));
            json = QJsonDocument(document).toJson(QJsonDocument::Compact);
        }
        if (out.size() > 1)
            out += ',';
        // Status values are plain words of ours; nothing in them needs escaping.
        out += R"({"status":")" + effectiveStatus(row.at(Status).toString(), row.at(OptionalDate), today).toUtf8() + "\",";
        out.append(json.constData() + 1, json.size() - 1);
    }
    out += ']';
    return out;
}

// The business-wide total comes from the count column that nextNumber increments; a count for one
// client is taken with COUNT(*).
qint64 DocumentStore::count(const QString &businessId, const QString &clientId) const
{
    if (clientId.isEmpty()) {
        const auto row = m_context.db.selectOne(
            QStringLiteral("SELECT %1 AS n FROM businesses WHERE id = ?").arg(names().countColumn), {businessId});
        return row ? row->integer(QStringLiteral("n")) : 0;
    }
    return m_context.db
        .selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE business_id = ? AND client_id = ?").arg(names().table),
                   {businessId, clientId})
        ->integer(QStringLiteral("n"));
}

// The WHERE clause of a query's filters over the documents `d`, with its values.
struct DocumentStore::Filter {
    QString sql;
    QVariantList binds;
};

// Placeholders and binds are appended in step. The business id always comes first, so another
// business's documents are never matched.
DocumentStore::Filter DocumentStore::filterOf(const QString &businessId, const DocumentQuery &query) const
{
    const Names &n = names();
    const SqlDialect &dialect = m_context.db.dialect();
    Filter filter{QStringLiteral("d.business_id = ?"), {businessId}};
    if (!query.clientId.isEmpty()) {
        filter.sql += QStringLiteral(" AND d.client_id = ?");
        filter.binds.append(query.clientId);
    }
    // Both ends are inclusive and compare the kind's issue date.
    if (query.from) {
        filter.sql += QStringLiteral(" AND d.%1 >= ?").arg(n.issueDate);
        filter.binds.append(apiDate(*query.from));
    }
    if (query.to) {
        filter.sql += QStringLiteral(" AND d.%1 <= ?").arg(n.issueDate);
        filter.binds.append(apiDate(*query.to));
    }
    if (!query.statuses.isEmpty()) {
        // Overdue and expired follow from today, as the rows show them.
        const QString today = apiDate(m_context.today());
        // The chosen statuses are joined with OR. For example, draft and overdue become "(d.status
        // = ? OR (d.status IN ('unpaid', 'partial') AND d.due_date < ?))".
        QStringList any;
        for (const QString &status : query.statuses) {
            if (status == QLatin1String("overdue")) {
                any.append(QStringLiteral("(d.status IN ('unpaid', 'partial') AND d.due_date < ?)"));
                filter.binds.append(today);
            } else if (status == QLatin1String("expired")) {
                any.append(QStringLiteral("(d.status = 'sent' AND d.valid_until < ?)"));
                filter.binds.append(today);
            } else if (m_kind == DocumentKind::Quotation && status == QLatin1String("sent")) {
                // A quotation filtered as sent leaves out those past valid_until, which
                // effectiveStatus shows as expired, so no row matches both filters.
                any.append(QStringLiteral("(d.status = 'sent' AND (d.valid_until IS NULL OR d.valid_until >= ?))"));
                filter.binds.append(today);
            } else {
                any.append(QStringLiteral("d.status = ?"));
                filter.binds.append(status);
            }
        }
        filter.sql += QStringLiteral(" AND (%1)").arg(any.join(QStringLiteral(" OR ")));
    }
    if (!query.search.isEmpty()) {
        // The number, the client's name (its sort key is the name lower-cased), or the amount.
        // The matching clients are one small read of the business's clients, made once.
        filter.sql += QStringLiteral(" AND (%1 OR d.client_id IN (SELECT id FROM clients WHERE business_id = ? AND %2)")
                          .arg(dialect.holds(QStringLiteral("lower(d.number)")), dialect.holds(QStringLiteral("sort_key")));
        filter.binds << query.search << businessId << query.search;
        if (query.searchPaise) {
            // The total is rounded to whole paise before comparing, so searching "48,200.50"
            // matches a total of 48200.5.
            filter.sql += QStringLiteral(" OR CAST(ROUND(d.total * 100) AS BIGINT) = ?");
            filter.binds.append(*query.searchPaise);
        }
        filter.sql += u')';
    }
    return filter;
}

QString DocumentStore::sortColumn(DocumentQuery::Sort sort) const
{
    const Names &n = names();
    // Client reads c.sort_key, so any query sorted by it must join clients as c. Balance reads
    // amount_paid, which read() allows only for invoices.
    switch (sort) {
    case DocumentQuery::Sort::Created: return QStringLiteral("d.created_at");
    case DocumentQuery::Sort::Number: return QStringLiteral("d.number");
    case DocumentQuery::Sort::Client: return QStringLiteral("c.sort_key");
    case DocumentQuery::Sort::Date: return QStringLiteral("d.") + n.issueDate;
    case DocumentQuery::Sort::Due: return QStringLiteral("d.") + n.optionalDate;
    case DocumentQuery::Sort::Amount: return QStringLiteral("d.total");
    case DocumentQuery::Sort::Balance: return QStringLiteral("(d.total - d.amount_paid)");
    case DocumentQuery::Sort::Status: return QStringLiteral("d.status");
    }
    return QStringLiteral("d.created_at");
}

DocumentStore::Page DocumentStore::page(const QString &businessId, const DocumentQuery &query) const
{
    const Names &n = names();
    const SqlDialect &dialect = m_context.db.dialect();
    const Filter filter = filterOf(businessId, query);
    const QString column = sortColumn(query.sort);
    const QString direction = query.descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    const QString join = query.sort == DocumentQuery::Sort::Client ? QStringLiteral(" JOIN clients c ON c.id = d.client_id")
                                                                   : QString();
    // Columns 0 to 3 match what listRowsJson reads by position; 4 and 5 hold the sort value and
    // rowid, used to make the next cursor.
    const QString select = QStringLiteral("SELECT d.id, d.status, d.%1, %2, %3 AS sort_value, d.rowid AS row_key FROM %4 d%5 WHERE ")
                               .arg(n.optionalDate, dialect.utf8Bytes(QStringLiteral("d.list_json")), column, n.table, join);
    enum Column { SortValue = 4, RowKey = 5 };
    if (query.filtered())
        return filteredPage(businessId, query, filter, select);
    // rowid runs in the same direction as the sort, so each row has one place in the order and a
    // cursor's comparison is exact.
    const QString order = QStringLiteral(" ORDER BY %1 %2, d.rowid %2 LIMIT ? OFFSET ?").arg(column, direction);
    const QString beyond = query.descending ? QStringLiteral("<") : QStringLiteral(">");
    const qsizetype wanted = query.limit + 1; // one more tells whether a next page exists

    // Only a due date can be missing; those documents come last either way, so such a list
    // is read as the documents with one, then those without, each straight off an index.
    const bool nullable = query.sort == DocumentQuery::Sort::Due;
    SqlRows rows;
    if (nullable && !query.after && query.offset > 0) {
        // Offset pages of this order are read in one statement (sorted rather than walked).
        rows = m_context.db.select(
            select + filter.sql
                + QStringLiteral(" ORDER BY CASE WHEN %1 IS NULL THEN 1 ELSE 0 END, %1 %2, d.rowid %2 LIMIT ? OFFSET ?")
                      .arg(column, direction),
            filter.binds + QVariantList{wanted, query.offset});
    } else {
        // A cursor whose value is null already lies among the undated documents, so the dated part
        // is skipped.
        const bool inNulls = nullable && query.after && query.after->value.isNull();
        if (!inNulls) {
            QString where = filter.sql;
            QVariantList binds = filter.binds;
            if (nullable)
                where += QStringLiteral(" AND %1 IS NOT NULL").arg(column);
            if (query.after) {
                where += QStringLiteral(" AND (%1, d.rowid) %2 (?, ?)").arg(column, beyond);
                binds << query.after->value << query.after->rowid;
            }
            rows = m_context.db.select(select + where + order, binds + QVariantList{wanted, query.offset});
        }
        // The undated documents fill whatever the dated ones left short of a page plus one, in
        // rowid order, starting after the cursor's rowid when the cursor is among them.
        if (nullable && rows.size() < wanted) {
            QString where = filter.sql + QStringLiteral(" AND %1 IS NULL").arg(column);
            QVariantList binds = filter.binds;
            if (inNulls) {
                where += QStringLiteral(" AND d.rowid %1 ?").arg(beyond);
                binds.append(query.after->rowid);
            }
            rows += m_context.db.select(select + where + QStringLiteral(" ORDER BY d.rowid %1 LIMIT ? OFFSET 0").arg(direction),
                                        binds + QVariantList{wanted - rows.size()});
        }
    }

    Page out;
    // The extra row shows that a next page exists; it is dropped, and the cursor is taken from the
    // last row that is kept.
    if (rows.size() > query.limit) {
        rows.remove(query.limit, rows.size() - query.limit);
        const SqlRow &last = rows.last();
        out.next = ListCursor{query.sortName, last.at(SortValue), last.at(RowKey).toLongLong()};
    }
    out.rows = listRowsJson(businessId, rows);

    // Totals are rounded to paise row by row and then summed, so sums of paise are exact integers.
    // A quotation's balance is the constant 0.
    const QString paise = QStringLiteral("CAST(ROUND(d.total * 100) AS BIGINT)");
    const QString balance = m_kind == DocumentKind::Invoice
                                ? QStringLiteral("SUM(%1 - CAST(ROUND(d.amount_paid * 100) AS BIGINT))").arg(paise)
                                : QStringLiteral("0");
    const auto sums = m_context.db.selectOne(
        QStringLiteral("SELECT COUNT(*) AS n, SUM(%1) AS total_paise, %2 AS balance_paise FROM %3 d WHERE %4")
            .arg(paise, balance, n.table, filter.sql),
        filter.binds);
    out.total = sums->integer(QStringLiteral("n"));
    out.totalPaise = sums->integer(QStringLiteral("total_paise"));
    out.balancePaise = sums->integer(QStringLiteral("balance_paise"));
    return out;
}

namespace {

// A sort value as the database orders it: a missing one after every other in both
// directions, texts by their UTF-8 bytes, numbers by value.
struct ListKey {
    QVariant value;
    QByteArray text;
    double number = 0;
    qint64 rowid = 0;
};

int compareKeys(const ListKey &a, const ListKey &b)
{
    // compareKeys relies on this early return only being reached when the caller has not already
    // ordered the null against the value.
    if (a.value.isNull() != b.value.isNull())
        return 0; // decided by the caller: a missing value is last either way
    if (!a.value.isNull()) {
        // Only one of text and number is filled, depending on the sort, and the other holds equal
        // defaults, so one comparison decides.
        if (a.text != b.text)
            return a.text < b.text ? -1 : 1;
        if (a.number != b.number)
            return a.number < b.number ? -1 : 1;
    }
    return a.rowid == b.rowid ? 0 : a.rowid < b.rowid ? -1 : 1;
}

ListKey listKey(const QVariant &value, qint64 rowid, bool numeric)
{
    // value is kept so null can be told apart from empty text or 0.
    ListKey key{value, {}, 0, rowid};
    if (value.isNull())
        return key;
    if (numeric)
        key.number = value.toDouble();
    else
        key.text = value.toString().toUtf8();
    return key;
}

} // namespace

// A filtered list reads the keys of every matching document once, from an index that holds
// every column a filter, a sort or a sum reads (a search cannot use an index to narrow the
// rows, and the rows themselves, with their stored forms, are many times larger): it is
// counted, summed and ordered here, and only the page's rows are read whole.
DocumentStore::Page DocumentStore::filteredPage(const QString &businessId, const DocumentQuery &query, const Filter &filter,
                                                const QString &select) const
{
    const Names &n = names();
    const QString column = sortColumn(query.sort);
    const QString join = query.sort == DocumentQuery::Sort::Client ? QStringLiteral(" JOIN clients c ON c.id = d.client_id")
                                                                   : QString();
    const QString paid = m_kind == DocumentKind::Invoice ? QStringLiteral("CAST(ROUND(d.amount_paid * 100) AS BIGINT)")
                                                         : QStringLiteral("0");
    enum { Value, RowKey, Total, Paid };
    // One narrow read of every matching document: its sort value, rowid, total in paise and paid
    // amount in paise (0 for quotations).
    const SqlRows keys = m_context.db.select(
        QStringLiteral("SELECT %1 AS sort_value, d.rowid AS row_key, CAST(ROUND(d.total * 100) AS BIGINT) AS t, %2 AS p "
                       "FROM %3 d%4 WHERE %5").arg(column, paid, n.table, join, filter.sql),
        filter.binds);
    const bool numeric = query.sort == DocumentQuery::Sort::Amount || query.sort == DocumentQuery::Sort::Balance;
    Page out;
    out.total = keys.size();
    std::optional<ListKey> after;
    if (query.after)
        after = listKey(query.after->value, query.after->rowid, numeric);
    // Whether `a` comes before `b` in the list's order.
    const auto before = [&query](const ListKey &a, const ListKey &b) {
        // A null comes after every value in either direction; between two values, or between two
        // nulls, the comparison and then the rowid decide. For example, descending: (500, 7),
        // (500, 3), (200, 9), then the nulls.
        if (a.value.isNull() != b.value.isNull())
            return b.value.isNull();
        const int order = compareKeys(a, b);
        return query.descending ? order > 0 : order < 0;
    };
    std::vector<ListKey> candidates;
    candidates.reserve(size_t(keys.size()));
    // The count and sums cover every match, not just the rows after the cursor, so they describe
    // the whole filtered list.
    for (const SqlRow &row : keys) {
        const qint64 total = row.at(Total).toLongLong();
        out.totalPaise += total;
        out.balancePaise += total - row.at(Paid).toLongLong();
        ListKey key = listKey(row.at(Value), row.at(RowKey).toLongLong(), numeric);
        // Only keys strictly after the cursor stay; with a null cursor this drops every dated key.
        if (!after || before(*after, key))
            candidates.push_back(std::move(key));
    }
    // For quotations p is 0, so the sum would equal the total; the balance is reported as zero
    // instead.
    if (m_kind == DocumentKind::Quotation)
        out.balancePaise = 0;
    // Only the first offset + limit + 1 keys are ordered. For example, with offset 20, limit 10
    // and 500 matches, 31 are sorted, 20 are dropped, and 11 are left, so the page keeps 10 and
    // gets a cursor.
    const size_t wanted = std::min(candidates.size(), size_t(query.offset) + size_t(query.limit) + 1);
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(wanted), candidates.end(), before);
    candidates.resize(wanted);
    candidates.erase(candidates.begin(), candidates.begin() + std::min(candidates.size(), size_t(query.offset)));
    if (candidates.size() > size_t(query.limit)) {
        candidates.resize(size_t(query.limit));
        out.next = ListCursor{query.sortName, candidates.back().value, candidates.back().rowid};
    }
    if (candidates.empty()) {
        out.rows = "[]";
        return out;
    }
    // The rowids are numbers the database just gave, never request text.
    QStringList rowids;
    for (const ListKey &key : candidates)
        rowids.append(QString::number(key.rowid));
    // The database returns these rows in no set order, so the map from row_key (column 5) back to
    // each row's index restores the candidates' order. A document deleted between the two reads is
    // skipped.
    const SqlRows found = m_context.db.select(select + QStringLiteral("d.rowid IN (%1)").arg(rowids.join(u',')));
    QHash<qint64, qsizetype> place;
    for (qsizetype i = 0; i < found.size(); ++i)
        place.insert(found.at(i).at(5).toLongLong(), i);
    SqlRows rows;
    rows.reserve(qsizetype(candidates.size()));
    for (const ListKey &key : candidates) {
        if (const auto at = place.constFind(key.rowid); at != place.cend())
            rows.append(found.at(*at));
    }
    out.rows = listRowsJson(businessId, rows);
    return out;
}

} // namespace dorvelta::server

#pragma once

#include "domain/document_query.h"
#include "domain/money.h"
#include "gst/gst_supply.h"
#include "service/server_context.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace dorvelta::server {

class SqlRow;

enum class DocumentKind { Quotation, Invoice };

struct LineInput {
    QString serviceId;
    QString description;
    QString unit; // taken from the service; the app never sends it
    Number quantity;
    Number unitPrice;
    Number taxRate;
    QJsonArray taxComponents;
    QString hsnSac; // empty when none
};

// What a registered business's document is made under, kept with it as saved.
struct DocumentGst {
    gst::Registration registration = gst::Registration::Regular;
    QString placeOfSupply; // a state code
    gst::SupplyType supplyType = gst::SupplyType::Intra;
    bool reverseCharge = false;
};

struct DocumentInput {
    QString clientId;
    std::optional<QDate> date; // a quotation's "valid_until", an invoice's "due_date"
    QString notes;             // as typed; empty means none
    QList<LineInput> items;
    std::optional<DocumentGst> gst; // none for an unregistered business
};

struct DocumentTotals {
    QList<LineAmounts> lines;
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};

// Each line's pre-tax amount and tax rounded to cents; the sums are not rounded again.
DocumentTotals computeTotals(const QList<LineInput> &items);

// Storage and JSON of quotations and invoices, which share lines, totals and numbering.
// Every lookup is scoped to one business: another business's id is simply not found.
// create() and replace() expect the caller to hold a Transaction.
class DocumentStore
{
public:
    DocumentStore(const ServerContext &context, DocumentKind kind);

    // Validates a create or update body (shape first, then that the client and services
    // belong to the business). `currentClientId` is the client of the document being
    // edited: it stays acceptable after the client was removed.
    DocumentInput readInput(const QJsonObject &body, const QString &businessId,
                            const QString &currentClientId = {}) const;

    QString create(const QString &businessId, const DocumentInput &input,
                   const QString &quotationId = {}) const;
    void replace(const QString &businessId, const QString &id, const DocumentInput &input) const;

    // Moves an invoice from draft to issued: "unpaid", or "paid" at once when it totals 0
    // (nothing is owed and no payment could ever settle it). `sentAt` is null when the
    // invoice was issued without being sent, as a converted quotation is.
    void issueInvoice(const QString &businessId, const QString &id, const QVariant &sentAt) const;

    SqlRow row(const QString &businessId, const QString &id) const; // 404 when not ours
    QJsonObject json(const QString &businessId, const QString &id) const;
    // To be called, inside the write's transaction, after every change of a document: keeps
    // the form lists answer from (the document without its status, which depends on the
    // day) and returns the document as it now stands.
    QJsonObject written(const QString &businessId, const QString &id, bool onlyIfMissing = false) const;
    // A JSON array of documents, newest first, built from their stored forms.
    QByteArray list(const QString &businessId, const QString &clientId, int limit, int offset,
                    bool recentFirst = false) const;
    qint64 count(const QString &businessId, const QString &clientId = {}) const;

    // One page of the list as the query asks for it, and the count and sums of every document
    // the query's filters match. Sort and filters are read from fixed columns; what the request
    // carries only ever reaches the database as bound values.
    struct Page {
        QByteArray rows; // a JSON array, rows as list() makes them
        std::optional<ListCursor> next;
        qint64 total = 0;
        qint64 totalPaise = 0;
        qint64 balancePaise = 0; // invoices: total less what was paid
    };
    Page page(const QString &businessId, const DocumentQuery &query) const;
    QList<LineInput> storedLines(const QString &id) const;
    // What a stored document was made under, read from its row (see row()).
    static std::optional<DocumentGst> storedGst(const SqlRow &row);

    // A sent quotation whose validity date has passed reads as "expired".
    QString effectiveStatus(const SqlRow &row) const;
    QString effectiveStatus(const QString &status, const QVariant &validUntil, const QString &today) const;
    QString label() const;

private:
    struct Names;
    const Names &names() const;
    QJsonObject documentJson(const SqlRow &row, const QJsonArray &items, const QJsonArray &payments) const;
    QJsonArray documentsJson(const QList<SqlRow> &rows) const;
    // Rows read as id, status, the optional date, then the stored list form as bytes.
    QByteArray listRowsJson(const QString &businessId, const QList<SqlRow> &rows) const;
    struct Filter;
    Filter filterOf(const QString &businessId, const DocumentQuery &query) const;
    Page filteredPage(const QString &businessId, const DocumentQuery &query, const Filter &filter,
                      const QString &select) const;
    QString sortColumn(DocumentQuery::Sort sort) const;
    QString nextNumber(const QString &businessId, const QDate &date, bool taxInvoice) const;
    void insertLines(const QString &documentId, const QList<LineInput> &items,
                     const DocumentTotals &totals) const;

    const ServerContext &m_context;
    DocumentKind m_kind;
};

} // namespace dorvelta::server

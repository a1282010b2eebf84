/*
 * Builds a CSV register of invoices or quotations. add parses raw JSON rows into fixed leading
 * cells, per-tax amounts and trailing totals, gathering tax names in the order they first appear.
 * columns and csv then lay out one cell per gathered tax name in every row. walkRegister pages
 * through the service 100 rows at a time into a shared register, reporting progress and checking
 * for cancellation before each page.
 */
#include "features/documents/data/documents_register.h"

#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/documents/domain/tax_arithmetic.h"
#include "features/settings/data/csv_table.h"

#include <cmath>

namespace {

// Rounds to cents and always shows two decimals: 3.14159 becomes 314.159, rounds to 314 and prints
// "3.14"; 2 prints "2.00".
QString amount(double value) { return QString::number(std::round(value * 100) / 100, 'f', 2); }

// Keeps the leading ten characters of the stored date text; a missing date gives an empty cell.
QString date(const std::optional<QString> &text) { return text.value_or(QString()).left(10); }

// Six cells, always in this order; without GST details the last four are empty, and reverse charge
// reads "yes" or "no".
QStringList gstColumns(const Client &client, const QString &supplierGstin, const std::optional<DocumentGst> &gst)
{
    return {client.gstin.value_or(QString()), supplierGstin,
            gst ? gst->placeOfSupplyCode : QString(), gst ? gst->placeOfSupplyName : QString(),
            gst ? gst->supplyType : QString(), gst ? (gst->reverseCharge ? QStringLiteral("yes") : QStringLiteral("no")) : QString()};
}

} // namespace

DocumentRegister::DocumentRegister(DocumentType kind, QString taxLabel, QString supplierGstin)
    : _kind(kind), _taxLabel(std::move(taxLabel)), _supplierGstin(std::move(supplierGstin))
{
}

void DocumentRegister::add(const QList<QJsonObject> &rows)
{
    for (const QJsonObject &json : rows) {
        Row row;
        QList<LineItem> items;
        if (_kind == DocumentType::invoice) {
            const Invoice d = Invoice::fromJson(json);
            row.head = QStringList{d.number, date(d.invoiceDate), date(d.dueDate), d.status, d.client.name}
                       + gstColumns(d.client, _supplierGstin, d.gst) + QStringList{amount(d.subtotal.toDouble())};
            row.tail = {amount(d.total.toDouble()), amount(d.amountPaid.toDouble()), amount(d.balanceDue())};
            items = d.items;
        } else {
            const Quotation d = Quotation::fromJson(json);
            row.head = QStringList{d.number, date(d.quoteDate), date(d.validUntil), d.status, d.client.name}
                       + gstColumns(d.client, _supplierGstin, d.gst) + QStringList{amount(d.subtotal.toDouble())};
            row.tail = {amount(d.total.toDouble())};
            items = d.items;
        }
        // Tax amounts are summed per name; a name not seen before in any row is appended to
        // _taxNames, so tax columns follow first appearance across everything added.
        for (const auto &[name, value] : aggregateTaxByName(items, _taxLabel)) {
            if (!_taxNames.contains(name))
                _taxNames.append(name);
            row.taxes[name] += value;
        }
        _rows.append(std::move(row));
    }
}

QStringList DocumentRegister::columns() const
{
    const bool invoice = _kind == DocumentType::invoice;
    // These twelve headings must match the cells built in add: five document cells, six from
    // gstColumns, then the taxable value.
    QStringList c{QStringLiteral("Number"), QStringLiteral("Date"), invoice ? QStringLiteral("Due date") : QStringLiteral("Valid until"),
                  QStringLiteral("Status"), QStringLiteral("Client"), QStringLiteral("Client GSTIN"), QStringLiteral("Our GSTIN"),
                  QStringLiteral("Place of supply code"), QStringLiteral("Place of supply"), QStringLiteral("Supply type"),
                  QStringLiteral("Reverse charge"), QStringLiteral("Taxable value")};
    c += _taxNames;
    c += QStringLiteral("Total");
    if (invoice)
        c += QStringList{QStringLiteral("Paid"), QStringLiteral("Balance")};
    return c;
}

QByteArray DocumentRegister::csv() const
{
    QByteArray out("\xEF\xBB\xBF");
    // Only a size estimate to cut down on reallocations; the output is not limited to it.
    out.reserve(64 + _rows.size() * 160);
    const auto line = [&out](const QStringList &cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            out += csv::field(cells.at(i));
        }
        // Each record, the header included, ends with a CR LF pair.
        out += "\r\n";
    };
    line(columns());
    for (const Row &row : _rows) {
        QStringList cells = row.head;
        for (const QString &name : _taxNames)
            cells += row.taxes.contains(name) ? amount(row.taxes.value(name)) : QString();
        cells += row.tail;
        line(cells);
    }
    return out;
}

QString DocumentRegister::suggestedFileName(DocumentType kind, const QDate &today)
{
    // The file name is the kind's prefix followed by today's date in ISO form and ".csv".
    return (kind == DocumentType::invoice ? QStringLiteral("invoices-") : QStringLiteral("quotations-"))
           + today.toString(Qt::ISODate) + QStringLiteral(".csv");
}

QCoro::Task<> walkRegister(PageFetch fetch, ListQuery query, std::shared_ptr<DocumentRegister> into,
                           std::function<void(qsizetype, std::optional<qint64>)> progress, std::function<bool()> cancelled)
{
    std::optional<QString> after;
    do {
        // Cancellation is checked only before asking for a page; a page already requested is still
        // added.
        if (cancelled && cancelled())
            co_return;
        auto request = fetch(query.toUrlQuery(after, 100));
        const Paginated<QJsonObject> page = co_await std::move(request);
        into->add(page.data);
        // The loop ends when the service returns no next cursor; progress reports rows gathered so
        // far and the total if the service gave one.
        after = page.next;
        if (progress)
            progress(into->size(), page.total);
    } while (after);
}

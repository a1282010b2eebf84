#pragma once

#include "core/network/list_query.h"
#include "core/network/paginated.h"
#include "features/documents/domain/document_status.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The register of documents as CSV: one row per document of a filter, every page of it, with the
// GSTINs, the place of supply and the tax split by component where the documents carry them, and
// amounts as plain numbers (two decimals, no currency sign, no grouping) for a spreadsheet.
class DocumentRegister {
public:
    // `taxLabel`: the name of the tax of a line without components. `supplierGstin`: the business's,
    // empty when it has none.
    DocumentRegister(DocumentType kind, QString taxLabel, QString supplierGstin);

    // Adds one page's documents. Fails with JsonTypeError on a row that is not a document.
    void add(const QList<QJsonObject> &rows);
    qsizetype size() const { return _rows.size(); }
    // The header row: the fixed columns, then one column per tax name in the order first met.
    QStringList columns() const;
    // The whole file: a byte order mark, the header and the rows, lines ending in CRLF.
    QByteArray csv() const;

    // "invoices-2025-04-01.csv".
    static QString suggestedFileName(DocumentType kind, const QDate &today);

private:
    struct Row {
        QStringList head;              // up to the taxable value
        QMap<QString, double> taxes;   // by component name
        QStringList tail;              // the total and what follows it
    };
    DocumentType _kind;
    QString _taxLabel;
    QString _supplierGstin;
    QStringList _taxNames;
    QList<Row> _rows;
};

// Walks every page of `query` (the service's cursor, 100 at a time) into a register, calling
// `progress(done, total)` after each page. `cancelled` is asked between pages.
using PageFetch = std::function<QCoro::Task<Paginated<QJsonObject>>(QUrlQuery query)>;
QCoro::Task<> walkRegister(PageFetch fetch, ListQuery query, std::shared_ptr<DocumentRegister> into,
                           std::function<void(qsizetype done, std::optional<qint64> total)> progress,
                           std::function<bool()> cancelled = {});

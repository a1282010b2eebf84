#pragma once

#include "core/widgets/paged_list_model.h"
#include "features/documents/domain/document_status.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class ListTable;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QAbstractButton;

// One kind of document as a table for wide windows: status chips and a period over the table, and a
// footer with the count and the sums of everything the filter matches (not only the rows loaded).
// The rows come page by page from the service, sorted and filtered there.
class DocumentsTable : public QWidget {
    Q_OBJECT
public:
    // The period choice, in the order the box lists them.
    enum Period { AllTime, ThisMonth, LastMonth, ThisFinancialYear, Custom };

    explicit DocumentsTable(DocumentType kind, QWidget *parent = nullptr);

    DocumentType kind() const { return _kind; }
    PagedListModel *model() const { return _model; }
    ListTable *table() const { return _table; }
    // Starts fetching (once): until then the table asks the service for nothing.
    void setFetch(PagedListModel::Fetch fetch);
    // The search text as typed; the service matches number, client name and amount.
    void setSearch(const QString &text);
    // "" for every status.
    void setStatusFilter(const QString &status);
    void setPeriod(Period period);
    // "128 invoices · Amount ₹4,20,000.00 · Balance ₹1,20,000.00"; empty before the first page.
    QString footerText() const;
    // Asks where to save, then writes every page of what the filter shows as CSV.
    QCoro::Task<> exportCsv();
    bool isExporting() const { return _exporting; }

    // The statuses a chip can filter on, "" first for all of them.
    static QStringList statusKeys(DocumentType kind);
    // The cells of a row of this kind: number, client, date, due, amount, (balance,) status.
    static QStringList cellsOf(DocumentType kind, const QJsonObject &row, const QString &currency, const QDate &today);

signals:
    // A row opened by Enter or a double click.
    void openRequested(const QString &id);

private:
    QWidget *_buildFilters();
    QWidget *_buildFooter();
    void _applyFilters();
    void _updateFooter();
    void _showExport(qsizetype done, std::optional<qint64> total);

    DocumentType _kind;
    PagedListModel *_model;
    ListTable *_table;
    QButtonGroup *_chips;
    QComboBox *_period;
    QDateEdit *_from;
    QDateEdit *_to;
    QLabel *_footer;
    QLabel *_exportStatus;
    QProgressBar *_exportBar;
    QAbstractButton *_exportButton;
    QString _search;
    bool _fetching = false;
    bool _exporting = false;
};

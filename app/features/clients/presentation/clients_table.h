#pragma once

#include "core/widgets/paged_list_model.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class ListTable;
class QLabel;

// The clients as a table for wide windows: name, GSTIN, city, phone and what each still owes,
// fetched page by page from the service and sorted there, with the count of everything the search
// matches under it. Delete on a row asks, then removes that client.
class ClientsTable : public QWidget {
    Q_OBJECT
public:
    explicit ClientsTable(QWidget *parent = nullptr);

    PagedListModel *model() const { return _model; }
    ListTable *table() const { return _table; }
    // Starts fetching (once).
    void setFetch(PagedListModel::Fetch fetch);
    void setSearch(const QString &text);
    QString footerText() const;
    // Asks "Remove client?" about the row, then removes it.
    QCoro::Task<> removeRow(int row);

    static QStringList cellsOf(const QJsonObject &row, const QString &currency);

signals:
    void openRequested(const QString &id);

private:
    void _updateFooter();

    PagedListModel *_model;
    ListTable *_table;
    QLabel *_footer;
    QString _search;
    bool _fetching = false;
};

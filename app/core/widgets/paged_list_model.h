#pragma once

#include "core/network/list_query.h"
#include "core/network/paginated.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The rows of a service list as a table that grows page by page: the first page arrives when a
// query is set, the next one when a view asks for more (scrolled to the end, End pressed). Each
// page goes out with the cursor the previous one answered, so a record inserted meanwhile never
// shows twice or pushes another off the list. Sorting by a column asks the service again.
class PagedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        QString sortKey; // the service's "sort" name; empty for a column that does not sort
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    // The texts of one row's cells, one per column. Throwing JsonTypeError fails the page.
    using Cells = std::function<QStringList(const QJsonObject &row)>;
    // One page for a query (filters, cursor and limit already in it).
    using Fetch = std::function<QCoro::Task<Paginated<QJsonObject>>(QUrlQuery query)>;

    enum Role { IdRole = Qt::UserRole, StatusRole };

    PagedListModel(QList<Column> columns, Cells cells, QObject *parent = nullptr);

    // Until a fetch is set the model stays empty and asks for nothing.
    void setFetch(Fetch fetch);
    const Fetch &fetch() const { return _fetch; }
    // Starts again from the first page of `query`; the rows shown stay until it arrives.
    void setQuery(const ListQuery &query);
    const ListQuery &query() const { return _query; }
    // The same query again from its first page (after a change, or "Retry").
    void reload();
    // The column whose cells are statuses: its StatusRole is the cell's key.
    void setStatusColumn(int column) { _statusColumn = column; }
    int statusColumn() const { return _statusColumn; }
    int pageSize() const { return _pageSize; }
    void setPageSize(int size) { _pageSize = size; }

    const QJsonObject &record(int row) const { return _rows.at(row).json; }
    // What the service said about every record the query matches.
    std::optional<qint64> total() const { return _total; }
    const Paginated<QJsonObject>::Sums &sums() const { return _sums; }
    bool isLoading() const { return _loading; }
    // Has the first page of the current query arrived?
    bool isLoaded() const { return _loaded; }
    bool hasMore() const { return _next.has_value(); }
    QString error() const { return _error; }
    // The column sorted on and its order, from the query's sort; -1 for the service's own order.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // A column without a sort key, or -1, leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // A page arrived (the first one replaces what was shown); total and sums may have changed.
    void pageLoaded();
    void loadingChanged(bool loading);
    // An AppException's message, or "Something went wrong".
    void failed(const QString &message);

private:
    struct Row {
        QJsonObject json;
        QStringList cells;
    };
    struct Loaded {
        Paginated<QJsonObject> page;
        QList<Row> rows;
        QString error;
    };
    static QCoro::Task<Loaded> load(Fetch fetch, QUrlQuery query, Cells cells);
    void _start(std::optional<QString> after);
    void _apply(Loaded loaded, bool first);
    void _setLoading(bool loading);

    QList<Column> _columns;
    Cells _cells;
    Fetch _fetch;
    ListQuery _query;
    QList<Row> _rows;
    std::optional<QString> _next;
    std::optional<qint64> _total;
    Paginated<QJsonObject>::Sums _sums;
    QString _error;
    int _statusColumn = -1;
    int _pageSize = 100;
    int _generation = 0;
    bool _loading = false;
    bool _loaded = false;
};

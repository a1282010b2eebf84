/*
 * Loads a service list into a table one page at a time. Setting the fetch or query, sorting and
 * reload all restart from the first page, and fetchMore asks for the next page with the cursor the
 * last page returned. Each request runs in the static load coroutine, which turns the page's JSON
 * into cell texts or an error message. _apply then either resets the model with a first page or
 * appends rows, and keeps the next cursor, total and sums. A generation number drops replies to an
 * earlier query, and the loading flag and error stop further page requests until the current one
 * settles.
 */
#include "core/widgets/paged_list_model.h"

#include "core/network/app_exception.h"

#include <QCoro/QCoroTask>

PagedListModel::PagedListModel(QList<Column> columns, Cells cells, QObject *parent)
    : QAbstractTableModel(parent), _columns(std::move(columns)), _cells(std::move(cells))
{
}

void PagedListModel::setFetch(Fetch fetch)
{
    _fetch = std::move(fetch);
    reload();
}

void PagedListModel::setQuery(const ListQuery &query)
{
    _query = query;
    reload();
}

void PagedListModel::reload()
{
    // With no fetch there is nothing to ask, so setQuery or sort before setFetch only stores the
    // query.
    if (!_fetch)
        return;
    ++_generation; // a page of the query before, still on its way, is dropped when it lands
    // Clearing _loaded keeps fetchMore from asking for a following page of the old query while the
    // first page of the new one is on its way.
    _loaded = false;
    _start(std::nullopt);
}

// The arguments are taken by value, so the coroutine holds its own copies of the fetch, query and
// cell function rather than reading them from the model.
QCoro::Task<PagedListModel::Loaded> PagedListModel::load(Fetch fetch, QUrlQuery query, Cells cells)
{
    Loaded out;
    try {
        auto request = fetch(std::move(query));
        out.page = co_await std::move(request);
        out.rows.reserve(out.page.data.size());
        for (const QJsonObject &json : std::as_const(out.page.data))
            out.rows.append({json, cells(json)});
        // Only the cursor, total and sums of the page are read later, so the records are left in
        // the rows alone.
        out.page.data.clear();
    } catch (const AppException &e) {
        out.error = e.message;
    } catch (...) {
        out.error = QStringLiteral("Something went wrong");
    }
    co_return out;
}

void PagedListModel::_start(std::optional<QString> after)
{
    // No cursor means a first page, which replaces the rows instead of appending to them.
    const bool first = !after.has_value();
    _error.clear();
    _setLoading(true);
    // If a new query starts meanwhile, _generation moves on, say from 3 to 4, and the reply
    // captured with 3 is ignored.
    const int generation = _generation;
    QCoro::connect(load(_fetch, _query.toUrlQuery(after, _pageSize), _cells), this,
                   [this, generation, first](Loaded loaded) {
                       if (generation != _generation)
                           return;
                       _apply(std::move(loaded), first);
                   });
}

void PagedListModel::_apply(Loaded loaded, bool first)
{
    // On error the rows and cursor stay as they were; the stored error makes canFetchMore false
    // until the next _start clears it.
    if (!loaded.error.isEmpty()) {
        _error = loaded.error;
        _setLoading(false);
        emit failed(_error);
        return;
    }
    if (first) {
        beginResetModel();
        _rows = std::move(loaded.rows);
        endResetModel();
        _loaded = true;
    } else if (!loaded.rows.isEmpty()) {
        // With 100 rows shown and 100 more arriving, rows 100 to 199 are announced as inserted.
        beginInsertRows({}, int(_rows.size()), int(_rows.size() + loaded.rows.size() - 1));
        _rows.append(std::move(loaded.rows));
        endInsertRows();
    }
    // A page with no next cursor ends hasMore, so the view stops asking.
    _next = loaded.page.next;
    _total = loaded.page.total;
    _sums = loaded.page.sums;
    _setLoading(false);
    emit pageLoaded();
}

void PagedListModel::_setLoading(bool loading)
{
    if (_loading == loading)
        return;
    _loading = loading;
    emit loadingChanged(loading);
}

int PagedListModel::sortColumn() const
{
    // A sort of "-date" is matched as "date"; an empty sort, or one no column's key matches, gives
    // -1.
    QString key = _query.sort;
    if (key.startsWith(QLatin1Char('-')))
        key.remove(0, 1);
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < _columns.size(); ++i) {
        if (_columns.at(i).sortKey == key)
            return i;
    }
    return -1;
}

Qt::SortOrder PagedListModel::sortOrder() const
{
    return _query.sort.startsWith(QLatin1Char('-')) ? Qt::DescendingOrder : Qt::AscendingOrder;
}

int PagedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int PagedListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size() || index.column() >= _columns.size())
        return {};
    const Row &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.cells.value(index.column());
    case Qt::TextAlignmentRole:
        return int(_columns.at(index.column()).alignment);
    case IdRole:
        return row.json.value(QLatin1String("id")).toString();
    case StatusRole:
        // Only the status column answers StatusRole; every other column gives an empty QVariant.
        return index.column() == _statusColumn ? QVariant(row.cells.value(index.column())) : QVariant();
    default:
        return {};
    }
}

QVariant PagedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return _columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(_columns.at(section).alignment);
    return {};
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const
{
    // A further page is asked for only after the first page of the current query has arrived,
    // while a cursor exists, nothing is loading and no error is standing.
    return !parent.isValid() && _loaded && _next && !_loading && _error.isEmpty();
}

void PagedListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        _start(_next);
}

void PagedListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= _columns.size() || _columns.at(column).sortKey.isEmpty())
        return;
    // A column with the key "date" sorted descending gives "-date"; ascending gives "date".
    const QString sort = (order == Qt::DescendingOrder ? QStringLiteral("-") : QString()) + _columns.at(column).sortKey;
    // The same sort again asks the service for nothing.
    if (sort == _query.sort)
        return;
    _query.sort = sort;
    reload();
}

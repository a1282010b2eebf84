#pragma once

#include <QTableView>

class PagedListModel;

// A PagedListModel as a table in the app's look: whole rows selected one at a time, arrows and
// Page Up/Down move, Enter (or a double click) opens the row, Delete asks to remove it, and a
// header click sorts on the service (a second click on the same column reverses it). Scrolling
// to the end or pressing End fetches the next page.
class ListTable : public QTableView {
    Q_OBJECT
public:
    explicit ListTable(PagedListModel *model, QWidget *parent = nullptr);
    PagedListModel *listModel() const { return _model; }
    // Shows the model's sort on the header (after a query was set from elsewhere).
    void showSort();
    // The column that takes the width the others leave (a name); the second one unless told.
    void setStretchColumn(int column);

signals:
    void openRequested(int row);
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _sortBy(int column);

    PagedListModel *_model;
};

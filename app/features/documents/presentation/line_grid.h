#pragma once

// The builder's lines as a table for a wide window: one row per line, typed into cell by cell the
// way a desktop user fills in a sheet of figures. The builder holds the lines; the table shows
// them and reports each edit as the changed line.

#include "features/documents/domain/line_item.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPixmap>
#include <QTableView>

namespace builderui {

class LineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Column { Description, Hsn, Quantity, Unit, Price, Tax, Amount, Remove };

    // `withHsn` adds the HSN/SAC column (a GST-registered business's lines carry the code).
    LineTableModel(const QString &currency, const QString &taxLabel, bool withHsn, QObject *parent = nullptr);

    // Each line as stored (what an edit starts from) and as shown (the tax as the place of supply
    // splits it, which is what prints).
    void setLines(const QList<LineItem> &stored, const QList<LineItem> &shown);
    void insertLine(int row, const LineItem &stored, const LineItem &shown);
    void setLine(int row, const LineItem &stored, const LineItem &shown);
    void removeLine(int row);

    Column kindOf(int column) const { return _columns.value(column, Column::Remove); }
    int columnOf(Column kind) const { return int(_columns.indexOf(kind)); }
    bool isEditable(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Text that does not read as a number leaves a number cell as it was.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The line after typing `text` into a cell of `kind`, or nothing when the text does not read.
    static std::optional<LineItem> edited(const LineItem &line, Column kind, const QString &text);

signals:
    // An edit changed the line in `row`: the builder takes it from here.
    void lineEdited(int row, const LineItem &line);

private:
    struct Row {
        LineItem stored;
        LineItem shown;
    };
    QString _currency;
    QString _taxLabel;
    QList<Column> _columns;
    QList<Row> _rows;
    mutable QPixmap _removeIcon;
};

// The table itself. Tab and Shift+Tab walk the cells that can be typed into, opening each for
// typing, and leave the table after the last; Enter takes what was typed and goes down a row, or
// asks for a new row from the last one; Delete asks to remove the current row. A double click on the
// unit or the amount opens the whole line in the line form.
class LineGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;

    explicit LineGrid(LineTableModel *model, QWidget *parent = nullptr);
    LineTableModel *lineModel() const { return _model; }

    // Puts the cursor on `row`'s description, open for typing.
    void editRow(int row);
    // Takes the text of a cell being typed into (before saving).
    void commitEdit();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void addRowRequested();
    void removeRequested(int row);
    void lineFormRequested(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _enter();
    void _fitHeight();
    void _sizeColumns();

    LineTableModel *_model;
};

} // namespace builderui

/*
 * Shows the builder's line items as an editable table for wide windows. LineTableModel keeps two
 * copies of each line: the stored one, which editing reads, and the shown one, which is displayed
 * with tax split by place of supply. setData never changes a row itself; it works out the edited
 * line with edited() and emits lineEdited, and the owner applies the change by calling setLine,
 * insertLine or removeLine. LineGrid is the view: CellDelegate paints the cells, columns have
 * fixed widths, and the height follows the row count so the page scrolls instead of the table.
 * Tab, Enter and Delete are routed through moveCursor, closeEditor, keyPressEvent and _enter.
 */
#include "features/documents/presentation/line_grid.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_icon.h"
#include "features/documents/domain/tax_arithmetic.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace builderui {

namespace {

using Column = LineTableModel::Column;

// "18", "18%", " 18 % " all read as 18.
std::optional<Number> percentOf(QString text)
{
    // Every percent sign is removed wherever it stands; Number::parse decides what the rest means.
    text.remove(QLatin1Char('%'));
    return Number::parse(text);
}

bool isNumberColumn(Column kind)
{
    // These columns are right-aligned in both the cells and the header; Description, Hsn, Unit and
    // Remove are left-aligned.
    return kind == Column::Quantity || kind == Column::Price || kind == Column::Tax || kind == Column::Amount;
}

// Cells painted plainly (text, a rule under the row, the current cell outlined): a long document
// repaints in a few milliseconds, which a style sheet over every cell would not allow. The editors
// look like the cell they replace.
class CellDelegate : public QStyledItemDelegate {
public:
    // The rule under each row is the line colour darkened by 6%, and the selected fill is the
    // brand colour at 8% opacity.
    explicit CellDelegate(QObject *parent)
        : QStyledItemDelegate(parent), _rule(AppColors::line.darker(106)), _selected(AppColors::withOpacity(AppColors::brand, 0.08))
    {
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect cell = option.rect;
        // The selection fill goes down first, so the rule, text and focus outline are drawn over
        // it.
        if (option.state & QStyle::State_Selected)
            p->fillRect(cell, _selected);
        p->setPen(_rule);
        p->drawLine(cell.bottomLeft(), cell.bottomRight());
        const QVariant decoration = index.data(Qt::DecorationRole);
        // Only the Remove column returns a decoration. The icon is centred using its
        // device-independent size, so a high-DPI pixmap sits in the middle of the cell.
        if (decoration.isValid()) {
            const QPixmap icon = decoration.value<QPixmap>();
            const QSizeF size = icon.deviceIndependentSize();
            p->drawPixmap(QPointF(cell.center().x() - size.width() / 2 + 1, cell.center().y() - size.height() / 2 + 1), icon);
        } else {
            // The text gets 8 pixels of padding on each side and is cut off with an ellipsis
            // instead of wrapping, which matches setWordWrap(false) on the view.
            const QRect text = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            p->setFont(option.font);
            p->setPen(AppColors::ink);
            p->drawText(text, align, option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        }
        // The current cell is outlined only while the window is active. The rectangle is inset so
        // that the 1.5-pixel pen stays inside the cell and is not painted over by the next row.
        if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)) {
            p->setPen(QPen(AppColors::brand, 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(cell).adjusted(1, 1, -1.5, -1.5));
        }
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Editing text in a cell opens a QLineEdit, and only that editor is restyled; any other
        // editor is returned as the base delegate made it.
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setFrame(false);
            edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
            edit->setObjectName(QStringLiteral("lineCellEditor"));
            // The editor's border has the same colour as the focus outline, so opening a cell
            // keeps the look the cell already had.
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1.5px solid %1; padding: 0 6px; }")
                                    .arg(AppColors::brand.name()));
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QStyledItemDelegate::setEditorData(editor, index);
        // Typing over a cell replaces it, as in a spreadsheet.
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->selectAll();
    }

private:
    static constexpr int kCellPadding = 8;
    QColor _rule;
    QColor _selected;
};

} // namespace

LineTableModel::LineTableModel(const QString &currency, const QString &taxLabel, bool withHsn, QObject *parent)
    : QAbstractTableModel(parent), _currency(currency), _taxLabel(taxLabel)
{
    // Column order is fixed: Description, then HSN when enabled, then the rest. HSN moves every
    // later index up by one, so Tax is column 4 without it and column 5 with it, and kindOf and
    // columnOf must be used instead of fixed numbers.
    _columns = {Column::Description};
    if (withHsn)
        _columns.append(Column::Hsn);
    _columns.append({Column::Quantity, Column::Unit, Column::Price, Column::Tax, Column::Amount, Column::Remove});
}

void LineTableModel::setLines(const QList<LineItem> &stored, const QList<LineItem> &shown)
{
    beginResetModel();
    _rows.clear();
    // The two lists are paired by position up to the shorter one; extra lines in either list are
    // dropped. A reset makes the view rebuild, and it also triggers _fitHeight through modelReset.
    for (qsizetype i = 0; i < stored.size() && i < shown.size(); ++i)
        _rows.append(Row{stored.at(i), shown.at(i)});
    endResetModel();
}

void LineTableModel::insertLine(int row, const LineItem &stored, const LineItem &shown)
{
    // The row is clamped into range, so -3 inserts at the top and any row past the end appends.
    row = qBound(0, row, int(_rows.size()));
    beginInsertRows({}, row, row);
    _rows.insert(row, Row{stored, shown});
    endInsertRows();
}

void LineTableModel::setLine(int row, const LineItem &stored, const LineItem &shown)
{
    // An out-of-range row is ignored, here and in removeLine.
    if (row < 0 || row >= _rows.size())
        return;
    _rows[row] = Row{stored, shown};
    // Only dataChanged is emitted because the row count stays the same, so the grid keeps its
    // height.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void LineTableModel::removeLine(int row)
{
    if (row < 0 || row >= _rows.size())
        return;
    beginRemoveRows({}, row, row);
    _rows.removeAt(row);
    endRemoveRows();
}

bool LineTableModel::isEditable(int column) const
{
    // Unit, Amount and Remove cannot be typed into. Any column index out of range reads as Remove
    // through kindOf, so it is not editable either.
    switch (kindOf(column)) {
    case Column::Description:
    case Column::Hsn:
    case Column::Quantity:
    case Column::Price:
    case Column::Tax:
        return true;
    default:
        return false;
    }
}

int LineTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int LineTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_columns.size()); }

QVariant LineTableModel::data(const QModelIndex &index, int role) const
{
    // Only the row is checked here; an out-of-range column falls back to Remove through kindOf.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    const Column kind = kindOf(index.column());
    if (role == Qt::TextAlignmentRole)
        return int((isNumberColumn(kind) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        if (kind == Column::Remove)
            return QStringLiteral("Remove line (Delete)");
        if (kind == Column::Unit || kind == Column::Amount)
            return QStringLiteral("Double-click to edit the whole line");
        return {};
    }
    // The pixmap is made once at the application's device pixel ratio and cached in a mutable
    // member, because data() is const.
    if (role == Qt::DecorationRole && kind == Column::Remove) {
        // One picture for every row, drawn once.
        if (_removeIcon.isNull())
            _removeIcon = AppIcon::pixmap(QStringLiteral("close"), 16, AppColors::danger, qApp->devicePixelRatio());
        return _removeIcon;
    }
    // Editing starts from the stored line's plain values, for example a price of "1500" instead of
    // the formatted currency, and the stored tax rate instead of the split summary.
    if (role == Qt::EditRole) {
        switch (kind) {
        case Column::Description: return row.stored.description;
        case Column::Hsn: return row.stored.hsnSac.value_or(QString());
        case Column::Quantity: return row.stored.quantity.toString();
        case Column::Price: return row.stored.unitPrice.toString();
        case Column::Tax: return row.stored.taxRate.toString();
        default: return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    // Display text comes from the shown line, so cells show the tax as it will print.
    const LineItem &line = row.shown;
    switch (kind) {
    case Column::Description: return line.description;
    case Column::Hsn: return line.hsnSac.value_or(QString());
    case Column::Quantity: return line.quantity.toString();
    case Column::Unit: return line.unit.value_or(QString());
    case Column::Price: return CurrencyFormatter::format(line.unitPrice.toDouble(), _currency);
    case Column::Tax: return taxSummary(line, _taxLabel);
    // The amount is the line total plus its tax, both taken from the shown line.
    case Column::Amount: return CurrencyFormatter::format(line.computedLineTotal() + line.taxAmount(), _currency);
    case Column::Remove: return {};
    }
    return {};
}

QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int((isNumberColumn(kindOf(section)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (kindOf(section)) {
    case Column::Description: return QStringLiteral("Description");
    case Column::Hsn: return QStringLiteral("HSN/SAC");
    case Column::Quantity: return QStringLiteral("Qty");
    case Column::Unit: return QStringLiteral("Unit");
    case Column::Price: return QStringLiteral("Price");
    case Column::Tax: return QStringLiteral("Tax");
    case Column::Amount: return QStringLiteral("Amount");
    case Column::Remove: return QString();
    }
    return {};
}

Qt::ItemFlags LineTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell can be selected, so the current-cell outline and the Delete key also work
    // on cells that cannot be typed into.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

std::optional<LineItem> LineTableModel::edited(const LineItem &line, Column kind, const QString &text)
{
    switch (kind) {
    case Column::Description:
        // When the text is unchanged, the same line comes back, which lets setData skip emitting a
        // signal.
        return line.description == text ? line : line.copyWith({.description = text});
    case Column::Hsn: {
        const QString code = text.trimmed();
        // Surrounding spaces are trimmed, and a blank code clears the HSN/SAC instead of storing
        // an empty string.
        const std::optional<QString> hsn = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
        return hsn == line.hsnSac ? line : line.copyWith({.hsnSac = hsn});
    }
    case Column::Quantity: {
        const std::optional<Number> n = Number::parse(text);
        // Text that does not parse gives nothing back, so setData returns false and the cell keeps
        // its old value.
        if (!n)
            return std::nullopt;
        return *n == line.quantity ? line : line.copyWith({.quantity = *n});
    }
    case Column::Price: {
        const std::optional<Number> n = Number::parse(text);
        if (!n)
            return std::nullopt;
        return *n == line.unitPrice ? line : line.copyWith({.unitPrice = *n});
    }
    case Column::Tax: {
        const std::optional<Number> n = percentOf(text);
        if (!n)
            return std::nullopt;
        // The same total keeps its named parts (CGST 9% + SGST 9% stays so for 18); another total
        // is one typed percentage, which the place of supply splits again when it prints.
        if (n->toDouble() == line.taxRate.toDouble())
            return line;
        return line.copyWith({.taxRate = *n, .taxComponents = QList<TaxComponent>{}});
    }
    default:
        return std::nullopt;
    }
}

bool LineTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only typed edits on editable cells of existing rows are accepted.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= _rows.size() || !isEditable(index.column()))
        return false;
    const LineItem &before = _rows.at(index.row()).stored;
    const std::optional<LineItem> after = edited(before, kindOf(index.column()), value.toString());
    if (!after)
        return false;
    // The row itself is not changed here; the new line appears only when the owner passes it back
    // through setLine. true is returned even when nothing changed, so the editor closes normally.
    if (*after != before)
        emit lineEdited(index.row(), *after);
    return true;
}

LineGrid::LineGrid(LineTableModel *model, QWidget *parent) : QTableView(parent), _model(model)
{
    setObjectName(QStringLiteral("lineGrid"));
    // The grid takes ownership of the model, so the model lives exactly as long as the view.
    model->setParent(this);
    setModel(model);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged makes moving to a cell open its editor, which is how Tab and editRow start
    // typing. AnyKeyPressed lets a key press start an edit straight away.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    // Scroll bars are off because _fitHeight makes the table as tall as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(AppFonts::font(AppFonts::inter, 14));
    setAccessibleName(QStringLiteral("Line items"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setFont(AppFonts::font(AppFonts::inter, 12, 600));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMinimumHeight(34);
    // The header alone is styled by a sheet: one row, painted once per frame.
    horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background: white; color: %1; border: none;"
                                                     " border-bottom: 1px solid %2; padding: 0 8px; }")
                                          .arg(AppColors::muted.name(), AppColors::line.darker(106).name()));
    _sizeColumns();
    // The height is fitted again whenever the row count can change: on inserts, removals and
    // resets. dataChanged does not change the count, so it is not connected.
    connect(model, &QAbstractItemModel::rowsInserted, this, &LineGrid::_fitHeight);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &LineGrid::_fitHeight);
    connect(model, &QAbstractItemModel::modelReset, this, &LineGrid::_fitHeight);
    // A click on the Remove column only asks the owner to remove the row; the model changes when
    // the owner calls removeLine.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (_model->kindOf(index.column()) == LineTableModel::Column::Remove)
            emit removeRequested(index.row());
    });
    // Unit and Amount cannot be typed into, so a double click on them asks for the full line form
    // instead.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const auto kind = _model->kindOf(index.column());
        if (kind == LineTableModel::Column::Unit || kind == LineTableModel::Column::Amount)
            emit lineFormRequested(index.row());
    });
    _fitHeight();
}

void LineGrid::_sizeColumns()
{
    QHeaderView *header = horizontalHeader();
    // The minimum section size is kept below the 40-pixel Remove column so that column can be that
    // narrow.
    header->setMinimumSectionSize(36);
    for (int c = 0; c < _model->columnCount(); ++c) {
        int width = 0;
        switch (_model->kindOf(c)) {
        // Description stretches to fill whatever width is left. The fixed columns take 652 pixels,
        // or 752 with HSN.
        case LineTableModel::Column::Description: header->setSectionResizeMode(c, QHeaderView::Stretch); continue;
        case LineTableModel::Column::Hsn: width = 100; break;
        case LineTableModel::Column::Quantity: width = 72; break;
        case LineTableModel::Column::Unit: width = 80; break;
        case LineTableModel::Column::Price: width = 130; break;
        case LineTableModel::Column::Tax: width = 190; break;
        case LineTableModel::Column::Amount: width = 140; break;
        case LineTableModel::Column::Remove: width = 40; break;
        }
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, width);
    }
}

// Example: with three rows the height is 34 for the header, plus 3 × 40 for the rows, plus 2,
// which gives 156.
void LineGrid::_fitHeight()
{
    // The page scrolls, not the table: it is as tall as its rows.
    setFixedHeight(horizontalHeader()->minimumHeight() + _model->rowCount() * rowHeight + 2);
}

// Both size hints report the fitted height, so an enclosing layout gives the table all of it.
QSize LineGrid::sizeHint() const { return {QTableView::sizeHint().width(), height()}; }

QSize LineGrid::minimumSizeHint() const { return {400, height()}; }

void LineGrid::resizeEvent(QResizeEvent *event)
{
    // After the base class handles the resize, the header is pinned at its minimum height, since
    // _fitHeight counts exactly that minimum.
    QTableView::resizeEvent(event);
    // A header taller than its minimum would push the last row out of the fixed height.
    horizontalHeader()->setFixedHeight(horizontalHeader()->minimumHeight());
}

QModelIndex LineGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Arrow keys and other cursor moves keep the default behaviour; only Tab and Shift+Tab are
    // redirected.
    if (action != MoveNext && action != MovePrevious)
        return QTableView::moveCursor(action, modifiers);
    // Tab walks the cells that take typing, row after row, and stops at either end so that the
    // focus can leave the table there.
    const QModelIndex current = currentIndex();
    const int columns = _model->columnCount();
    // Cells are numbered row × columns + column. Without HSN there are 7 columns and editable
    // kinds sit at 0, 1, 3 and 4. From Tax in row 0 (index 4), Tab tries 5 and 6 and lands on
    // index 7, which is row 1's Description. With no current cell, the walk starts just before the
    // first cell or just after the last.
    int at = current.isValid() ? current.row() * columns + current.column() : (action == MoveNext ? -1 : _model->rowCount() * columns);
    const int step = action == MoveNext ? 1 : -1;
    for (at += step; at >= 0 && at < _model->rowCount() * columns; at += step) {
        if (_model->isEditable(at % columns))
            return _model->index(at / columns, at % columns);
    }
    // At either end the current index is returned unchanged, which closeEditor uses to detect that
    // Tab has run out of cells.
    return current;
}

void LineGrid::editRow(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    // Focus comes first, so the editor opens inside a focused view.
    setFocus(Qt::OtherFocusReason);
    const QModelIndex target = _model->index(row, _model->columnOf(LineTableModel::Column::Description));
    // setCurrentIndex to the cell that is already current changes nothing and would not trigger
    // CurrentChanged, so the cell is opened directly instead.
    if (currentIndex() == target)
        edit(target);
    else
        setCurrentIndex(target); // opens the cell: the edit triggers include a change of cell
}

void LineGrid::commitEdit()
{
    // Nothing happens unless an editor is open.
    if (state() != EditingState)
        return;
    QWidget *focused = QApplication::focusWidget();
    // Starting from the focused widget, which may be a child of the editor, this climbs up to the
    // editor itself, the direct child of the viewport. commitData then passes the editor's text
    // through setData, so lineEdited fires while the editor stays open.
    while (focused && focused->parentWidget() != viewport())
        focused = focused->parentWidget();
    if (focused)
        commitData(focused);
}

void LineGrid::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier counts as a plain key, so the keypad's Enter and Delete behave like the
    // main keys.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    // While a cell is being edited, Enter goes to the editor; it closes the editor with
    // SubmitModelCache, and closeEditor then calls _enter.
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        _enter();
        return;
    }
    // While editing, Delete removes text inside the editor instead of the row.
    if (plain && event->key() == Qt::Key_Delete && state() != EditingState && currentIndex().isValid()) {
        emit removeRequested(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}

void LineGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The current cell is recorded first, because the base closeEditor moves to the next cell
    // through moveCursor for Tab hints.
    const QModelIndex before = currentIndex();
    QTableView::closeEditor(editor, hint);
    // Enter in a cell closes it with SubmitModelCache; nothing else does.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        _enter();
        return;
    }
    // Tab from the last cell: nothing further in the table, so on to the notes.
    if ((hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        && currentIndex() == before)
        QWidget::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void LineGrid::_enter()
{
    const QModelIndex current = currentIndex();
    // With no current cell, or on the last row, Enter asks the owner for a new row and does not
    // move the cursor.
    if (!current.isValid() || current.row() == _model->rowCount() - 1) {
        emit addRowRequested();
        return;
    }
    // Down a row in the same column, as in a spreadsheet; a column that takes no typing goes to
    // the description.
    const int column = _model->isEditable(current.column()) ? current.column()
                                                             : _model->columnOf(LineTableModel::Column::Description);
    // Moving down also opens the target cell, because CurrentChanged is one of the edit triggers.
    setCurrentIndex(_model->index(current.row() + 1, column));
}

} // namespace builderui

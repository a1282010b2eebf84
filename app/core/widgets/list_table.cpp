/*
 * Shows a PagedListModel in a QTableView styled for the app and routes keyboard and header input
 * to the model. CellDelegate paints every cell and turns any index with StatusRole data into a
 * pill, using StatusChip's look. Header clicks go to _sortBy, which asks the model to sort and
 * then copies the model's resulting sort back onto the header. Enter and a double click emit
 * openRequested, Delete emits deleteRequested, and End also asks the model for its next page; the
 * table itself never opens or deletes anything.
 */
#include "core/widgets/list_table.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/status_chip.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Used both by the delegate's size hint and by the vertical header's fixed section size, so every
// row is exactly 40 px.
constexpr int kRowHeight = 40;

// Cells as plain text with room either side; the status column as its pill.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        // The selection tint takes precedence, so a row that is both hovered and selected shows
        // the selection colour.
        const bool selected = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        if (selected || hover)
            p->fillRect(option.rect, selected ? AppColors::withOpacity(AppColors::brand, 0.10) : AppColors::rowHover);
        p->setPen(AppColors::line);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // 12 px of padding on each side; sizeHint adds the same 24 px to the width.
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        const QVariant status = index.data(PagedListModel::StatusRole);
        // A valid StatusRole value replaces the display text for that cell.
        if (status.isValid()) {
            paintChip(p, r, status.toString());
        } else {
            p->setFont(option.font);
            // Column 0 is drawn in ink and every other column in the body text colour.
            p->setPen(index.column() == 0 ? AppColors::ink : AppColors::text);
            // The alignment comes from the model's TextAlignmentRole; when the role gives no
            // value, toInt yields 0.
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            p->drawText(r, int(align), option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + 24, kRowHeight};
    }

private:
    static void paintChip(QPainter *p, const QRect &r, const QString &status)
    {
        const StatusChip::Look look = StatusChip::lookFor(status);
        const QFont font = AppFonts::font(AppFonts::inter, 11, 700);
        const int w = QFontMetrics(font).horizontalAdvance(look.label) + 20;
        // The pill is 22 px tall, centred on the row and never wider than the padded cell; a label
        // 40 px wide gives a 60 px pill.
        const QRectF pill(r.left(), r.center().y() - 11, qMin(w, r.width()), 22);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(look.pill);
        p->drawRoundedRect(pill, 11, 11);
        p->setFont(font);
        p->setPen(look.text);
        p->drawText(pill, Qt::AlignCenter, look.label);
    }
};

} // namespace

ListTable::ListTable(PagedListModel *model, QWidget *parent) : QTableView(parent), _model(model)
{
    setObjectName(QStringLiteral("listTable"));
    setModel(model);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerPixel);
    setFont(AppFonts::font(AppFonts::inter, 13, 500));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);

    QHeaderView *header = horizontalHeader();
    header->setFont(AppFonts::font(AppFonts::inter, 12, 700));
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1 means that at first no column is marked as sorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(72);
    header->setDefaultSectionSize(128);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A model with a single column stretches column 0; otherwise the second column stretches.
    setStretchColumn(model->columnCount() > 1 ? 1 : 0);
    header->setFixedHeight(38);
    connect(header, &QHeaderView::sectionClicked, this, &ListTable::_sortBy);

    // The current row is tinted, never filled: the text stays readable in its own colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, AppColors::withOpacity(AppColors::brand, 0.10));
    pal.setColor(QPalette::HighlightedText, AppColors::ink);
    setPalette(pal);
    setStyleSheet(QStringLiteral("QTableView { background: %1; border: 1px solid %2; border-radius: 12px;"
                                 " selection-background-color: transparent; selection-color: %5; }"
                                 "QHeaderView::section { background: %3; color: %4; border: none;"
                                 " border-bottom: 1px solid %2; padding: 0 12px; }")
                      .arg(AppColors::surface.name(), AppColors::line.name(), AppColors::track.name(), AppColors::muted.name(),
                           AppColors::ink.name()));

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { emit openRequested(i.row()); });
    // The first row is current once a list arrives, so the arrows work without a click first.
    connect(model, &PagedListModel::pageLoaded, this, [this] {
        // Only when nothing is current, so later pages appended by scrolling leave the user's
        // place alone.
        if (!currentIndex().isValid() && _model->rowCount() > 0)
            selectionModel()->setCurrentIndex(_model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}

void ListTable::setStretchColumn(int column)
{
    QHeaderView *header = horizontalHeader();
    // Every other column goes back to Interactive, so a second call moves the stretch rather than
    // adding another stretched column.
    for (int i = 0; i < _model->columnCount(); ++i)
        header->setSectionResizeMode(i, i == column ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void ListTable::showSort()
{
    horizontalHeader()->setSortIndicator(_model->sortColumn(), _model->sortOrder());
}

void ListTable::_sortBy(int column)
{
    // The header has already flipped its indicator; a column the service cannot sort puts it back.
    const bool again = _model->sortColumn() == column && _model->sortOrder() == Qt::AscendingOrder;
    _model->sort(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    showSort();
}

void ListTable::keyPressEvent(QKeyEvent *event)
{
    // The row is -1 when no index is current, which the Enter and Delete branches check.
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row >= 0)
            emit openRequested(row);
        // Enter and Delete are consumed here even when no row is current, so the base view never
        // sees them.
        return;
    case Qt::Key_Delete:
        if (row >= 0)
            emit deleteRequested(row);
        return;
    case Qt::Key_End:
        // The last row loaded, then the next page: the view asks for it once the end is in sight.
        if (!(event->modifiers() & ~Qt::KeypadModifier) || (event->modifiers() & Qt::ControlModifier)) {
            QTableView::keyPressEvent(event);
            // The default move to the end happens first; then the model is asked for more rows
            // under the invisible root index, as a flat list uses.
            if (_model->canFetchMore({}))
                _model->fetchMore({});
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

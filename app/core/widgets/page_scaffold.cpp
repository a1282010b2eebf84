#include "core/widgets/page_scaffold.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ContentColumn::ContentColumn(QWidget *content, QWidget *parent) : QWidget(parent), _content(content)
{
    setObjectName(QStringLiteral("contentColumn"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(0);
    row->addWidget(content);
}

QScrollArea *ContentColumn::scrolled(QWidget *content, const QString &objectName)
{
    auto *scroll = plainScrollArea(objectName);
    auto *column = new ContentColumn(content);
    scroll->setWidget(column);
    // The scroll area makes its widget paint the style's window colour; the page's own background
    // should show through instead.
    column->setAutoFillBackground(false);
    return scroll;
}

int ContentColumn::sideMarginFor(int width, int columnWidth) { return qMax(sidePadding, (width - columnWidth) / 2); }

void ContentColumn::setMaximumColumnWidth(int width)
{
    if (width == _maxWidth)
        return;
    _maxWidth = width;
    _placeContent();
    updateGeometry();
}

void ContentColumn::alignWith(QScrollArea *scroll)
{
    _scroll = scroll;
    scroll->installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
}

bool ContentColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (_scroll && event->type() == QEvent::Resize && (watched == _scroll || watched == _scroll->viewport())) {
        // What the scroll bar takes from the body's column while it is shown.
        const int reserve = qMax(0, _scroll->width() - _scroll->viewport()->width());
        if (reserve != _reserve) {
            _reserve = reserve;
            _placeContent();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ContentColumn::_placeContent()
{
    // Equal margins that grow once the column reaches its maximum keep it centred.
    const int side = sideMarginFor(width() - _reserve, _maxWidth);
    const QMargins margins(side, 0, side + _reserve, 0);
    if (layout()->contentsMargins() == margins)
        return;
    layout()->setContentsMargins(margins);
    layout()->activate();
}

int ContentColumn::heightForWidth(int width) const
{
    // The content's height at the width it will get, not at the width of the margins just now.
    return _content->heightForWidth(width - _reserve - 2 * sideMarginFor(width - _reserve, _maxWidth));
}

void ContentColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeContent();
}

QScrollArea *plainScrollArea(const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The controls on the page take the focus, not the frame around them, which cannot show it;
    // the page keys still scroll while one of them has it.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

PageScaffold::PageScaffold(const QString &title, QWidget *parent)
    : QWidget(parent), _title(new QLabel(title)), _scroll(plainScrollArea(QStringLiteral("pageScroll")))
{
    setObjectName(QStringLiteral("pageScaffold"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QWidget;
    _headerRow = new QHBoxLayout(header);
    _headerRow->setContentsMargins(0, 28, 0, 8);
    _headerRow->setSpacing(12);
    _title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading().applyTo(_title);
    _headerRow->addWidget(_title, 1);
    col->addWidget(new ContentColumn(header));

    col->addWidget(_scroll, 1);
}

void PageScaffold::setBody(QWidget *body)
{
    _body = body;
    auto *column = new ContentColumn(body);
    delete _scroll->takeWidget();
    _scroll->setWidget(column);
    // The scroll area makes its widget paint the style's window colour; the page's own background
    // should show through instead.
    column->setAutoFillBackground(false);
}

void PageScaffold::addHeaderAction(QWidget *action) { _headerRow->addWidget(action, 0, Qt::AlignVCenter); }

void PageScaffold::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
}

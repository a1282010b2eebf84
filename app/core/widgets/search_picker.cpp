/*
 * Builds a modal picker sheet that covers a window, lists labelled items under a search field and
 * reports one choice, plus PickerField, a field-like button that opens such a picker. The
 * constructor builds the handle, header, search box and list, runs _filter once and then slides
 * the panel up. Each keystroke calls _filter, which shows or hides rows and calls _place to resize
 * the panel. A click, Escape, a backdrop tap, a drag on the handle or the destructor leads to
 * finish, which answers the shared PendingResult only once, guarded by _done. eventFilter routes
 * arrow keys, window resizes, search-box painting and handle drags.
 */
#include "core/widgets/search_picker.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/sheet_keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// _place takes the smaller of the sheet width and this cap: on a 1000px window the panel is 640
// wide, starting at x=180.
constexpr int kMaxPanelWidth = 640;
// paintEvent extends the panel shape downward by this amount, so only the top corners show as
// round.
constexpr qreal kPanelRadius = 24;

// A row of the list: painted in one go so that long lists stay cheap to show and filter.
class PickerRow : public QAbstractButton {
public:
    // Item rows are 64px with a subtitle and 56px without; the add-new entry is always 56px and
    // has no subtitle.
    PickerRow(const QString &label, const QString &subtitle, bool addNew, QWidget *parent)
        : QAbstractButton(parent), _label(label), _subtitle(subtitle), _addNew(addNew)
    {
        setObjectName(addNew ? QStringLiteral("addNewEntry") : QStringLiteral("pickerRow"));
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // TabFocus puts rows in the Tab chain, which SheetKeyboardGuard::_cycle walks by checking
        // for this policy.
        setFocusPolicy(Qt::TabFocus);
        EnterKey::presses(this);
        setFixedHeight(addNew ? 56 : (subtitle.isEmpty() ? 56 : 64));
    }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 3px inset at the top and bottom leaves a visible gap between neighbouring rows, on
        // top of the layout spacing.
        const QRectF r = QRectF(rect()).adjusted(0, 3, 0, -3);
        // Keyboard focus lights a row the same way hover does, so arrow-key moves show on screen.
        const bool hot = underMouse() || hasFocus();
        QPainterPath shape;
        shape.addRoundedRect(r, 14, 14);
        if (_addNew)
            p.fillPath(shape, AppColors::withOpacity(AppColors::brand, hot ? 0.12 : 0.07));
        else
            p.fillPath(shape, hot ? AppColors::rowHover : AppColors::surface);

        // The 36px tile sits 10px from the left edge, centred vertically in the row.
        const QRectF tile(r.left() + 10, r.center().y() - 18, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, _addNew ? 1.0 : 0.1));
        p.drawRoundedRect(tile, 10, 10);
        if (_addNew) {
            AppIcon::paint(&p, tile.adjusted(8, 8, -8, -8), QStringLiteral("add"), Qt::white);
        } else {
            p.setPen(AppColors::brand);
            p.setFont(AppFonts::font(AppFonts::spaceGrotesk, 16, 700));
            // A row with an empty label shows "?" in its tile.
            const QString initial = _label.isEmpty() ? QStringLiteral("?") : _label.left(1).toUpper();
            p.drawText(tile, Qt::AlignCenter, initial);
        }

        const qreal textLeft = tile.right() + 12;
        // Item rows keep 38px on the right for the chevron; the add-new row keeps only 12px
        // because it has no chevron.
        const qreal textRight = r.right() - (_addNew ? 12 : 38);
        const QFont labelFont = AppFonts::font(AppFonts::inter, 15, _addNew ? 600 : 600);
        const QFontMetrics lm(labelFont);
        p.setFont(labelFont);
        p.setPen(_addNew ? AppColors::brand : AppColors::ink);
        const QString label = lm.elidedText(_label, Qt::ElideRight, int(textRight - textLeft));
        if (_subtitle.isEmpty()) {
            p.drawText(QRectF(textLeft, r.top(), textRight - textLeft, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        } else {
            const QFont subFont = AppFonts::font(AppFonts::inter, 12, 400);
            const QFontMetrics sm(subFont);
            // The two lines form one block: label height, a 2px gap, then subtitle height. With 18
            // and 15, the block is 35 tall and starts 17.5 above the row centre.
            const qreal total = lm.height() + 2 + sm.height();
            const qreal top = r.center().y() - total / 2;
            p.drawText(QRectF(textLeft, top, textRight - textLeft, lm.height()), Qt::AlignLeft, label);
            p.setFont(subFont);
            p.setPen(AppColors::muted);
            p.drawText(QRectF(textLeft, top + lm.height() + 2, textRight - textLeft, sm.height()), Qt::AlignLeft,
                       sm.elidedText(_subtitle, Qt::ElideRight, int(textRight - textLeft)));
        }
        if (!_addNew)
            AppIcon::paint(&p, QRectF(r.right() - 30, r.center().y() - 9, 18, 18), QStringLiteral("chevron-right"), AppColors::muted);
    }

private:
    QString _label;
    QString _subtitle;
    bool _addNew;
};

// A small round icon button (close, clear).
class IconButton : public QAbstractButton {
public:
    IconButton(const QString &icon, int size, QWidget *parent) : QAbstractButton(parent), _icon(icon)
    {
        setFixedSize(size, size);
        EnterKey::presses(this);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? AppColors::controlHover : AppColors::line);
        p.drawEllipse(QRectF(rect()));
        // The icon is 55% of the button width, so a 30px close button gets a centred 16.5px icon.
        const qreal s = width() * 0.55;
        AppIcon::paint(&p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), _icon, AppColors::text);
    }

private:
    QString _icon;
};

// "No results" under the add-new entry, shown while the search matches nothing.
QWidget *noResultsFace(QWidget *list, qreal dpr)
{
    // The face is parented to the list and placed between the add-new entry and the rows; _filter
    // shows it only when nothing matches.
    auto *face = new QWidget(list);
    face->setObjectName(QStringLiteral("noResults"));
    auto *noCol = new QVBoxLayout(face);
    noCol->setContentsMargins(0, 28, 0, 28);
    noCol->setSpacing(8);
    auto *noIcon = new QLabel;
    noIcon->setPixmap(AppIcon::pixmap(QStringLiteral("search-off"), 40, AppColors::muted, dpr));
    noIcon->setAlignment(Qt::AlignCenter);
    auto *noText = new QLabel(QStringLiteral("No results"));
    noText->setObjectName(QStringLiteral("noResultsText"));
    AppTextStyles::muted().withSize(14).applyTo(noText);
    noText->setAlignment(Qt::AlignCenter);
    noCol->addWidget(noIcon);
    noCol->addWidget(noText);
    return face;
}

} // namespace

// Matching ignores case because both sides are lowered, and an empty query keeps every index. For
// labels {"Acme","Beta","Mac"} and query "AC", the result is {0,2}.
QList<int> SearchPickerSheet::filter(const QStringList &labels, const QString &query)
{
    const QString q = query.toLower();
    QList<int> out;
    for (int i = 0; i < labels.size(); ++i)
        if (q.isEmpty() || labels.at(i).toLower().contains(q))
            out.append(i);
    return out;
}

// The builders must run before _filter, which needs _rows, _noResults and _clear. _appearOver
// comes last, after the layout exists, so _place can measure it.
SearchPickerSheet::SearchPickerSheet(QWidget *window, SearchPickerConfig config)
    : QWidget(window), _config(std::move(config)), _panel(new QWidget(this)), _search(new QLineEdit),
      _scroll(new QScrollArea), _appear(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("searchPickerSheet"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The window's resize events reach eventFilter, which keeps the sheet covering the whole
    // window.
    window->installEventFilter(this);

    _panel->setObjectName(QStringLiteral("sheetPanel"));
    _panel->installEventFilter(this);
    QWidget *handle = _buildHandle();
    QHBoxLayout *header = _buildHeader();
    QWidget *searchBox = _buildSearchBox();
    _buildList();

    auto *col = new QVBoxLayout(_panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(handle);
    col->addLayout(header);
    auto *searchWrap = new QHBoxLayout;
    searchWrap->setContentsMargins(16, 4, 16, 4);
    searchWrap->addWidget(searchBox);
    col->addLayout(searchWrap);
    col->addWidget(_scroll, 1);

    // Filtering once with the empty query shows every row and sizes the panel before it appears.
    _filter();
    _appearOver(window);
}

QWidget *SearchPickerSheet::_buildHandle()
{
    // The handle widget draws nothing; paintEvent paints the pill over it. It exists to receive
    // the mouse events that eventFilter turns into drag-to-close.
    auto *handle = new QWidget;
    handle->setFixedHeight(20);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->installEventFilter(this);
    handle->setCursor(Qt::OpenHandCursor);
    return handle;
}

QHBoxLayout *SearchPickerSheet::_buildHeader()
{
    auto *title = new QLabel(_config.title);
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(title);
    // The button has no parent here; adding it to the layout reparents it into the panel.
    auto *close = new IconButton(QStringLiteral("close"), 30, nullptr);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, [this] { finish(-1); });
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 16, 0);
    header->addWidget(title, 1);
    header->addWidget(close);
    return header;
}

QWidget *SearchPickerSheet::_buildSearchBox()
{
    // Search field: a white rounded box with the search icon before the text and a clear icon after.
    auto *searchBox = new QWidget;
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setFixedHeight(48);
    // The filter paints this plain container's rounded rim and fill, matching it by the object
    // name "searchBox".
    searchBox->installEventFilter(this);
    auto *searchIcon = new QLabel;
    searchIcon->setPixmap(AppIcon::pixmap(QStringLiteral("search"), 20, AppColors::muted, devicePixelRatioF()));
    _search->setObjectName(QStringLiteral("searchField"));
    _search->setFrame(false);
    _search->setPlaceholderText(_config.searchHint);
    _search->setFont(AppTextStyles::body().font);
    _search->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *clear = new IconButton(QStringLiteral("close"), 22, nullptr);
    clear->setObjectName(QStringLiteral("clearButton"));
    // The clear button starts hidden; _filter shows it whenever the field has text.
    clear->hide();
    _clear = clear;
    // Clearing emits textChanged, which refilters and brings back every row.
    connect(clear, &QAbstractButton::clicked, this, [this] { _search->clear(); });
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(14, 0, 12, 0);
    searchRow->setSpacing(10);
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(clear);
    connect(_search, &QLineEdit::textChanged, this, [this] { _filter(); });
    // Arrow and Enter presses in the field go to _arrowKey through eventFilter.
    _search->installEventFilter(this);
    return searchBox;
}

void SearchPickerSheet::_buildList()
{
    // The list: the add-new entry, then "No results" or one row per item.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("pickerList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 4, 16, 16);
    rows->setSpacing(4);
    // The add-new entry is first and is never hidden by _filter.
    auto *addNew = new PickerRow(_config.addLabel, QString(), true, list);
    connect(addNew, &QAbstractButton::clicked, this, [this] {
        // The flag is set before finish so the answer carries addNew=true with index -1.
        _addNew = true;
        finish(-1);
    });
    rows->addWidget(addNew);
    _noResults = noResultsFace(list, devicePixelRatioF());
    rows->addWidget(_noResults);

    for (int i = 0; i < _config.labels.size(); ++i) {
        const QString sub = i < _config.subtitles.size() ? _config.subtitles.at(i) : QString();
        auto *row = new PickerRow(_config.labels.at(i), sub, false, list);
        // Capturing i, the position in the original labels, keeps the reported index correct
        // however the list is filtered.
        connect(row, &QAbstractButton::clicked, this, [this, i] { finish(i); });
        row->installEventFilter(this);
        rows->addWidget(row);
        _rows.append(row);
    }
    // The stretch keeps rows packed at the top when the list is shorter than the viewport.
    rows->addStretch(1);

    _scroll->setObjectName(QStringLiteral("pickerScroll"));
    _scroll->setFocusPolicy(Qt::NoFocus); // the rows take the focus, not the frame around them
    _scroll->setWidget(list);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no fill on the viewport or the list, the sheet colour painted behind the panel shows
    // through.
    _scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
}

void SearchPickerSheet::_appearOver(QWidget *window)
{
    _appear->setDuration(220);
    _appear->setEasingCurve(QEasingCurve::OutCubic);
    _appear->setStartValue(0.0);
    _appear->setEndValue(1.0);
    // Each animation step moves the panel and repaints the dimmed backdrop.
    connect(_appear, &QVariantAnimation::valueChanged, this, [this] {
        _place();
        update();
    });

    setGeometry(window->rect());
    _place();
    // The opener is remembered before the search field takes focus; QPointer turns null if that
    // widget is deleted meanwhile.
    _returnFocus = QApplication::focusWidget();
    // The guard is parented to the sheet, so it lives exactly as long as the sheet; its close
    // action ends the sheet with no choice.
    new SheetKeyboardGuard(this, _search, [this] { finish(-1); });
    show();
    // Raising the sheet stacks it above the window's other children, which
    // SheetKeyboardGuard::_aboveSheet relies on.
    raise();
    _appear->start();
    _search->setFocus(Qt::OtherFocusReason);
}

// Normally finish has already run, set _done and scheduled deletion, so this does nothing. It acts
// only when the sheet is destroyed another way, such as together with its window.
SearchPickerSheet::~SearchPickerSheet()
{
    // Whoever waits for the answer must hear that there is none.
    if (!_done)
        finish(-1);
}

void SearchPickerSheet::finish(int index)
{
    if (_done)
        return;
    // _done is set before anything else, so a re-entrant call, for example from the destructor or
    // from the opener being destroyed, returns early.
    _done = true;
    // The waiter resumes on the next turn, not from inside this sheet's own handler.
    PickerChoice choice;
    choice.index = index;
    choice.addNew = _addNew;
    _result.answer(choice);
    hide();
    // Back to the control that opened the sheet, if it is still there and shown.
    if (_returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::OtherFocusReason);
    // deleteLater is used instead of delete because finish is often called from inside this
    // sheet's own click handlers and event filter.
    deleteLater();
    emit finished(index);
}

void SearchPickerSheet::_filter()
{
    // _rows was filled in label order, so each index in _filtered is also a position in _rows.
    _filtered = filter(_config.labels, _search->text());
    for (int i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setVisible(_filtered.contains(i));
    // Only the item rows can run out; the add-new entry stays above "No results".
    _noResults->setVisible(_filtered.isEmpty());
    _clear->setVisible(!_search->text().isEmpty());
    // Rows that were hidden get their geometry now, so they take a tap at once.
    _scroll->widget()->layout()->activate();
    // The panel grows or shrinks with the number of rows shown.
    _place();
}

void SearchPickerSheet::_place()
{
    // As tall as its content, up to 75 % of the window, sliding up from the bottom edge.
    const int w = qMin(width(), kMaxPanelWidth);
    // This is the height the whole panel wants: handle, header, search box and list.
    const int content = _panel->layout() ? _panel->layout()->sizeHint().height() : 0;
    int listHeight = _scroll->widget() ? _scroll->widget()->sizeHint().height() : 0;
    // Removing the scroll area's own hint leaves the fixed chrome above the list.
    const int chrome = content - _scroll->sizeHint().height();
    // On an 800px window the cap is 600. Chrome of 150, a list of 200 and 12 gives 362. A list of
    // 40 gives 202, which the 220 floor raises to 220.
    const int h = qMin(int(height() * 0.75), qMax(220, chrome + listHeight + 12));
    // While the animation runs, t eases from 0 to 1; at rest the panel is fully up.
    const qreal t = _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
    // At t=0 the panel's top is at the window's bottom edge; at t=0.5 half of it shows.
    const int y = height() - int(h * t);
    _panel->setGeometry((width() - w) / 2, y, w, h);
}

// Window resizes reach here through the setGeometry call in eventFilter.
void SearchPickerSheet::resizeEvent(QResizeEvent *) { _place(); }

void SearchPickerSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
    // The backdrop alpha fades in with the panel, from 0 up to 110.
    p.fillRect(rect(), QColor(14, 18, 36, int(110 * t)));

    const QRectF panel = QRectF(_panel->geometry());
    QPainterPath shape;
    // The shape is stretched by the radius below the panel's bottom edge, so the bottom corners
    // fall outside the window and only the top ones look round.
    shape.addRoundedRect(panel.adjusted(0, 0, 0, kPanelRadius), kPanelRadius, kPanelRadius);
    p.fillPath(shape, AppColors::sheet);
    // The drag handle.
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::sheetHandle);
    // A 40×4 pill is centred 10px below the panel top, inside the 20px handle widget.
    p.drawRoundedRect(QRectF(panel.center().x() - 20, panel.top() + 10, 40, 4), 2, 2);
}

// Presses on the panel's empty areas also bubble up to the sheet, because the panel ignores them;
// the geometry check keeps those from closing the sheet.
void SearchPickerSheet::mousePressEvent(QMouseEvent *e)
{
    // A tap outside the panel closes the sheet without a choice.
    if (!_panel->geometry().contains(e->position().toPoint()))
        finish(-1);
}

bool SearchPickerSheet::_arrowKey(QObject *watched, QKeyEvent *key)
{
    // The arrows walk from the search field through the rows shown; Enter in the field takes the
    // only row left by the search.
    QList<QWidget *> shown;
    // Only rows left visible by the current filter take part.
    for (QWidget *row : std::as_const(_rows))
        if (row->isVisibleTo(this))
            shown.append(row);
    // at is -1 when the key was pressed in the search field.
    const qsizetype at = shown.indexOf(qobject_cast<QWidget *>(watched));
    QWidget *next = nullptr;
    if (watched == _search) {
        // With zero or two or more rows shown, Enter is not claimed and the field handles it as
        // usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && shown.size() == 1) {
            static_cast<QAbstractButton *>(shown.first())->click();
            return true;
        }
        if (key->key() == Qt::Key_Down && !shown.isEmpty())
            next = shown.first();
    } else if (at >= 0) {
        if (key->key() == Qt::Key_Down && at + 1 < shown.size())
            next = shown.at(at + 1);
        else if (key->key() == Qt::Key_Up)
            next = at > 0 ? shown.at(at - 1) : static_cast<QWidget *>(_search);
        else if (key->key() == Qt::Key_Down)
            return true; // stays on the last row
    }
    // Any other key is left for its target to handle.
    if (!next)
        return false;
    next->setFocus(Qt::TabFocusReason);
    // The 8px vertical margin keeps a newly focused row clear of the viewport edge.
    _scroll->ensureWidgetVisible(next, 0, 8);
    return true;
}

bool SearchPickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Key handling is tried first, and only for the search field and the item rows.
    if (event->type() == QEvent::KeyPress && (watched == _search || _rows.contains(qobject_cast<QWidget *>(watched)))
        && _arrowKey(watched, static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched->objectName() == QLatin1String("searchBox") && event->type() == QEvent::Paint) {
        auto *box = static_cast<QWidget *>(watched);
        QPainter p(box);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_search->hasFocus() ? AppColors::withOpacity(AppColors::brand, 0.5) : AppColors::line, 1.5));
        p.setBrush(AppColors::surface);
        // Insetting by half the 1.5px pen keeps the stroke from being clipped at the widget edge.
        p.drawRoundedRect(QRectF(box->rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
    } else if (watched->objectName() == QLatin1String("dragHandle")) {
        // Dragging the handle down far enough closes the sheet.
        auto *me = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress)
            _dragStart = me->globalPosition().y();
        else if (event->type() == QEvent::MouseButtonRelease && _dragStart >= 0) {
            // The handle must be dragged more than 60px down: a press at 500 and a release at 570
            // closes the sheet, a release at 540 does not. Resetting to -1 makes a release with no
            // recorded press do nothing.
            if (me->globalPosition().y() - _dragStart > 60)
                finish(-1);
            _dragStart = -1;
        }
    }
    // The filter never consumes events here, so every event also reaches its target.
    return QWidget::eventFilter(watched, event);
}

PickerField::PickerField(const QString &placeholder, const QString &iconName, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _placeholder(placeholder), _icon(iconName), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("pickerField"));
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click give the field focus, so keyPressEvent can open the
    // picker.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void PickerField::setPlaceholder(const QString &placeholder)
{
    _placeholder = placeholder;
    update();
}

void PickerField::setValue(const std::optional<QString> &value)
{
    _value = value;
    // The tooltip holds the full value because the painted text may be elided; an empty value
    // clears it.
    setToolTip(hasValue() ? *_value : QString());
    update();
}

QSize PickerField::sizeHint() const { return {260, 50}; }

// The tapped signal is emitted before the callback runs, and the callback only runs if one was
// given.
void PickerField::_activate()
{
    emit tapped();
    if (_onTap)
        _onTap();
}

void PickerField::mouseReleaseEvent(QMouseEvent *e)
{
    // The release must happen inside the field, so pressing and then dragging off does not open
    // the picker.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        _activate();
}

void PickerField::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space open the picker; every other key goes to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        _activate();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PickerField::enterEvent(QEnterEvent *e)
{
    _hovered = true;
    update();
    QWidget::enterEvent(e);
}

void PickerField::leaveEvent(QEvent *e)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(e);
}

void PickerField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool chosen = hasValue();
    const QColor accent = chosen ? AppColors::brand : AppColors::muted;
    // With a value, the rim is brand colour, full when focused and 40% otherwise. Without one, it
    // turns lineHover on focus or hover.
    const QColor border = chosen ? AppColors::withOpacity(AppColors::brand, hasFocus() ? 1.0 : 0.4)
                                 : (hasFocus() || _hovered ? AppColors::lineHover : AppColors::line);
    p.setPen(QPen(border, 1.5));
    p.setBrush(AppColors::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

    const qreal cy = height() / 2.0;
    AppIcon::paint(&p, QRectF(14, cy - 10, 20, 20), _icon, accent);
    AppIcon::paint(&p, QRectF(width() - 34, cy - 10, 20, 20), QStringLiteral("chevron-down"), accent);
    const QFont f = AppFonts::font(AppFonts::inter, 15, chosen ? 500 : 400);
    const QFontMetrics fm(f);
    // Text starts at 44 (14px margin, 20px icon, 10px gap) and stops 42 from the right, clear of
    // the chevron drawn at width - 34.
    const QRectF textRect(44, 0, width() - 44 - 42, height());
    p.setFont(f);
    p.setPen(chosen ? AppColors::ink : AppColors::muted);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(shownText(), Qt::ElideRight, int(textRect.width())));
}

#include "core/tour/app_showcase.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/tour/tour_service.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

QFont titleFont() { return AppFonts::font(AppFonts::spaceGrotesk, 17, 800, -0.3); }
QFont descriptionFont() { return AppFonts::font(AppFonts::inter, 13.5); }
constexpr qreal kDescriptionLineHeight = 1.5;
constexpr int kTitleGap = 6;
constexpr qreal kCornerRadius = 20;
// Room around the card for the slight overshoot of the scale-in.
constexpr int kMargin = 8;
// Space between the cut-out and the arrow's tip.
constexpr int kGap = 6;

// Lays `text` out `width` wide; returns the lines' positions relative to the top, each line
// `lineHeight` times the font's height apart.
qreal layoutText(QTextLayout &layout, int width, qreal lineHeight)
{
    const qreal step = QFontMetricsF(layout.font()).height() * lineHeight;
    const qreal lead = step - QFontMetricsF(layout.font()).height();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead / 2));
        y += step;
    }
    layout.endLayout();
    return y;
}

} // namespace

AppShowcase::AppShowcase(TourKey &key, const QString &title, const QString &description, qreal radius, QWidget *child,
                         QWidget *parent)
    : QWidget(parent), _key(&key), _child(child)
{
    key.title = title;
    key.description = description;
    key.radius = radius;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(child);
    key.attach(this);
}

void AppShowcase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A dashboard built anew takes the key over from the one that was replaced.
    _key->attach(this);
}

TourTooltip::TourTooltip(QWidget *parent)
    : QWidget(parent), _scaleIn(new QVariantAnimation(this)), _drifting(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tourTooltip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _scaleIn->setDuration(300);
    _scaleIn->setStartValue(0.0);
    _scaleIn->setEndValue(1.0);
    QEasingCurve overshoot(QEasingCurve::OutBack);
    overshoot.setOvershoot(1.2);
    _scaleIn->setEasingCurve(overshoot);
    connect(_scaleIn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    _drifting->setDuration(2000);
    _drifting->setStartValue(0.0);
    _drifting->setEndValue(1.0);
    _drifting->setLoopCount(-1);
    connect(_drifting, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { _drift(v.toReal()); });
}

int TourTooltip::_textHeight(int width) const
{
    const int inner = width - 2 * (padding + kMargin);
    QTextLayout title(_title, titleFont());
    QTextLayout description(_description, descriptionFont());
    return int(std::ceil(layoutText(title, inner, 1.0) + kTitleGap + layoutText(description, inner, kDescriptionLineHeight)));
}

void TourTooltip::present(const QString &title, const QString &description, int width, int arrowX, bool below)
{
    _title = title;
    _description = description;
    _arrowX = arrowX;
    _below = below;
    resize(width, _textHeight(width) + 2 * (padding + kMargin) + arrow);
    _drifting->stop();
    _scaleIn->stop();
    show();
    raise();
    _scaleIn->start();
    _drifting->start();
    update();
}

void TourTooltip::setRestPosition(const QPoint &topLeft)
{
    _rest = topLeft;
    move(topLeft);
}

qreal TourTooltip::scale() const
{
    return _scaleIn->state() == QAbstractAnimation::Running ? _scaleIn->currentValue().toReal() : 1.0;
}

void TourTooltip::_drift(qreal phase)
{
    // Towards the target and back: the arrow keeps pointing at it.
    const int offset = int(std::lround(driftPixels * std::sin(phase * 2 * M_PI)));
    move(_rest + QPoint(0, _below ? -offset : offset));
}

void TourTooltip::hideEvent(QHideEvent *)
{
    _scaleIn->stop();
    _drifting->stop();
}

void TourTooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin + (_below ? arrow : 0), -kMargin, -kMargin - (_below ? 0 : arrow));
    const qreal tipX = std::clamp<qreal>(_arrowX, card.left() + kCornerRadius + arrow, card.right() - kCornerRadius - arrow);
    const QPointF tip(tipX, _below ? card.top() - arrow : card.bottom() + arrow);

    // Scale in from the arrow's tip, so the card grows out of the target.
    const qreal s = scale();
    p.translate(tip);
    p.scale(s, s);
    p.translate(-tip);
    p.setOpacity(std::clamp(s * 1.5, 0.0, 1.0));

    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    QPainterPath pointer;
    const qreal base = _below ? card.top() + 1 : card.bottom() - 1;
    pointer.moveTo(tip);
    pointer.lineTo(tipX - arrow, base);
    pointer.lineTo(tipX + arrow, base);
    pointer.closeSubpath();
    shape = shape.united(pointer);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::surface);
    p.drawPath(shape);

    const int inner = int(card.width()) - 2 * padding;
    QTextLayout title(_title, titleFont());
    const qreal titleHeight = layoutText(title, inner, 1.0);
    QTextLayout description(_description, descriptionFont());
    layoutText(description, inner, kDescriptionLineHeight);
    const QPointF origin = card.topLeft() + QPointF(padding, padding);
    p.setPen(AppColors::ink);
    title.draw(&p, origin);
    p.setPen(AppColors::muted);
    description.draw(&p, origin + QPointF(0, titleHeight + kTitleGap));
}

TourScope::TourScope(QWidget *host) : QWidget(host), _host(host), _tooltip(new TourTooltip(this))
{
    setObjectName(QStringLiteral("tourScope"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    _tooltip->hide();
    host->installEventFilter(this);
}

TourScope *TourScope::of(QWidget *w)
{
    for (QWidget *at = w; at; at = at->parentWidget())
        if (auto *scope = at->findChild<TourScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

TourKey *TourScope::currentKey() const { return isRunning() ? _keys.at(_index) : nullptr; }

void TourScope::start(const QList<TourKey *> &keys)
{
    if (isRunning() || keys.isEmpty())
        return;
    _keys = keys;
    _shownSteps = 0;
    setGeometry(_host->rect());
    _showFrom(0);
}

void TourScope::next()
{
    if (isRunning())
        _showFrom(_index + 1);
}

void TourScope::dismiss()
{
    if (isRunning())
        _end(true);
}

void TourScope::_showFrom(int index)
{
    for (int i = index; i < _keys.size(); ++i)
        if (_showStep(i))
            return;
    // Past the last step. A tour of which nothing could be shown was not seen: offer it again.
    _end(_shownSteps > 0);
}

bool TourScope::_showStep(int index)
{
    TourKey *key = _keys.at(index);
    const QRect visible = key->widget ? _visibleRect(key->widget) : QRect();
    if (visible.isEmpty())
        return false;
    _index = index;
    ++_shownSteps;
    _cutout = QRectF(visible).adjusted(-cutoutPadding, -cutoutPadding, cutoutPadding, cutoutPadding);
    _followTarget(key->widget);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    _placeTooltip(*key);
    update();
    emit stepShown(key->name);
    return true;
}

void TourScope::_followTarget(QWidget *target)
{
    for (const QPointer<QWidget> &w : std::as_const(_followed))
        if (w)
            w->removeEventFilter(this);
    _followed.clear();
    // The target moves when its page lays out anew (data arriving, a scroll bar appearing) or
    // scrolls; each of those moves or resizes the target or one of its parents.
    for (QWidget *w = target; w && w != _host; w = w->parentWidget()) {
        w->installEventFilter(this);
        _followed.append(w);
    }
}

void TourScope::_replaceLater()
{
    if (_replacePending)
        return;
    _replacePending = true;
    QTimer::singleShot(0, this, [this] {
        _replacePending = false;
        if (!isRunning())
            return;
        TourKey *key = _keys.at(_index);
        const QRect visible = key->widget ? _visibleRect(key->widget) : QRect();
        if (visible.isEmpty()) {
            _showFrom(_index + 1);
            return;
        }
        const QRectF cutout = QRectF(visible).adjusted(-cutoutPadding, -cutoutPadding, cutoutPadding, cutoutPadding);
        if (cutout == _cutout)
            return;
        _cutout = cutout;
        _placeTooltip(*key);
        update();
    });
}

void TourScope::_end(bool markDone)
{
    _followTarget(nullptr);
    _index = -1;
    _keys.clear();
    _tooltip->hide();
    hide();
    if (markDone)
        TourService::markDone(); // the store's failure is not caught: the tour is offered again next time
    emit ended(markDone);
}

QRect TourScope::_visibleRect(QWidget *target) const
{
    if (!target->isVisible() || target->window() != _host->window() || !_host->isAncestorOf(target))
        return {};
    // Into each parent in turn, clipped by it: what a scroll area's viewport hides is not visible.
    auto visible = [&] {
        QRect r = target->rect();
        for (QWidget *w = target; w && w != _host; w = w->parentWidget()) {
            r = r.translated(w->pos()) & w->parentWidget()->rect();
            if (r.isEmpty())
                return QRect();
        }
        return r;
    };
    QRect r = visible();
    if (r.size() != target->size()) {
        // Partly or wholly scrolled away: bring it into view in each scroll area it lies in.
        for (QWidget *w = target->parentWidget(); w && w != _host; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(target, 0, cutoutPadding * 2);
        r = visible();
    }
    return r;
}

void TourScope::_placeTooltip(const TourKey &key)
{
    const int margin = 12;
    const int width = std::min(tooltipMaxWidth, this->width() - 2 * margin);
    // Measure first: the side with room for the card gets it, below the target by preference.
    _tooltip->present(key.title, key.description, width, 0, true);
    const int h = _tooltip->height();
    const bool below = _cutout.bottom() + kGap + h <= height() || _cutout.top() - kGap - h < 0;
    const int centre = int(_cutout.center().x());
    const int x = std::clamp(centre - width / 2, margin, std::max(margin, this->width() - width - margin));
    int y = below ? int(_cutout.bottom()) + kGap - kMargin : int(_cutout.top()) - kGap + kMargin - h;
    y = std::clamp(y, 0, std::max(0, height() - h));
    _tooltip->present(key.title, key.description, width, centre - x, below);
    _tooltip->setRestPosition(QPoint(x, y));
}

void TourScope::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the damaged part: while the tooltip drifts that is a thin strip around it.
    p.setClipRect(event->rect());
    QPainterPath cover;
    cover.setFillRule(Qt::OddEvenFill);
    cover.addRect(rect());
    if (const TourKey *key = currentKey())
        cover.addRoundedRect(_cutout, key->radius, key->radius);
    p.fillPath(cover, AppColors::withOpacity(AppColors::text, 0.78));
}

void TourScope::mousePressEvent(QMouseEvent *event) { event->accept(); }

void TourScope::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    next();
}

void TourScope::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Right:
        next();
        break;
    case Qt::Key_Escape:
        dismiss();
        break;
    default:
        // Nothing behind the cover may be reached by keys while it is shown.
        break;
    }
    event->accept();
}

bool TourScope::focusNextPrevChild(bool next)
{
    // Tab must not walk to the controls under the cover.
    return isRunning() ? true : QWidget::focusNextPrevChild(next);
}

bool TourScope::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == _host && type == QEvent::Resize && isRunning()) {
        setGeometry(_host->rect());
        // The targets move once the host's layout has run; place the step again then.
        _replaceLater();
    } else if (watched != _host && isRunning() &&
               (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Hide || type == QEvent::Show)) {
        _replaceLater();
    }
    return QWidget::eventFilter(watched, event);
}

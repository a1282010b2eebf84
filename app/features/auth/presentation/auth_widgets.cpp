/*
 * Draws and lays out the parts the signed-out screens share: a gradient backdrop with optional
 * circles, a brand row, a scroll wrapper that lets the screen's backdrop show through, a centring
 * row, and three self-painted widgets. TextLink draws its two texts itself, and uses
 * paintFocusRing and clickOnEnter for keyboard use. RoundedPanel fills a path with only its top
 * corners rounded. FadingText feeds one animation value from 0 to 1 into both the opacity and the
 * vertical offset of its old and new text. The widgets take their colours and fonts from the theme
 * and share no other state.
 */
#include "features/auth/presentation/auth_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_theme.h"
#include "core/widgets/app_logo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

namespace auth {

// The stretch factors 1 : 100 : 1 give nearly all spare width to `w`, and once `w` is at its
// maximum width the two stretches split the rest equally. The returned layout has no parent, so
// the caller must add it to a layout.
QHBoxLayout *centredRow(QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(w, 100);
    row->addStretch(1);
    return row;
}

QScrollArea *scrollingBody(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("screenScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The viewport stops filling here and the content stops filling below, so whatever the parent
    // screen paints shows through both.
    scroll->viewport()->setAutoFillBackground(false);
    content->setObjectName(QStringLiteral("scrollContent"));
    scroll->setWidget(content);
    // After setWidget, which turns the content's fill on: the backdrop must show through it.
    content->setAutoFillBackground(false);
    return scroll;
}

void paintFocusRing(QPainter &p, const QRectF &r, const QColor &colour, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel because a 2-pixel pen is centred on the path, so its outer edge then
    // falls exactly on `r` and is not clipped.
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

void paintBackdrop(QPainter &p, const QRect &r, bool circles)
{
    p.fillRect(r, AppTheme::headerGradient(QRectF(r)));
    if (!circles)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(Qt::white, 0.05));
    // The first circle is centred 20 px left of the right edge and 40 px below the top, with
    // radius 170, so most of it falls outside and only its lower-left part shows. The second sits
    // 10 px in from the left edge at 42 % of the height.
    p.drawEllipse(QPointF(r.right() - 20, r.top() + 40), 170, 170);
    p.setBrush(AppColors::withOpacity(Qt::white, 0.04));
    p.drawEllipse(QPointF(r.left() + 10, r.top() + r.height() * 0.42), 120, 120);
    p.restore();
}

QWidget *brandRow(int logoSize, bool withWord, Qt::Alignment align)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("brandRow"));
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Left alignment drops only the leading stretch and the trailing one always stays, so the row
    // is either pushed to the left or centred.
    if (!(align & Qt::AlignLeft))
        h->addStretch(1);
    h->addWidget(new AppLogo(logoSize));
    if (withWord) {
        auto *word = new QLabel(QStringLiteral("Dorvelta"));
        word->setObjectName(QStringLiteral("brandWord"));
        // A logo of 44 or more gets a word of size 26; a smaller logo gets 22.
        AppTextStyles::heading().withColor(Qt::white).withSize(logoSize >= 44 ? 26 : 22).applyTo(word);
        h->addWidget(word);
    }
    h->addStretch(1);
    return row;
}

// ---- TextLink ----

namespace {
// sizeHint and paintEvent both measure with these fonts, so the hinted width matches what is
// painted.
QFont leadFont() { return AppFonts::font(AppFonts::inter, 14, 400); }
QFont emphasisFont() { return AppFonts::font(AppFonts::inter, 14, 700); }
} // namespace

TextLink::TextLink(const QString &lead, const QString &emphasis, QWidget *parent)
    : QAbstractButton(parent), _lead(lead), _emphasis(emphasis), _leadColor(AppColors::muted), _emphasisColor(AppColors::brand)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(fullText());
}

void TextLink::setTexts(const QString &lead, const QString &emphasis)
{
    _lead = lead;
    _emphasis = emphasis;
    setAccessibleName(fullText());
    // The hinted width depends on the texts, so the layout is told to ask again.
    updateGeometry();
    update();
}

void TextLink::setColors(const QColor &lead, const QColor &emphasis)
{
    _leadColor = lead;
    _emphasisColor = emphasis;
    update();
}

QSize TextLink::sizeHint() const
{
    // The two advances plus 8 px on each side, the same padding the focus ring adds around the
    // text. The height is always 36.
    const int w = QFontMetrics(leadFont()).horizontalAdvance(_lead) + QFontMetrics(emphasisFont()).horizontalAdvance(_emphasis);
    return {w + 16, 36};
}

void TextLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QFontMetricsF lm(leadFont());
    const QFontMetricsF em(emphasisFont());
    const qreal total = lm.horizontalAdvance(_lead) + em.horizontalAdvance(_emphasis);
    // Centred on the combined width. For example, width 300 with advances of 120 and 60 puts the
    // lead at x = 60 and the emphasis at x = 180.
    qreal x = (width() - total) / 2;
    // Puts the lead font's ascent-to-descent span in the vertical middle: height 36, ascent 14 and
    // descent 4 give a baseline at 23.
    const qreal baseline = (height() + lm.ascent() - lm.descent()) / 2;
    p.setFont(leadFont());
    p.setPen(_leadColor);
    p.drawText(QPointF(x, baseline), _lead);
    x += lm.horizontalAdvance(_lead);
    p.setFont(emphasisFont());
    p.setPen(_emphasisColor);
    p.drawText(QPointF(x, baseline), _emphasis);
    if (hasFocus()) {
        // Around the text only, in the emphasis colour, so it shows on white and on the gradient.
        const qreal left = (width() - total) / 2;
        paintFocusRing(p, QRectF(left - 8, 2, total + 16, height() - 4), _emphasisColor, 10);
    }
}

void TextLink::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter are handled by clickOnEnter; every other key, Space included, keeps the
    // normal button handling.
    if (!clickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

bool clickOnEnter(QAbstractButton *button, QKeyEvent *e)
{
    // Only a plain Return or Enter counts. The keypad modifier is masked out so that the keypad
    // Enter key works, while combinations with Shift or Ctrl fall through.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (button->isEnabled())
        button->click();
    // The key is accepted even on a disabled button, so it goes no further up the widget chain.
    e->accept();
    return true;
}

// ---- RoundedPanel ----

RoundedPanel::RoundedPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr qreal radius = 28;
    const QRectF r = QRectF(rect());
    QPainterPath path;
    // Starting one pixel below the bottom fills the last row fully. Each top corner is a quadratic
    // curve whose control point is the corner itself, which rounds it over 28 px.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, AppColors::surface);
}

// ---- FadingText ----

FadingText::FadingText(const TextStyle &style, int durationMs, qreal slide, QWidget *parent)
    : QWidget(parent), _style(style), _slide(slide), _fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _fade->setDuration(durationMs);
    _fade->setEasingCurve(QEasingCurve::OutCubic);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    // Each animation step repaints; paintEvent reads the current value itself.
    connect(_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void FadingText::setText(const QString &text)
{
    if (text == _text)
        return;
    // The first text, coming from empty, is drawn at once, because there is nothing to fade out.
    const bool first = _text.isEmpty();
    _previous = _text;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    if (first) {
        update();
        return;
    }
    // Restarting mid-fade begins again at 0, with the just-replaced text as the one fading out;
    // the older one disappears at once.
    _fade->stop();
    _fade->start();
}

void FadingText::setAlignment(Qt::Alignment a)
{
    _align = a;
    update();
}

QSize FadingText::sizeHint() const
{
    // Tall enough for the longer of the two texts, so the layout does not jump while fading.
    const QFontMetrics fm(_style.font);
    const int lines = qMax(_text.count(QLatin1Char('\n')), _previous.count(QLatin1Char('\n'))) + 1;
    // The style's line height never shrinks a line below the font's height. For example, font
    // height 20 and line height 1.3 give 26, so two lines hint 54.
    const int lineHeight = qRound(fm.height() * qMax<qreal>(1.0, _style.lineHeight));
    int widest = 0;
    for (const QString &line : _text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return {widest, lines * lineHeight + 2};
}

void FadingText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(_style.font);
    // While stopped, t is 1, so only the new text is drawn, fully opaque and in place.
    const qreal t = _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : 1.0;
    const int flags = int(_align | Qt::AlignTop);
    if (t < 1.0 && !_previous.isEmpty()) {
        p.setOpacity(1.0 - t);
        p.setPen(_style.color);
        // The old text rises by slide × t as it fades, while the new one starts `slide` lower and
        // rises into place. For example, slide 10 and t 0.3 draw the old text 3 px up at opacity
        // 0.7 and the new one 7 px down at opacity 0.3.
        p.drawText(QRectF(rect()).translated(0, -_slide * t), flags, _previous);
    }
    p.setOpacity(t);
    p.setPen(_style.color);
    p.drawText(QRectF(rect()).translated(0, _slide * (1 - t)), flags, _text);
}

} // namespace auth

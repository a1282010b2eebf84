/*
 * Builds the two settings cards that set how PDFs look: a grid of layout thumbnails and a wrapping
 * set of colour swatches. Each choice is a QAbstractButton whose selected look is a value from 0
 * to 1. paintEvent reads it through lookOf, and setChosen moves it. A click does not select
 * anything itself. It calls choose, which writes the value through the provider's notifier, and
 * the card's watch callback then calls _show to mark the matching choice. The colour card
 * positions its swatches by hand on resize and reports its height through heightForWidth, so the
 * page can reserve room for every row.
 */
#include "features/settings/presentation/pdf_choice_cards.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_icon.h"
#include "features/pdf/data/pdf_preferences.h"
#include "features/settings/presentation/settings_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kAnimationMs = 200;
constexpr int kCardPadding = 18;
constexpr int kHeaderHeight = 34;
constexpr int kSpacing = 12;
// These two constants must match ColorSwatch::sizeHint (60×74). _columnsFor and heightForWidth
// count with them, while _place steps by each swatch's real size.
constexpr int kSwatchWidth = 60;
constexpr int kSwatchHeight = 74;

// The animation runs from 0 to 1 in 200 ms with an ease-out. Every value change repaints the
// owner, so paintEvent always sees the current look. It is parented to the owner and is destroyed
// with it.
QVariantAnimation *lookAnimation(QWidget *owner)
{
    auto *a = new QVariantAnimation(owner);
    a->setDuration(kAnimationMs);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    return a;
}

// A choice's look moves towards the new state from wherever it is now.
void setChosen(QVariantAnimation *a, bool &selected, bool on)
{
    // An unchanged state is a no-op, so repeated _show calls with the same value never restart a
    // running animation.
    if (selected == on)
        return;
    selected = on;
    // A running animation is reversed from its current value rather than jumping to an end. For
    // example, selecting at 0.4 during a deselect animates from 0.4 to 1.0 over the full 200 ms;
    // when idle it starts from the opposite end.
    const double from = a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : (on ? 0.0 : 1.0);
    a->stop();
    a->setStartValue(from);
    a->setEndValue(on ? 1.0 : 0.0);
    a->start();
}

// Name, label and keyboard reach of a thumbnail or swatch.
void makeChoice(QAbstractButton *b, const QString &objectName, const QString &label)
{
    b->setObjectName(objectName);
    b->setText(label);
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
}

// While running, the look is the animated value. When idle it is the settled 0 or 1 from the flag,
// so a choice whose animation never started still paints correctly.
double lookOf(const QVariantAnimation *a, bool selected)
{
    return a->state() == QAbstractAnimation::Running ? a->currentValue().toDouble() : (selected ? 1.0 : 0.0);
}

// Interpolates each RGBA channel linearly: t=0 gives a, t=1 gives b, and t=0.5 gives the midpoint
// of every channel.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The preference is written before it shows; a write that fails says so and changes nothing.
template <class P, class V>
QCoro::Task<> choose(QPointer<QWidget> card, state::ProviderContainer *container, const P &provider, V value)
{
    // With no container there is nowhere to write, so the click has no effect.
    if (!container)
        co_return;
    // Fetching the notifier sits inside the try too, so a failure there is reported the same way
    // as a failed write.
    try {
        auto notifier = container->notifier(provider);
        co_await notifier->select(value);
    } catch (...) {
        // The card is held by QPointer, so no notice appears if it was destroyed during the write.
        // The shown choice stays as it was because only the watch callback changes it.
        if (card)
            AppSnack::error(card, errorMessage(std::current_exception()));
    }
}

// The icon tile and title of a card; `accent` may change (the colour card follows its colour).
class CardHeader : public QWidget {
public:
    CardHeader(const QString &icon, const QString &title, QColor accent, bool dot)
        : _icon(icon), _title(title), _accent(accent), _dot(dot)
    {
        // The 34 px height is kHeaderHeight, which PdfBrandColorCard's manual placement and height
        // formula also assume.
        setFixedHeight(kHeaderHeight);
    }
    void setAccent(const QColor &c)
    {
        _accent = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(_accent, 0.12));
        p.drawRoundedRect(QRectF(0, 0, 34, 34), 10, 10);
        AppIcon::paint(&p, QRectF(8, 8, 18, 18), _icon, _accent);
        p.setFont(AppFonts::font(AppFonts::inter, 15, 700));
        p.setPen(AppColors::ink);
        // When the dot is shown, the title loses 30 px on the right, making room for the 20 px
        // accent dot drawn at width()-21.
        p.drawText(QRectF(46, 0, width() - 46 - (_dot ? 30 : 0), 34), Qt::AlignLeft | Qt::AlignVCenter, _title);
        if (_dot) {
            p.setBrush(_accent);
            p.setPen(QPen(AppColors::withOpacity(Qt::black, 0.08), 1));
            p.drawEllipse(QRectF(width() - 21, 7, 20, 20));
        }
    }

private:
    QString _icon;
    QString _title;
    QColor _accent;
    bool _dot;
};

} // namespace

// ---- header schematics

void paintHeaderPreview(QPainter &p, const QRectF &r, PdfTemplate layout)
{
    const QColor indigo = QColor::fromRgb(pdf_brand::defaultColor);
    const QColor grey = AppColors::handle;
    const QColor navy = AppColors::ink;
    const qreal w = r.width();
    const qreal h = r.height();
    // Bar coordinates are fractions of r. On a 100×60 rect, bar(0.08, 0.18, 0.46, 0.11) fills a
    // rect at (8, 10.8) from r's corner, 46 wide and 6.6 high.
    auto bar = [&](qreal x, qreal y, qreal bw, qreal bh, const QColor &c) {
        p.setBrush(c);
        p.drawRoundedRect(QRectF(r.left() + x * w, r.top() + y * h, bw * w, bh * h), 2, 2);
    };
    // Saving and restoring keeps the brush and pen changes from leaking into the caller, which
    // keeps painting the thumbnail afterwards.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(r);
    // There is no default branch, so a value outside these four cases paints only the white
    // background.
    switch (layout) {
    case PdfTemplate::classic:
        bar(0.08, 0.18, 0.46, 0.11, indigo);
        bar(0.08, 0.38, 0.34, 0.06, grey);
        bar(0.08, 0.50, 0.28, 0.06, grey);
        bar(0.08, 0.72, 0.84, 0.03, grey);
        bar(0.72, 0.16, 0.20, 0.34, grey);
        break;
    case PdfTemplate::corporate:
        p.setBrush(indigo);
        p.drawRect(QRectF(r.left(), r.top(), w, h * 0.58));
        bar(0.07, 0.14, 0.18, 0.30, AppColors::withOpacity(Qt::white, 0.3));
        bar(0.30, 0.16, 0.34, 0.10, Qt::white);
        bar(0.30, 0.33, 0.24, 0.06, AppColors::withOpacity(Qt::white, 0.85));
        bar(0.72, 0.18, 0.20, 0.06, AppColors::withOpacity(Qt::white, 0.5));
        bar(0.77, 0.31, 0.15, 0.06, AppColors::withOpacity(Qt::white, 0.5));
        bar(0.07, 0.72, 0.86, 0.04, grey);
        bar(0.07, 0.83, 0.60, 0.04, grey);
        break;
    case PdfTemplate::minimal:
        p.setBrush(indigo);
        p.drawRect(QRectF(r.left(), r.top(), w, 3));
        bar(0.08, 0.20, 0.42, 0.10, navy);
        bar(0.08, 0.38, 0.28, 0.05, grey);
        bar(0.76, 0.18, 0.16, 0.26, grey);
        bar(0.78, 0.50, 0.12, 0.05, grey);
        bar(0.08, 0.72, 0.84, 0.03, grey);
        break;
    case PdfTemplate::bold:
        p.setBrush(navy);
        p.drawRect(QRectF(r.left(), r.top(), w, h * 0.62));
        bar(0.08, 0.14, 0.44, 0.11, Qt::white);
        bar(0.08, 0.31, 0.12, 0.04, indigo);
        bar(0.08, 0.41, 0.30, 0.05, AppColors::withOpacity(Qt::white, 0.45));
        bar(0.72, 0.14, 0.20, 0.34, AppColors::withOpacity(Qt::white, 0.12));
        bar(0.08, 0.76, 0.84, 0.04, grey);
        break;
    }
    p.restore();
}

// ---- TemplateThumbnail

TemplateThumbnail::TemplateThumbnail(PdfTemplate layout, QWidget *parent)
    : QAbstractButton(parent), _layout(layout), _look(lookAnimation(this))
{
    makeChoice(this, QStringLiteral("template-") + pdf_template::name(layout), pdf_template::label(layout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TemplateThumbnail::setSelected(bool selected) { setChosen(_look, _selected, selected); }

void TemplateThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = lookOf(_look, _selected);
    // The 1 px inset keeps the outer stroke from being clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The border grows from 1 px when plain to 2 px when fully selected.
    const qreal border = 1 + t;
    const QColor brand = AppColors::brand;
    QPainterPath frame;
    frame.addRoundedRect(r, 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(AppColors::background, AppColors::withOpacity(brand, 0.06), t));
    p.drawPath(frame);

    // The preview is inset 10 px at the sides and top and 40 px at the bottom, leaving the strip
    // where the label is drawn.
    const QRectF preview = r.adjusted(10, 10, -10, -40);
    QPainterPath previewClip;
    previewClip.addRoundedRect(preview, 8, 8);
    p.save();
    // Clipping to the rounded rect lets the schematic's full-width bands follow the preview's 8 px
    // corners.
    p.setClipPath(previewClip);
    paintHeaderPreview(p, preview, _layout);
    p.restore();
    p.setPen(QPen(AppColors::line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(previewClip);

    p.setFont(AppFonts::font(AppFonts::inter, 13, _selected ? 700 : 600));
    p.setPen(mix(AppColors::ink, brand, t));
    p.drawText(QRectF(r.left() + 12, r.bottom() - 36, r.width() - 40, 32), Qt::AlignLeft | Qt::AlignVCenter, text());

    p.setPen(QPen(mix(AppColors::lineHover, brand, t), border));
    p.setBrush(Qt::NoBrush);
    // Insetting by border/2 − 0.5 keeps the widening stroke inside r. At t=1 the border is 2 and
    // the inset is 0.5; at t=0 the inset is 0.
    p.drawRoundedRect(r.adjusted(border / 2 - 0.5, border / 2 - 0.5, -(border / 2 - 0.5), -(border / 2 - 0.5)), 14, 14);
    if (hasFocus())
        settingsui::paintFocusRing(p, QRectF(rect()).adjusted(-0, -0, 0, 0), 15, AppColors::withOpacity(brand, 0.6));

    // The check badge is drawn only while t is above zero and fades in with it. It sits 10 px in
    // from r's bottom-right corner.
    if (t > 0) {
        const QRectF badge(r.right() - 30, r.bottom() - 30, 20, 20);
        p.setOpacity(t);
        p.setPen(Qt::NoPen);
        p.setBrush(brand);
        p.drawEllipse(badge);
        AppIcon::paint(&p, badge.adjusted(4, 4, -4, -4), QStringLiteral("check"), Qt::white);
    }
}

void TemplateThumbnail::keyPressEvent(QKeyEvent *e)
{
    // Keys that clickOnEnter does not take are passed on, so the button's own handling, such as
    // Space, still works.
    if (!settingsui::clickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

// ---- PdfTemplateCard

PdfTemplateCard::PdfTemplateCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfTemplateCard"));
    auto *col = new QVBoxLayout(this);
    // The bottom padding is 3 px more than the other sides, the same +3 that
    // PdfBrandColorCard::heightForWidth adds.
    col->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding + 3);
    col->setSpacing(14);
    col->addWidget(new CardHeader(QStringLiteral("doc-pdf"), QStringLiteral("PDF Template"), AppColors::brand, false));
    auto *grid = new QGridLayout;
    grid->setSpacing(kSpacing);
    const QList<PdfTemplate> layouts = pdf_template::all();
    for (int i = 0; i < layouts.size(); ++i) {
        auto *thumb = new TemplateThumbnail(layouts.at(i));
        // Index i goes to row i/2 and column i%2. For example, the third layout (i=2) lands in row
        // 1, column 0.
        grid->addWidget(thumb, i / 2, i % 2);
        _thumbs.append(thumb);
        // Each lambda captures its own layout by value. The click only starts the write, and the
        // selection follows once the provider reports the new value.
        connect(thumb, &QAbstractButton::clicked, this, [this, layout = layouts.at(i)] {
            choose(QPointer<QWidget>(this), state::ProviderContainer::current(), pdfTemplateProvider, layout);
        });
    }
    col->addLayout(grid);
    // Classic is shown until the provider answers, and stays shown when there is no container to
    // watch.
    _show(PdfTemplate::classic);
    if (state::ProviderContainer::current())
        state::watch(this, pdfTemplateProvider,
                     [this](const state::AsyncValue<PdfTemplate> &v) { _show(pdfTemplateOrDefault(v)); });
}

// _shown records the last value passed in, and each thumbnail is marked by comparing its own
// layout with it.
void PdfTemplateCard::_show(PdfTemplate layout)
{
    _shown = layout;
    for (TemplateThumbnail *t : _thumbs)
        t->setSelected(t->layout() == layout);
}

void PdfTemplateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    settingsui::paintCard(p, QRectF(rect()), AppColors::line);
}

// ---- ColorSwatch

ColorSwatch::ColorSwatch(const QString &name, QRgb color, QWidget *parent)
    : QAbstractButton(parent), _color(color), _look(lookAnimation(this))
{
    makeChoice(this, QStringLiteral("swatch-") + name.toLower(), name);
    // Fixing the size at the sizeHint keeps _place's steps of width()+kSpacing equal to what
    // _columnsFor assumed.
    setFixedSize(sizeHint());
}

void ColorSwatch::setSelected(bool selected) { setChosen(_look, _selected, selected); }

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = lookOf(_look, _selected);
    const QColor c = QColor::fromRgba(_color);
    // The 44 px circle is centred horizontally, 4 px from the top, which leaves the label row from
    // y=54.
    const QRectF circle((width() - 44) / 2.0, 4, 44, 44);
    p.setPen(Qt::NoPen);
    // The glow: a soft halo that grows stronger when chosen.
    p.setBrush(AppColors::withOpacity(c, 0.12 + 0.18 * t));
    // The halo reaches 3 px past the sides, 1 px above and 5 px below, so it sits lower than the
    // circle. Each edge grows by another 1.5 px at full selection, and its opacity rises from 0.12
    // to 0.30.
    p.drawEllipse(circle.adjusted(-3 - 1.5 * t, -1 - 1.5 * t, 3 + 1.5 * t, 5 + 1.5 * t));
    p.setBrush(c);
    p.drawEllipse(circle);
    if (t > 0) {
        p.setPen(QPen(AppColors::withOpacity(Qt::white, t), 3));
        p.setBrush(Qt::NoBrush);
        // A 3 px white ring, inset 4.5 px, whose alpha follows t.
        p.drawEllipse(circle.adjusted(4.5, 4.5, -4.5, -4.5));
        p.setOpacity(t);
        AppIcon::paint(&p, circle.adjusted(12, 12, -12, -12), QStringLiteral("check"), Qt::white);
        // Opacity goes back to 1 so the focus ring and the label are drawn fully opaque.
        p.setOpacity(1);
    }
    if (hasFocus())
        settingsui::paintFocusRing(p, circle.adjusted(-5, -5, 5, 5), 27, AppColors::withOpacity(c, 0.7));
    p.setFont(AppFonts::font(AppFonts::inter, 11.5, _selected ? 700 : 500));
    // The label's weight and colour switch at once on _selected; they are not animated.
    p.setPen(_selected ? c : AppColors::muted);
    p.drawText(QRectF(0, 54, width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

void ColorSwatch::keyPressEvent(QKeyEvent *e)
{
    if (!settingsui::clickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

// ---- PdfBrandColorCard

namespace {
// The card keeps no pointer to its header, so it finds the first CardHeader child by type.
CardHeader *colorHeader(QWidget *card) { return card->findChild<CardHeader *>(); }
} // namespace

// _shown starts at the default colour so the header's accent can be built from it before any
// provider value arrives.
PdfBrandColorCard::PdfBrandColorCard(QWidget *parent) : QWidget(parent), _shown(pdf_brand::defaultColor)
{
    setObjectName(QStringLiteral("pdfBrandColorCard"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *header = new CardHeader(QStringLiteral("settings-palette"), QStringLiteral("Brand Colour"),
                                  QColor::fromRgba(_shown), true);
    // The header is parented without a layout; _place sets its geometry by hand.
    header->setParent(this);
    for (const PdfBrandPreset &preset : pdf_brand::presets()) {
        auto *swatch = new ColorSwatch(preset.name, preset.color, this);
        _swatches.append(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, color = preset.color] {
            choose(QPointer<QWidget>(this), state::ProviderContainer::current(), pdfBrandColorProvider, color);
        });
    }
    // The default colour is marked until the provider answers; the swatch whose value equals it,
    // if any, starts selected.
    _show(pdf_brand::defaultColor);
    if (state::ProviderContainer::current())
        state::watch(this, pdfBrandColorProvider,
                     [this](const state::AsyncValue<QRgb> &v) { _show(pdfBrandColorOrDefault(v)); });
}

void PdfBrandColorCard::_show(QRgb color)
{
    _shown = color;
    // The header's tile and dot follow the shown colour even when no preset matches it.
    if (auto *header = colorHeader(this))
        header->setAccent(QColor::fromRgba(color));
    // A preset is chosen when its ARGB value is the stored colour exactly.
    for (ColorSwatch *s : _swatches)
        s->setSelected(s->color() == color);
}

int PdfBrandColorCard::_columnsFor(int width) const
{
    // n columns need n·60 + (n−1)·12 px, which gives columns = (inner + 12) / 72. At width 400,
    // inner is 364 and (364+12)/72 gives 5 columns. Narrow widths are held to at least 1.
    const int inner = width - 2 * kCardPadding;
    return std::max(1, (inner + kSpacing) / (kSwatchWidth + kSpacing));
}

int PdfBrandColorCard::heightForWidth(int width) const
{
    const int count = int(_swatches.size());
    const int columns = _columnsFor(width);
    // Rounds up: 8 swatches in 5 columns make 2 rows. The height is then 18+34+14+2·74+12+18+3 =
    // 247.
    const int rows = (count + columns - 1) / columns;
    return kCardPadding + kHeaderHeight + 14 + rows * kSwatchHeight + (rows - 1) * kSpacing + kCardPadding + 3;
}

void PdfBrandColorCard::_place()
{
    if (auto *header = colorHeader(this))
        header->setGeometry(kCardPadding, kCardPadding, width() - 2 * kCardPadding, kHeaderHeight);
    const int columns = _columnsFor(width());
    const int top = kCardPadding + kHeaderHeight + 14;
    for (int i = 0; i < _swatches.size(); ++i) {
        ColorSwatch *s = _swatches.at(i);
        // Swatch i goes to column i%columns and row i/columns. With 5 columns, i=6 lands at
        // x=18+72=90 and y=66+86=152.
        s->move(kCardPadding + (i % columns) * (s->width() + kSpacing), top + (i / columns) * (s->height() + kSpacing));
    }
    // The page lays cards out by their minimum height; keep it in step with the rows in use.
    setMinimumHeight(heightForWidth(width()));
}

void PdfBrandColorCard::resizeEvent(QResizeEvent *)
{
    // Each resize repositions everything and updates the minimum height to match the new column
    // count.
    _place();
}

void PdfBrandColorCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    settingsui::paintCard(p, QRectF(rect()), AppColors::line);
}

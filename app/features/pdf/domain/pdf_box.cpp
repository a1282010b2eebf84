#include "features/pdf/domain/pdf_box.h"

#include "features/pdf/domain/pdf_fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace pdfbox {

Box Box::flexed(qreal weight) const
{
    Box b = *this;
    b.flex = weight;
    return b;
}

Box Box::padded(const QMarginsF &inner) const
{
    Box b = *this;
    b.padding = inner;
    return b;
}

Box Box::filled(const QColor &background, qreal cornerRadius) const
{
    Box b = *this;
    b.fill = background;
    b.radius = cornerRadius;
    return b;
}

Box Box::sized(qreal w, qreal h) const
{
    Box b = *this;
    b.width = w;
    b.height = h;
    return b;
}

Box text(const QString &text, const QFont &font, const QColor &color)
{
    Box b;
    b.kind = Box::Kind::text;
    b.text = text;
    b.font = font;
    b.color = color;
    return b;
}

Box wrapped(const QString &content, const QFont &font, const QColor &color)
{
    Box b = text(content, font, color);
    b.wrap = true;
    return b;
}

Box space(qreal h)
{
    Box b;
    b.kind = Box::Kind::rect;
    b.width = 0;
    b.height = h;
    return b;
}

Box hspace(qreal w)
{
    Box b;
    b.kind = Box::Kind::rect;
    b.width = w;
    b.height = 0;
    return b;
}

Box rule(qreal h, const QColor &color, qreal w)
{
    Box b;
    b.kind = Box::Kind::rect;
    b.width = w;
    b.height = h;
    b.fill = color;
    return b;
}

Box image(const QImage &picture, qreal w, qreal h)
{
    Box b;
    b.kind = Box::Kind::image;
    b.image = picture;
    b.width = w;
    b.height = h;
    return b;
}

Box column(QList<Box> children, Align cross)
{
    Box b;
    b.kind = Box::Kind::column;
    b.children = std::move(children);
    b.cross = cross;
    return b;
}

Box row(QList<Box> children, Align cross)
{
    Box b;
    b.kind = Box::Kind::row;
    b.children = std::move(children);
    b.cross = cross;
    return b;
}

namespace {

// Measuring and painting compare widths computed by the same arithmetic; the slack keeps a line that
// fitted when measured from breaking again when it is painted at its own measured width.
constexpr qreal slack = 0.01;

qreal horizontalPadding(const Box &b)
{
    return b.padding.left() + b.padding.right();
}

qreal verticalPadding(const Box &b)
{
    return b.padding.top() + b.padding.bottom();
}

// How much of `line` of `paragraph` is drawn: without the blanks it ends on.
int visibleLength(const QString &paragraph, const QTextLine &line)
{
    int end = line.textStart() + line.textLength();
    while (end > line.textStart() && paragraph.at(end - 1).isSpace())
        --end;
    return end - line.textStart();
}

// A text's lines with their widths. Wrapped text is measured by the same layout that breaks it, so
// painting it at its measured width breaks it the same way again.
struct Lines {
    QStringList texts;
    qreal widest = 0;
};

Lines layoutLines(const QString &content, const QFont &font, qreal width, const QPaintDevice *device)
{
    Lines lines;
    for (const QString &paragraph : content.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.texts << QString();
            continue;
        }
        QTextLayout layout(paragraph, pdffonts::forText(font, paragraph), device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(1, width + slack));
            lines.texts << paragraph.mid(line.textStart(), visibleLength(paragraph, line));
            lines.widest = std::max(lines.widest, line.naturalTextWidth());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

// A text box's lines, shaped: each line's glyph runs placed with the line's baseline at y = 0.
struct LaidOutText {
    const QPaintDevice *device = nullptr;
    qreal width = -1; // the width a wrapped text was broken at; -1 for text that keeps its lines
    qreal widest = 0;
    qreal lineHeight = 0;
    qreal ascent = 0;
    QList<QList<QGlyphRun>> lines;
};

namespace {

// The runs of `line` from its start over `length` characters, moved so that its baseline is at y = 0.
QList<QGlyphRun> baselineRuns(const QTextLine &line, int length)
{
    QList<QGlyphRun> runs = length > 0 ? line.glyphRuns(line.textStart(), length) : QList<QGlyphRun>();
    const QPointF shift(-line.x(), -(line.y() + line.ascent()));
    for (QGlyphRun &run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &p : positions)
            p += shift;
        run.setPositions(positions);
    }
    return runs;
}

// Shapes `b`'s text given `width`: broken into lines at that width when it wraps, else one line per
// line of the text.
std::shared_ptr<const LaidOutText> shape(const Box &b, qreal width, const QPaintDevice *device)
{
    auto out = std::make_shared<LaidOutText>();
    out->device = device;
    out->width = b.wrap ? width : -1;
    const QFontMetricsF metrics(b.font, device);
    out->lineHeight = metrics.height();
    out->ascent = metrics.ascent();
    QTextOption option;
    option.setWrapMode(b.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    for (const QString &paragraph : b.text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            out->lines << QList<QGlyphRun>();
            continue;
        }
        QTextLayout layout(paragraph, pdffonts::forText(b.font, paragraph), device);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (b.wrap)
                line.setLineWidth(std::max<qreal>(1, width + slack));
            else
                line.setNumColumns(int(paragraph.size()));
            // An unbroken line keeps its blanks in its width, as the font's advance counts them; a broken
            // line's last blank stays with it but takes no room on the page.
            const qreal lineWidth = b.wrap ? line.naturalTextWidth() : line.horizontalAdvance();
            out->widest = std::max(out->widest, lineWidth);
            out->lines << baselineRuns(line, visibleLength(paragraph, line));
        }
        layout.endLayout();
    }
    return out;
}

struct ShapeKey {
    QString text;
    QFont font;
    const QPaintDevice *device;
    bool operator==(const ShapeKey &) const = default;
};

size_t qHash(const ShapeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.device);
}

} // namespace

struct ShapingScope::Shapes {
    QHash<ShapeKey, std::shared_ptr<const LaidOutText>> unwrapped;
};

namespace {

thread_local ShapingScope::Shapes *currentShapes = nullptr;

// `b`'s text shaped, from the current scope when it holds the same text already. Wrapped text depends
// on its width and is rarely repeated; it is always shaped.
std::shared_ptr<const LaidOutText> shapeOnce(const Box &b, qreal width, const QPaintDevice *device)
{
    if (b.wrap || !currentShapes)
        return shape(b, width, device);
    std::shared_ptr<const LaidOutText> &shaped = currentShapes->unwrapped[ShapeKey{b.text, b.font, device}];
    if (!shaped)
        shaped = shape(b, width, device);
    return shaped;
}

// Whether `cached` breaks where `width` would. Lines are filled word by word, so any width from the
// widest line to the width the text was broken at breaks it the same way: painting at the measured
// width reuses the measured lines.
bool breaksAlike(const LaidOutText &cached, qreal width)
{
    return cached.width < 0 || (width <= cached.width && width + slack >= cached.widest);
}

const LaidOutText &laidOut(const Box &b, qreal width, const QPaintDevice *device)
{
    const LaidOutText *cached = b.laidOut.get();
    if (!cached || cached->device != device || !breaksAlike(*cached, width))
        b.laidOut = shapeOnce(b, width, device);
    return *b.laidOut;
}

// Widths of a row's children when the row's content is `inner` wide: fixed children take their own
// width, flexible ones share what is left by weight.
QList<qreal> rowWidths(const Box &b, qreal inner, const QPaintDevice *device)
{
    QList<qreal> widths(b.children.size(), 0);
    qreal fixed = 0;
    qreal weights = 0;
    for (qsizetype i = 0; i < b.children.size(); ++i) {
        const Box &child = b.children[i];
        if (child.flex > 0) {
            weights += child.flex;
            continue;
        }
        widths[i] = measure(child, std::max<qreal>(0, inner - fixed), device).width();
        fixed += widths[i];
    }
    const qreal left = std::max<qreal>(0, inner - fixed);
    for (qsizetype i = 0; i < b.children.size(); ++i)
        if (b.children[i].flex > 0)
            widths[i] = left * b.children[i].flex / weights;
    return widths;
}

bool hasFlexChild(const Box &b)
{
    return std::any_of(b.children.cbegin(), b.children.cend(), [](const Box &c) { return c.flex > 0; });
}

qreal offset(Align align, qreal room, qreal used)
{
    switch (align) {
    case Align::start:
        return 0;
    case Align::center:
        return (room - used) / 2;
    case Align::end:
        return room - used;
    }
    return 0;
}

QSizeF contentSize(const Box &b, qreal inner, const QPaintDevice *device)
{
    switch (b.kind) {
    case Box::Kind::text: {
        const LaidOutText &text = laidOut(b, inner, device);
        return {text.widest, text.lines.size() * text.lineHeight};
    }
    case Box::Kind::rect:
        return {inner, 0};
    case Box::Kind::image:
        return {0, 0};
    case Box::Kind::column: {
        qreal w = 0;
        qreal h = 0;
        for (const Box &child : b.children) {
            const QSizeF s = measure(child, inner, device);
            w = std::max(w, s.width());
            h += s.height();
        }
        return {w, h};
    }
    case Box::Kind::row: {
        const QList<qreal> widths = rowWidths(b, inner, device);
        qreal h = 0;
        for (qsizetype i = 0; i < b.children.size(); ++i)
            h = std::max(h, measure(b.children[i], widths[i], device).height());
        const qreal w = hasFlexChild(b) ? inner : std::accumulate(widths.cbegin(), widths.cend(), qreal(0));
        return {w, h};
    }
    }
    return {0, 0};
}

void paintBackground(QPainter &painter, const Box &b, const QRectF &area)
{
    if (!b.fill.isValid() || b.fill.alpha() == 0 || area.isEmpty())
        return;
    if (b.radius > 0) {
        QPainterPath path;
        path.addRoundedRect(area, b.radius, b.radius);
        painter.fillPath(path, b.fill);
    } else {
        painter.fillRect(area, b.fill);
    }
}

} // namespace

ShapingScope::ShapingScope() : _shapes(std::make_unique<Shapes>()), _outer(currentShapes)
{
    currentShapes = _shapes.get();
}

ShapingScope::~ShapingScope()
{
    currentShapes = _outer;
}

QStringList breakLines(const QString &content, const QFont &font, qreal width, const QPaintDevice *device)
{
    return layoutLines(content, font, width, device).texts;
}

QSizeF measure(const Box &box, qreal maxWidth, const QPaintDevice *device)
{
    if (box.measuredFor == maxWidth && box.measuredOn == device)
        return box.measured;
    const qreal outer = box.width >= 0 ? box.width : maxWidth;
    const qreal inner = std::max<qreal>(0, outer - horizontalPadding(box));
    const QSizeF content = contentSize(box, inner, device);
    const qreal w = box.width >= 0 ? box.width : std::min(maxWidth, content.width() + horizontalPadding(box));
    const qreal h = box.height >= 0 ? box.height : content.height() + verticalPadding(box);
    box.measuredFor = maxWidth;
    box.measuredOn = device;
    box.measured = QSizeF(w, h);
    return box.measured;
}

void paint(QPainter &painter, const Box &box, const QPointF &topLeft, qreal width)
{
    const QPaintDevice *device = painter.device();
    const qreal height = measure(box, width, device).height();
    const QRectF area(topLeft, QSizeF(width, height));
    const QRectF inside = area.marginsRemoved(box.padding);

    switch (box.kind) {
    case Box::Kind::rect:
        paintBackground(painter, box, area);
        return;
    case Box::Kind::image: {
        if (box.image.isNull())
            return;
        paintBackground(painter, box, area);
        const QSizeF fitted = QSizeF(box.image.size()).scaled(inside.size(), Qt::KeepAspectRatio);
        const QRectF target(inside.x() + (inside.width() - fitted.width()) / 2,
                            inside.y() + (inside.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawImage(target, box.image);
        return;
    }
    case Box::Kind::text: {
        paintBackground(painter, box, area);
        const LaidOutText &text = laidOut(box, inside.width(), device);
        painter.setPen(box.color);
        qreal y = inside.y();
        for (const QList<QGlyphRun> &line : text.lines) {
            for (const QGlyphRun &run : line)
                painter.drawGlyphRun(QPointF(inside.x(), y + text.ascent), run);
            y += text.lineHeight;
        }
        return;
    }
    case Box::Kind::column: {
        paintBackground(painter, box, area);
        qreal y = inside.y();
        for (const Box &child : box.children) {
            const QSizeF s = measure(child, inside.width(), device);
            paint(painter, child, QPointF(inside.x() + offset(box.cross, inside.width(), s.width()), y), s.width());
            y += s.height();
        }
        return;
    }
    case Box::Kind::row: {
        paintBackground(painter, box, area);
        const QList<qreal> widths = rowWidths(box, inside.width(), device);
        qreal x = inside.x();
        for (qsizetype i = 0; i < box.children.size(); ++i) {
            const qreal h = measure(box.children[i], widths[i], device).height();
            paint(painter, box.children[i], QPointF(x, inside.y() + offset(box.cross, inside.height(), h)), widths[i]);
            x += widths[i];
        }
        return;
    }
    }
}

} // namespace pdfbox

#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPaintDevice;

// A small box layout for printed pages: text, filled rectangles, images, columns and rows, measured
// and drawn in the painter's units (points on a 72 dpi PDF writer). A page is described as a tree of
// boxes, measured against a width, and painted; measuring and painting break text the same way, so a
// measured height is exactly what is drawn.
//
//   Box card = pdfbox::column({pdfbox::text("BILL TO", small, grey), pdfbox::space(3), pdfbox::text(name, big)});
//   const qreal h = pdfbox::measure(card, 200, device).height();
//   pdfbox::paint(painter, card, QPointF(40, 120), 200);
namespace pdfbox {

struct LaidOutText;

enum class Align { start, center, end };

struct Box {
    enum class Kind { text, rect, image, column, row };
    Kind kind = Kind::column;

    // text: one line, or wrapped over the width the box is given
    QString text;
    QFont font;
    QColor color = Qt::black;
    bool wrap = false;

    // image: scaled to fit `width` × `height` and centred in it
    QImage image;

    // every kind: a fixed width or height (-1: the box's own; a rect without width spans the width it
    // is given), a background (the rect's colour), corner radius, inner space
    qreal width = -1;
    qreal height = -1;
    QColor fill;
    qreal radius = 0;
    QMarginsF padding;

    // column and row
    QList<Box> children;
    Align cross = Align::start; // across the main direction: left/right in a column, top/bottom in a row
    qreal flex = 0;             // in a row: share of the width the fixed children leave

    // The last measure, kept because painting a tree measures each box again at the same width.
    mutable qreal measuredFor = -1;
    mutable const QPaintDevice *measuredOn = nullptr;
    mutable QSizeF measured;
    // A text's lines as shaped when it was last measured, drawn from as they are: each text is shaped
    // once however often it is measured and painted at the same width.
    mutable std::shared_ptr<const LaidOutText> laidOut;

    Box flexed(qreal weight = 1) const;
    Box padded(const QMarginsF &inner) const;
    Box filled(const QColor &background, qreal cornerRadius = 0) const;
    Box sized(qreal w, qreal h = -1) const;
};

Box text(const QString &text, const QFont &font, const QColor &color = Qt::black);
// Text that breaks into lines at the width it is given.
Box wrapped(const QString &text, const QFont &font, const QColor &color = Qt::black);
// Empty space: `h` high in a column, `w` wide in a row.
Box space(qreal h);
Box hspace(qreal w);
// A filled rectangle `h` high: as wide as it is given, or `w` wide.
Box rule(qreal h, const QColor &color, qreal w = -1);
Box image(const QImage &image, qreal w, qreal h);
Box column(QList<Box> children, Align cross = Align::start);
Box row(QList<Box> children, Align cross = Align::start);

// Size of `box` when given at most `maxWidth`. Text is measured with `device`'s metrics (the device
// the page is painted on).
QSizeF measure(const Box &box, qreal maxWidth, const QPaintDevice *device);
// Paints `box` with its top left corner at `topLeft`, given `width`.
void paint(QPainter &painter, const Box &box, const QPointF &topLeft, qreal width);

// While one is alive, a text of the same characters in the same font on the same device is shaped
// once: a document's repeated cells (units, quantities, tax codes, rates) share their glyph runs. One
// per document being drawn, on the stack; scopes nest.
class ShapingScope {
public:
    ShapingScope();
    ~ShapingScope();
    ShapingScope(const ShapingScope &) = delete;
    ShapingScope &operator=(const ShapingScope &) = delete;

    struct Shapes; // what the scope has shaped

private:
    std::unique_ptr<Shapes> _shapes;
    Shapes *_outer;
};

// The lines `text` breaks into at `width`, in order.
QStringList breakLines(const QString &text, const QFont &font, qreal width, const QPaintDevice *device);

} // namespace pdfbox

#pragma once

#include "features/pdf/domain/pdf_template.h"

#include <QAbstractButton>
#include <QList>
#include <QRgb>
#include <QWidget>

class QVariantAnimation;

// The layout and brand colour of the PDFs, chosen on the settings screen and kept on this machine.

// A schematic of a layout's letterhead: bars where the text goes, always in the default indigo so
// the four layouts are told apart by shape, not by the chosen colour.
void paintHeaderPreview(QPainter &p, const QRectF &r, PdfTemplate layout);

// One layout: its header schematic over a footer with the label; the chosen one is outlined in
// the brand colour with a check badge. The change of look takes 200 ms.
class TemplateThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    explicit TemplateThumbnail(PdfTemplate layout, QWidget *parent = nullptr);
    PdfTemplate layout() const { return _layout; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return {160, 128}; }
    QSize minimumSizeHint() const override { return {110, 128}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    PdfTemplate _layout;
    bool _selected = false;
    QVariantAnimation *_look; // 0 = plain, 1 = selected
};

// "PDF Template": the four layouts in a grid of two columns.
class PdfTemplateCard : public QWidget {
    Q_OBJECT
public:
    explicit PdfTemplateCard(QWidget *parent = nullptr);
    QList<TemplateThumbnail *> thumbnails() const { return _thumbs; }
    PdfTemplate shown() const { return _shown; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void _show(PdfTemplate layout);

    QList<TemplateThumbnail *> _thumbs;
    PdfTemplate _shown = PdfTemplate::classic;
};

// One preset of the palette: a 44 round swatch with its name; the chosen one has a white ring, a
// stronger glow, a check and its name in bold in its own colour.
class ColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(const QString &name, QRgb color, QWidget *parent = nullptr);
    QRgb color() const { return _color; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return {60, 74}; } // kept in step with the card's grid

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QRgb _color;
    bool _selected = false;
    QVariantAnimation *_look;
};

// "Brand Colour": the eight presets, wrapping onto as many rows as the width needs.
class PdfBrandColorCard : public QWidget {
    Q_OBJECT
public:
    explicit PdfBrandColorCard(QWidget *parent = nullptr);
    QList<ColorSwatch *> swatches() const { return _swatches; }
    QRgb shown() const { return _shown; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void _show(QRgb color);
    void _place();
    int _columnsFor(int width) const;

    QList<ColorSwatch *> _swatches;
    QRgb _shown;
};

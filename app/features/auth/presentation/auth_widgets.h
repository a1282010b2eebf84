#pragma once

// Small pieces shared by the signed-out screens (onboarding, sign-in, code entry, profile setup):
// the gradient backdrop, the brand row, a two-part text link, the white panel and a label that
// cross-fades when its text changes.

#include "core/constants/app_text_styles.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace auth {

// The header gradient over `r`; with `circles`, two large faint white circles overlapping the edges.
void paintBackdrop(QPainter &p, const QRect &r, bool circles);

// The logo at `logoSize`, with the word "Dorvelta" in white next to it when `withWord`; centred
// unless `align` says left.
QWidget *brandRow(int logoSize, bool withWord, Qt::Alignment align = Qt::AlignHCenter);

// Holds `content` so that it scrolls when the window is smaller than it needs, instead of
// squeezing its fields; the screen's own backdrop shows through. Taller windows stretch the content.
QScrollArea *scrollingBody(QWidget *content);

// The ring drawn around a control that has the keyboard focus, just inside `r`.
void paintFocusRing(QPainter &p, const QRectF &r, const QColor &colour, qreal radius);

// Content that keeps a phone-like width in the middle of a wide desktop window.
inline constexpr int columnWidth = 460;

// A row that keeps `w` in the middle: it takes the full width up to `w`'s maximum width, with equal
// space on both sides beyond that.
QHBoxLayout *centredRow(QWidget *w);

// "Lead text" followed by an emphasised part, centred, on one line. Disabled links are drawn at half
// opacity and ignore presses.
class TextLink : public QAbstractButton {
    Q_OBJECT
public:
    TextLink(const QString &lead, const QString &emphasis, QWidget *parent = nullptr);
    void setTexts(const QString &lead, const QString &emphasis);
    void setColors(const QColor &lead, const QColor &emphasis);
    QString lead() const { return _lead; }
    QString emphasis() const { return _emphasis; }
    // The whole text as shown: lead followed by the emphasised part.
    QString fullText() const { return _lead + _emphasis; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QString _lead;
    QString _emphasis;
    QColor _leadColor;
    QColor _emphasisColor;
};

// White surface with rounded top corners, for the lower half of a gradient screen.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// Enter and Return press a focused text-like button as Space does.
bool clickOnEnter(QAbstractButton *button, QKeyEvent *e);

// A (multi-line) text that cross-fades to its new value, the new text sliding up by `slide` units.
class FadingText : public QWidget {
    Q_OBJECT
public:
    FadingText(const TextStyle &style, int durationMs, qreal slide, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    void setAlignment(Qt::Alignment a);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TextStyle _style;
    qreal _slide;
    Qt::Alignment _align = Qt::AlignLeft;
    QString _text;
    QString _previous;
    QVariantAnimation *_fade;
};

} // namespace auth

#pragma once

#include "core/tour/tour_keys.h"

#include <QPointer>
#include <QWidget>

class QEasingCurve;
class QVariantAnimation;

// Makes `child` a step of the guided tour under `key`. Outside the tour it shows the child
// unchanged; during its step the tour scope cuts it out of the cover with corners of `radius`.
class AppShowcase : public QWidget {
    Q_OBJECT
public:
    AppShowcase(TourKey &key, const QString &title, const QString &description, qreal radius, QWidget *child,
                QWidget *parent = nullptr);
    TourKey &targetKey() const { return *_key; }
    QWidget *child() const { return _child; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TourKey *_key;
    QWidget *_child;
};

// The tooltip of one step: a white card with the step's title and description and an arrow towards
// the target. It scales in when shown and then drifts gently to and from the target.
class TourTooltip : public QWidget {
    Q_OBJECT
public:
    static constexpr int arrow = 10;
    static constexpr int padding = 20;
    static constexpr int driftPixels = 4;

    explicit TourTooltip(QWidget *parent = nullptr);
    // Shows `title` and `description` `width` wide; the arrow at `arrowX` (in the tooltip's
    // coordinates) on its top edge when `below` the target, else on its bottom edge. Restarts the
    // scale-in. The size follows the text.
    void present(const QString &title, const QString &description, int width, int arrowX, bool below);
    // Where the tooltip rests; the drift moves it around this point.
    void setRestPosition(const QPoint &topLeft);
    QString title() const { return _title; }
    QString description() const { return _description; }
    bool pointsDown() const { return !_below; }
    qreal scale() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int _textHeight(int width) const;
    void _drift(qreal phase);

    QString _title;
    QString _description;
    int _arrowX = 0;
    bool _below = true;
    QPoint _rest;
    QVariantAnimation *_scaleIn;
    QVariantAnimation *_drifting;
};

// The tour over the shell: it dims the window, cuts the current target out of the cover and shows
// the step's tooltip. It moves on only when the user clicks or presses Enter, Space or the right
// arrow; Escape ends it for good, so a keyboard user is never stuck behind the cover. Passing the
// last step marks the tour done. A target that is not on screen is scrolled into view, or skipped
// when it cannot be shown.
class TourScope : public QWidget {
    Q_OBJECT
public:
    static constexpr int cutoutPadding = 6;
    static constexpr int tooltipMaxWidth = 320;

    explicit TourScope(QWidget *host);
    // The scope of the shell `w` lies in; nullptr outside a shell.
    static TourScope *of(QWidget *w);

    // Starts with the first of `keys` that can be shown; ignored while a tour runs.
    void start(const QList<TourKey *> &keys);
    bool isRunning() const { return _index >= 0; }
    // The key of the step on screen; nullptr when no tour runs.
    TourKey *currentKey() const;
    // The step's cut-out in this widget's coordinates (padding included).
    QRectF cutout() const { return _cutout; }
    TourTooltip *tooltip() const { return _tooltip; }

    void next();
    // Ends the tour now and marks it done.
    void dismiss();

signals:
    void stepShown(const QString &keyName);
    // `completed`: the last step was passed or the tour was dismissed (it is then marked done).
    void ended(bool completed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool _showStep(int index);
    void _showFrom(int index);
    void _end(bool markDone);
    // The target's visible rectangle in this widget, after scrolling it into view; empty when it
    // cannot be seen.
    QRect _visibleRect(QWidget *target) const;
    void _placeTooltip(const TourKey &key);
    // Keeps the cut-out on the target while it moves; a target that leaves the screen is skipped.
    void _followTarget(QWidget *target);
    void _replaceLater();

    QWidget *_host;
    QList<TourKey *> _keys;
    int _index = -1;
    int _shownSteps = 0;
    QRectF _cutout;
    TourTooltip *_tooltip;
    QList<QPointer<QWidget>> _followed;
    bool _replacePending = false;
};

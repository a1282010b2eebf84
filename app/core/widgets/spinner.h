#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// The indeterminate progress ring shared by buttons and loading faces.
void paintSpinner(QPainter *p, const QRectF &rect, qreal phase, const QColor &color, qreal stroke);

// A spinner widget that turns only while it is visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 36, QWidget *parent = nullptr);
    void setColor(const QColor &c);
    void setStroke(qreal stroke);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QVariantAnimation *_turn;
    int _diameter;
    QColor _color;
    qreal _stroke = 3.5;
};

/*
 * Draws an indeterminate progress ring and keeps it turning. paintSpinner turns a phase between 0
 * and 1 into an arc whose length swells and shrinks while its start rotates. Spinner feeds it from
 * a 1.4-second animation that loops, repaints on every tick, and runs only between show and hide.
 */
#include "core/widgets/spinner.h"

#include "core/constants/app_colors.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

void paintSpinner(QPainter *p, const QRectF &rect, qreal phase, const QColor &color, qreal stroke)
{
    // One turn of the ring per cycle while the arc grows and shrinks, like the platform spinners.
    const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    // The start moves back 540 degrees per cycle, and subtracting half the sweep keeps the arc
    // centred on that moving point: phase 0 gives sweep 40 and start -20, phase 0.5 gives sweep
    // 270 and start -405.
    const qreal start = -phase * 360 * 1.5 - sweep / 2;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // Inset by half the stroke so the pen's width stays inside the widget.
    const QRectF r = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // drawArc takes angles in sixteenths of a degree.
    p->drawArc(r, int(start * 16), int(sweep * 16));
    p->restore();
}

Spinner::Spinner(int diameter, QWidget *parent)
    : QWidget(parent), _turn(new QVariantAnimation(this)), _diameter(diameter), _color(AppColors::brand)
{
    setObjectName(QStringLiteral("spinner"));
    setAttribute(Qt::WA_TranslucentBackground);
    _turn->setStartValue(0.0);
    _turn->setEndValue(1.0);
    _turn->setDuration(1400);
    // A loop count of -1 repeats until hideEvent stops it.
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(diameter, diameter);
}

void Spinner::setColor(const QColor &c)
{
    _color = c;
    update();
}

void Spinner::setStroke(qreal stroke)
{
    _stroke = stroke;
    update();
}

QSize Spinner::sizeHint() const { return {_diameter, _diameter}; }

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSpinner(&p, QRectF(rect()), _turn->currentValue().toReal(), _color, _stroke);
}

void Spinner::showEvent(QShowEvent *) { _turn->start(); }
void Spinner::hideEvent(QHideEvent *) { _turn->stop(); }

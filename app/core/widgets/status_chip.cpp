/*
 * Paints a document status as a rounded pill. lookFor maps a status key to a label and two
 * colours, and the constructor and setStatus keep that look. sizeHint measures the label, and
 * paintEvent draws the pill and its text. After a change of status on a visible chip, the drawing
 * fades in and grows slightly about its centre while the enter animation runs.
 */
#include "core/widgets/status_chip.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QHash>
#include <QPainter>
#include <QVariantAnimation>

namespace {
QFont chipFont() { return AppFonts::font(AppFonts::inter, 11, 700, 0.2); }
constexpr int kPadX = 10;
constexpr int kHeight = 24;
} // namespace

StatusChip::Look StatusChip::lookFor(const QString &status)
{
    // Built once, on the first call, and shared by every chip.
    static const QHash<QString, Look> table = {
        {QStringLiteral("draft"), {QStringLiteral("Draft"), AppColors::muted, AppColors::chipGrey}},
        {QStringLiteral("unpaid"), {QStringLiteral("Unpaid"), AppColors::danger, AppColors::chipRose}},
        {QStringLiteral("partial"), {QStringLiteral("Partial"), AppColors::warning, AppColors::chipAmber}},
        {QStringLiteral("overdue"), {QStringLiteral("Overdue"), AppColors::danger, AppColors::chipRose}},
        {QStringLiteral("paid"), {QStringLiteral("Paid"), AppColors::brand, AppColors::chipSky}},
        {QStringLiteral("sent"), {QStringLiteral("Sent"), AppColors::brand, AppColors::chipLavender}},
        {QStringLiteral("accepted"), {QStringLiteral("Accepted"), AppColors::success, AppColors::chipMint}},
        {QStringLiteral("rejected"), {QStringLiteral("Rejected"), AppColors::rejected, AppColors::chipRed}},
        {QStringLiteral("expired"), {QStringLiteral("Expired"), AppColors::muted, AppColors::chipGrey}},
        {QStringLiteral("converted"), {QStringLiteral("Converted"), AppColors::brand, AppColors::chipSky}},
    };
    if (auto it = table.constFind(status); it != table.constEnd())
        return *it;
    // An unknown key labels itself: "void" shows "void" in muted grey, and an empty key shows an
    // empty pill.
    return {status, AppColors::muted, AppColors::chipGrey};
}

StatusChip::StatusChip(const QString &status, QWidget *parent)
    : QWidget(parent), _status(status), _look(lookFor(status)), _enter(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("statusChip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _enter->setDuration(200);
    _enter->setEasingCurve(QEasingCurve::OutCubic);
    _enter->setStartValue(0.0);
    _enter->setEndValue(1.0);
    connect(_enter, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void StatusChip::setStatus(const QString &status)
{
    // An unchanged status returns here, so setting the same value again does not replay the
    // animation.
    if (status == _status)
        return;
    _status = status;
    _look = lookFor(status);
    // A new label can change the width, so the layout must ask for sizeHint again.
    updateGeometry();
    // The constructor never starts the animation, so a chip's first appearance is not animated.
    if (isVisible())
        _enter->start();
    update();
}

QSize StatusChip::sizeHint() const
{
    // The width is the label's advance plus 10 pixels on each side plus 1: a 30-pixel label gives
    // a 51 by 24 chip.
    return {QFontMetrics(chipFont()).horizontalAdvance(_look.label) + 2 * kPadX + 1, kHeight};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // When the animation is not running, t is 1 and the chip is drawn plainly.
    const qreal t = _enter->state() == QAbstractAnimation::Running ? _enter->currentValue().toReal() : 1.0;
    if (t < 1) {
        // The scale goes from 0.96 to 1 along with the opacity: at t = 0.5 the chip is drawn at
        // 0.98 size and half opacity.
        const qreal scale = 0.96 + 0.04 * t;
        p.setOpacity(t);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    const QSize s = sizeHint();
    // The pill takes its size from sizeHint rather than the widget, sits at the left edge and is
    // centred vertically when the widget is taller.
    const QRectF pill(0, (height() - s.height()) / 2.0, s.width(), s.height());
    p.setPen(Qt::NoPen);
    p.setBrush(_look.pill);
    // A radius of half the height gives fully round ends.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(_look.text);
    p.setFont(chipFont());
    p.drawText(pill, Qt::AlignCenter, _look.label);
}

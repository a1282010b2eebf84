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
    static const QHash<QString, Look> table = {
        {QStringLiteral("draft"), {QStringLiteral("Draft"), QColor(0x8A90A6), QColor(0xF4F6FB)}},
        {QStringLiteral("unpaid"), {QStringLiteral("Unpaid"), QColor(0xC0245E), QColor(0xFDEBF1)}},
        {QStringLiteral("partial"), {QStringLiteral("Partial"), QColor(0xB06A00), QColor(0xFFF4E0)}},
        {QStringLiteral("paid"), {QStringLiteral("Paid"), QColor(0x3A3AE8), QColor(0xE8F5FF)}},
        {QStringLiteral("sent"), {QStringLiteral("Sent"), QColor(0x3A3AE8), QColor(0xEEF0FF)}},
        {QStringLiteral("accepted"), {QStringLiteral("Accepted"), QColor(0x1A7A4A), QColor(0xE8F8F0)}},
        {QStringLiteral("rejected"), {QStringLiteral("Rejected"), QColor(0xC02424), QColor(0xFDEBEB)}},
        {QStringLiteral("expired"), {QStringLiteral("Expired"), QColor(0x8A90A6), QColor(0xF4F6FB)}},
        {QStringLiteral("converted"), {QStringLiteral("Converted"), QColor(0x3A3AE8), QColor(0xE8F5FF)}},
    };
    if (auto it = table.constFind(status); it != table.constEnd())
        return *it;
    return {status, AppColors::muted, QColor(0xF4F6FB)};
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
    if (status == _status)
        return;
    _status = status;
    _look = lookFor(status);
    updateGeometry();
    if (isVisible())
        _enter->start();
    update();
}

QSize StatusChip::sizeHint() const
{
    return {QFontMetrics(chipFont()).horizontalAdvance(_look.label) + 2 * kPadX + 1, kHeight};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = _enter->state() == QAbstractAnimation::Running ? _enter->currentValue().toReal() : 1.0;
    if (t < 1) {
        const qreal scale = 0.96 + 0.04 * t;
        p.setOpacity(t);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    const QSize s = sizeHint();
    const QRectF pill(0, (height() - s.height()) / 2.0, s.width(), s.height());
    p.setPen(Qt::NoPen);
    p.setBrush(_look.pill);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(_look.text);
    p.setFont(chipFont());
    p.drawText(pill, Qt::AlignCenter, _look.label);
}

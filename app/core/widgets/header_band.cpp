/*
 * Paints a gradient band with rounded lower corners and builds the standard list-page header on
 * it. withTitles puts a back disc and a title-over-subtitle column in one row, wraps that row in a
 * ContentColumn so it lines up with the page content, and can hand the row back for extra
 * controls. The subtitle label belongs to the caller, which sets its text; this code only styles
 * it.
 */
#include "core/widgets/header_band.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

HeaderBand::HeaderBand(QWidget *parent) : QWidget(parent) {}

HeaderBand *HeaderBand::withTitles(const QString &title, QLabel *subtitle, std::function<void()> onBack, QHBoxLayout **row)
{
    auto *header = new HeaderBand;
    auto *outer = new QVBoxLayout(header);
    outer->setContentsMargins(0, 16, 0, 26);
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);

    // The back button runs onBack when pressed; the header is given as its parent.
    auto *back = headerBackButton(HeaderBack::Disc, header, std::move(onBack));
    line->addWidget(back, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("screenTitle"));
    // On a narrow window the title takes two lines rather than push what is beside it off the band.
    heading->setWordWrap(true);
    AppTextStyles::heading().withColor(Qt::white).applyTo(heading);
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(subtitle);
    texts->addWidget(heading);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    outer->addWidget(new ContentColumn(inner));
    // A null row pointer is allowed; the row then stays internal.
    if (row)
        *row = line;
    return header;
}

void HeaderBand::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr qreal radius = 28;
    const QRectF r = QRectF(rect());
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - radius);
    // Each quadratic curve uses the corner point as its control, so each lower corner turns over
    // 28 px along both edges; the top corners stay square.
    path.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
    path.lineTo(r.left() + radius, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
    path.closeSubpath();
    p.fillPath(path, AppTheme::headerGradient(r));
}

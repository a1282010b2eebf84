/*
 * Builds the placeholder shown in place of an empty list: an IconDisc, a title label and a wrapped
 * message stacked in one centred column. The constructor keeps the three strings in fields for the
 * accessors and lays out the child widgets once. IconDisc paints its own disc and icon, so no
 * image asset is needed for the circle.
 */
#include "core/widgets/empty_state.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The icon on a brand-tinted disc.
class IconDisc : public QWidget {
public:
    // Fixed at 84 px so the 36 px icon drawn at offset 24 sits centred on the disc: 24 + 36 + 24 =
    // 84.
    explicit IconDisc(const QString &icon) : _icon(icon) { setFixedSize(84, 84); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.08));
        p.drawEllipse(QRectF(rect()));
        AppIcon::paint(&p, QRectF(24, 24, 36, 36), _icon, AppColors::withOpacity(AppColors::brand, 0.7));
    }

private:
    QString _icon;
};

} // namespace

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &message, QWidget *parent)
    : QWidget(parent), _icon(icon), _title(title), _message(message)
{
    setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 48, 24, 48);
    col->setSpacing(0);
    // Stretch 1 above and 2 below puts the group a little above the middle: of any spare height,
    // one third goes above and two thirds below.
    col->addStretch(1);
    col->addWidget(new IconDisc(icon), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto *head = new QLabel(title);
    head->setObjectName(QStringLiteral("emptyTitle"));
    head->setAlignment(Qt::AlignCenter);
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(head);
    col->addWidget(head);
    col->addSpacing(6);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("emptyMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    AppTextStyles::muted().applyTo(text);
    col->addWidget(text);
    col->addStretch(2);
}

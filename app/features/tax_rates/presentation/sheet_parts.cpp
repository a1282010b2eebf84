#include "features/tax_rates/presentation/sheet_parts.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppColors::brand : AppColors::handle);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setBrush(AppColors::surface);
    const qreal d = height() - 6;
    p.drawEllipse(QRectF(isChecked() ? width() - d - 3 : 3, 3, d, d));
}

namespace sheetparts {

QWidget *titleRow(const QString &icon, const QString &title)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 4);
    h->setSpacing(12);
    auto *tile = new IconTile(icon, AppColors::brand);
    tile->setFixedSize(40, 40);
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).applyTo(label);
    h->addWidget(tile);
    h->addWidget(label, 1);
    return row;
}

QWidget *subHeading(const QString &text)
{
    auto *label = new QLabel(text);
    AppTextStyles::muted().withSize(12).withWeight(700).applyTo(label);
    label->setContentsMargins(0, 6, 0, 0);
    return label;
}

QWidget *switchRow(const QString &label, const QString &explanation, QAbstractButton **button)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(label);
    AppTextStyles::body().withWeight(600).withColor(AppColors::ink).applyTo(title);
    auto *line = new QLabel(explanation);
    AppTextStyles::muted().withSize(12).applyTo(line);
    texts->addWidget(title);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    auto *toggle = new SwitchButton;
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [toggle] { toggle->update(); });
    h->addWidget(toggle);
    *button = toggle;
    return row;
}

std::function<void(bool)> disableWhileBusy(QWidget *button)
{
    QPointer<QWidget> target = button;
    return [target](bool busy) {
        if (target)
            target->setEnabled(!busy);
    };
}

} // namespace sheetparts

/*
 * Lays out a fixed 60-pixel bar in one horizontal row: an optional round back button, a title that
 * stretches, and actions added at the right. The bar paints its own surface and a one-pixel bottom
 * line. The back button draws a hover disc, a focus ring and an arrow icon by itself.
 */
#include "core/widgets/app_bar.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("backButton"));
        setFixedSize(40, 40);
        EnterKey::presses(this);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("Back"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The hover disc depends on WA_Hover, set in the constructor, which makes the button
        // repaint on enter and leave.
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::background);
            p.drawEllipse(QRectF(rect()));
        }
        if (hasFocus()) {
            p.setPen(QPen(AppColors::brand, 2));
            p.setBrush(Qt::NoBrush);
            // The ring is inset by 1 so the 2-pixel pen stays inside the 40×40 rect and is not
            // clipped.
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // (40 − 22) / 2 = 9 centres the 22-pixel icon.
        AppIcon::paint(&p, QRectF(9, 9, 22, 22), QStringLiteral("arrow-back"), AppColors::text);
    }
};
} // namespace

AppBar::AppBar(const QString &title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), _title(new QLabel(title)), _row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(60);
    _title->setObjectName(QStringLiteral("appBarTitle"));
    AppTextStyles::sectionTitle().applyTo(_title);
    // The left margin is 8 when the back arrow leads the row and 20 when the title does.
    _row->setContentsMargins(onBack ? 8 : 20, 0, 12, 0);
    _row->setSpacing(6);
    if (onBack) {
        auto *back = new BackButton(this);
        // The lambda holds its own copy of onBack. Using `this` as context drops the connection
        // when the bar is destroyed.
        connect(back, &QAbstractButton::clicked, this, [onBack] { onBack(); });
        _row->addWidget(back);
    }
    // Stretch 1 lets the title take the spare width, which pushes later actions to the right edge.
    _row->addWidget(_title, 1);
}

void AppBar::setTitle(const QString &title) { _title->setText(title); }
QString AppBar::title() const { return _title->text(); }
// Actions are appended in call order, so the last one added is rightmost.
void AppBar::addAction(QWidget *action) { _row->addWidget(action); }

void AppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::line);
}

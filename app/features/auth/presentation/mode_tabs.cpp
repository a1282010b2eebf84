/*
 * Draws a two-tab switch: two transparent text buttons sit side by side on a rounded track, and
 * the widget itself paints a white pill under the active one. Where the pill sits comes from
 * `_slide`, a 0..1 value that is read while the animation runs and taken from `_signup` otherwise.
 * Pressing a tab only emits `tabTapped`. The owner must call `setSignup` to move the pill and
 * restyle the text, because each tab asks the switch whether it is active each time it paints.
 */
#include "features/auth/presentation/mode_tabs.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "features/auth/presentation/auth_widgets.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Space between the track's edge and the tabs and pill, on all four sides.
constexpr int kInset = 4;

// A tab is only text: the pill under it is painted by the switch.
class Tab : public QAbstractButton {
public:
    Tab(const QString &label, std::function<bool()> active, QWidget *parent) : QAbstractButton(parent), _active(std::move(active))
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool active = _active();
        // The active tab gets bold dark text and the other gets lighter muted text. The focus ring
        // below uses radius 11, the same as the pill.
        p.setFont(AppFonts::font(AppFonts::inter, 14.5, active ? 700 : 500));
        p.setPen(active ? AppColors::text : AppColors::muted);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            auth::paintFocusRing(p, QRectF(rect()), AppColors::brand, 11);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!auth::clickOnEnter(this, e))
            QAbstractButton::keyPressEvent(e);
    }

private:
    std::function<bool()> _active;
};

} // namespace

ModeTabs::ModeTabs(QWidget *parent) : QWidget(parent), _slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("modeTabs"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _loginButton = _tab(QStringLiteral("Log in"), false);
    _loginButton->setObjectName(QStringLiteral("loginTab"));
    _signupButton = _tab(QStringLiteral("Sign up"), true);
    _signupButton->setObjectName(QStringLiteral("signupTab"));

    _slide->setDuration(300);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    _slide->setStartValue(0.0);
    _slide->setEndValue(0.0);
    connect(_slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QAbstractButton *ModeTabs::_tab(const QString &label, bool signup)
{
    // The predicate reads `_signup` only when the tab paints, so any change to `_signup` has to be
    // followed by a repaint of both tabs.
    auto *tab = new Tab(label, [this, signup] { return _signup == signup; }, this);
    connect(tab, &QAbstractButton::clicked, this, [this, signup] { emit tabTapped(signup); });
    return tab;
}

void ModeTabs::setSignup(bool signup, bool animate)
{
    if (signup == _signup)
        return;
    _signup = signup;
    // If a slide is still running, the new one starts from where the pill is now, so a quick
    // reversal does not jump. Otherwise it starts from the opposite end: switching to sign-up runs
    // from 0 to 1.
    const qreal from = _slide->state() == QAbstractAnimation::Running ? _slide->currentValue().toReal() : (signup ? 0.0 : 1.0);
    _slide->stop();
    _slide->setStartValue(from);
    _slide->setEndValue(signup ? 1.0 : 0.0);
    // With duration 0 the animation ends at once, and `paintEvent` then places the pill from
    // `_signup` alone.
    _slide->setDuration(animate ? 300 : 0);
    _slide->start();
    _loginButton->update();
    _signupButton->update();
    update();
}

void ModeTabs::resizeEvent(QResizeEvent *)
{
    // Integer halves: at width 320 each tab is 156 wide, "Log in" sits at x 4 and "Sign up" at x
    // 160, and both are 40 high. An odd width leaves one spare pixel on the right.
    const int half = (width() - 2 * kInset) / 2;
    _loginButton->setGeometry(kInset, kInset, half, height() - 2 * kInset);
    _signupButton->setGeometry(kInset + half, kInset, half, height() - 2 * kInset);
}

void ModeTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::track);
    p.drawRoundedRect(QRectF(rect()), 14, 14);

    // The pill's x is 4 + t × half. At width 320, t = 0.5 gives x = 82, halfway between the tabs.
    const qreal t = _slide->state() == QAbstractAnimation::Running ? _slide->currentValue().toReal() : (_signup ? 1.0 : 0.0);
    const qreal half = (width() - 2 * kInset) / 2.0;
    const QRectF pill(kInset + t * half, kInset, half, height() - 2 * kInset);
    // A faint black copy 1.5 lower is painted first, so it shows as a thin shadow under the white
    // pill.
    p.setBrush(QColor(0, 0, 0, 14));
    p.drawRoundedRect(pill.translated(0, 1.5), 11, 11);
    p.setBrush(Qt::white);
    p.drawRoundedRect(pill, 11, 11);
}

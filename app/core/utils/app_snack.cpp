/*
 * Shows a short-lived coloured notice with an icon and a message over a window, one at a time.
 * show() deletes any notice already on that window before creating a Notice. The Notice places
 * itself and fades and slides in over 180 ms. It is placed again whenever the window resizes or
 * relayouts, and it deletes itself after AppSnack::lifetimeMs. current() and currentMessage() find
 * the notice by its object name and read the message back from its accessible name.
 */
#include "core/utils/app_snack.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace {

constexpr int kSide = 16;
constexpr int kBottom = 20;
constexpr int kPad = 14;
constexpr int kIcon = 18;
constexpr int kGap = 10;

QFont noticeFont() { return AppFonts::font(AppFonts::inter, 13, 500); }

class Notice : public QWidget {
public:
    // The window owns the notice; keepClear widgets are held through QPointer so that one deleted
    // later is simply skipped by covers().
    Notice(QWidget *window, const QColor &colour, const QString &icon, const QString &message, const QList<QWidget *> &keepClear)
        : QWidget(window), _colour(colour), _icon(icon), _message(message), _appear(new QVariantAnimation(this))
    {
        // This object name is how show() and current() find notices among the window's children.
        setObjectName(QStringLiteral("appSnack"));
        for (QWidget *w : keepClear)
            _keepClear << QPointer<QWidget>(w);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        // currentMessage() reads the message back from here.
        setAccessibleName(message);
        window->installEventFilter(this);
        _appear->setDuration(180);
        _appear->setEasingCurve(QEasingCurve::OutCubic);
        _appear->setStartValue(0.0);
        _appear->setEndValue(1.0);
        connect(_appear, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        place();
        show();
        raise();
        _appear->start();
        // The timer is tied to this notice, so deleting the notice early for a newer one also
        // cancels its timer.
        QTimer::singleShot(AppSnack::lifetimeMs, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Returning false lets the window handle every event as usual.
        if (watched == parent() && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
            place();
        else if (watched == parent() && e->type() == QEvent::ChildAdded)
            raise(); // stay above pages that the router adds later
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Once the animation stops, t stays 1; while it runs, the card rises 8 px from below and
        // fades in.
        const qreal t = _appear->state() == QAbstractAnimation::Running ? _appear->currentValue().toReal() : 1.0;
        p.setOpacity(t);
        p.translate(0, (1 - t) * 8);
        // The bottom 4 px are left for the shadow, drawn 3 px lower than the card.
        const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(box.translated(0, 3), 12, 12);
        p.setBrush(_colour);
        p.drawRoundedRect(box, 12, 12);
        const QRectF text = textRect(box);
        AppIcon::paint(&p, QRectF(kPad, box.center().y() - kIcon / 2.0, kIcon, kIcon), _icon, Qt::white);
        p.setPen(Qt::white);
        p.setFont(noticeFont());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _message);
    }

private:
    QRectF textRect(const QRectF &box) const
    {
        return box.adjusted(kPad + kIcon + kGap, kPad, -kPad, -kPad);
    }
    void place()
    {
        auto *w = parentWidget();
        // Full width, 16 in from either side of the window.
        const int width = w->width() - 2 * kSide;
        const int textWidth = width - 2 * kPad - kIcon - kGap;
        // A 10000 px tall box lets the text wrap freely so only its height is measured. A 400 px
        // window gives width 368 and textWidth 312.
        const QRect bounds = QFontMetrics(noticeFont()).boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, _message);
        // One line about 17 px high gives max(18, 17) + 28 + 4 = 50.
        const int h = qMax(kIcon, bounds.height()) + 2 * kPad + 4;
        // The +4 cancels the shadow band, so the coloured card ends exactly kBottom above the
        // window's bottom edge.
        const QRect bottom(kSide, w->height() - kBottom - h + 4, width, h);
        const QRect top(kSide, kBottom, width, h);
        // The notice goes to the top only when the bottom would cover a keepClear widget and the
        // top would not; if both are covered, it stays at the bottom.
        setGeometry(!covers(bottom) || covers(top) ? bottom : top);
    }
    bool covers(const QRect &r) const
    {
        auto *w = parentWidget();
        for (const QPointer<QWidget> &c : _keepClear)
            if (c && c->isVisible() && c->window() == w && r.intersects(QRect(c->mapTo(w, QPoint(0, 0)), c->size())))
                return true;
        return false;
    }

    QColor _colour;
    QString _icon;
    QString _message;
    QList<QPointer<QWidget>> _keepClear;
    QVariantAnimation *_appear;
};

// A null context gives no host, so show() does nothing and current() returns nullptr.
QWidget *hostOf(QWidget *context) { return context ? context->window() : nullptr; }

void show(QWidget *context, const QColor &colour, const QString &icon, const QString &message, const QList<QWidget *> &keepClear)
{
    QWidget *host = hostOf(context);
    if (!host)
        return;
    // Deleted now rather than later, so a second notice never shares the screen with the first.
    for (QWidget *old : host->findChildren<QWidget *>(QStringLiteral("appSnack"), Qt::FindDirectChildrenOnly))
        delete old;
    new Notice(host, colour, icon, message, keepClear);
}

} // namespace

namespace AppSnack {

void error(QWidget *context, const QString &message, const QList<QWidget *> &keepClear)
{
    show(context, AppColors::danger, QStringLiteral("error-outline"), message, keepClear);
}

void success(QWidget *context, const QString &message, const QList<QWidget *> &keepClear)
{
    show(context, AppColors::success, QStringLiteral("check-circle-outline"), message, keepClear);
}

QWidget *current(QWidget *context)
{
    QWidget *host = hostOf(context);
    if (!host)
        return nullptr;
    const auto all = host->findChildren<QWidget *>(QStringLiteral("appSnack"), Qt::FindDirectChildrenOnly);
    // Since show() removes older notices, this is normally the only one.
    return all.isEmpty() ? nullptr : all.last();
}

QString currentMessage(QWidget *context)
{
    QWidget *n = current(context);
    return n ? n->accessibleName() : QString();
}

} // namespace AppSnack

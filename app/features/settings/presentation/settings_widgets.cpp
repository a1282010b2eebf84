/*
 * Implements the painted pieces of the settings screens: shared helpers for the card, the focus
 * ring and Enter-to-click, a grid that reflows between one and two columns, label/value rows,
 * chevron rows sized by height-for-width, the logo box and the gradient hero card. SettingsRow,
 * LogoBox and the logo pill all send Enter through clickOnEnter and draw focus with
 * paintFocusRing, so keyboard use matches across them. HeroCard owns a LogoBox and a pill; a press
 * on either becomes one logoRequested signal unless the box reports an upload, and
 * HeroCard::setUploading both veils the box and disables the pill.
 */
#include "features/settings/presentation/settings_widgets.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/section_card.h"
#include "core/widgets/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace settingsui {

// Paints a faint brand-tinted shadow shifted 3px down, then the white card over it with its bottom
// raised 2.5px so the shadow shows as a lower edge; the half-pixel inset keeps the 1px border
// sharp. Pen, brush and hints are left changed, so callers set their own afterwards.
void paintCard(QPainter &p, const QRectF &r, const QColor &border)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(AppColors::brand, 0.05));
    p.drawRoundedRect(r.adjusted(1, 3, -1, 0), 18, 18);
    p.setBrush(AppColors::surface);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -2.5), 18, 18);
}

// Returns true for Enter or Return even on a disabled button, so the caller does not pass those
// keys on; any other key returns false and reaches the base handler, where Space presses the
// button.
bool clickOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (button->isEnabled())
        button->animateClick();
    return true;
}

void paintFocusRing(QPainter &p, const QRectF &r, qreal radius, const QColor &color)
{
    // Saving and restoring keeps the caller's pen and brush; the 1px inset keeps the 2px pen
    // inside r.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

} // namespace settingsui

// ---- FieldGrid

FieldGrid::FieldGrid(QList<QWidget *> items, QWidget *parent) : QWidget(parent), _items(std::move(items))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    // _columns starts at 0, so this first call always places the items, in one column until a
    // resize measures the real width.
    _arrange(1);
}

void FieldGrid::_arrange(int columns)
{
    // Skipping an unchanged count avoids re-adding every widget on each resize.
    if (columns == _columns)
        return;
    _columns = columns;
    auto *grid = static_cast<QGridLayout *>(layout());
    for (QWidget *w : _items)
        grid->removeWidget(w);
    // Five items in two columns land at (0,0), (0,1), (1,0), (1,1), (2,0); in one column each
    // takes its own row.
    for (int i = 0; i < _items.size(); ++i)
        grid->addWidget(_items.at(i), i / columns, i % columns);
    // At most two columns exist; in one-column mode the second column's stretch is cleared so it
    // takes no space.
    for (int c = 0; c < 2; ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void FieldGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A width of 620 or more gives two columns, 619 gives one.
    _arrange(width() >= twoColumnWidth ? 2 : 1);
}

// ---- InfoRow

namespace {

// A 34×34 tile whose 18px icon is centred by an 8px inset on each side (8 + 18 + 8 = 34).
class PaleIcon : public QWidget {
public:
    explicit PaleIcon(const QString &icon) : _icon(icon) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.07));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        AppIcon::paint(&p, QRectF(8, 8, 18, 18), _icon, AppColors::withOpacity(AppColors::brand, 0.65));
    }

private:
    QString _icon;
};

} // namespace

InfoRow::InfoRow(const QString &icon, const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent), _label(label), _value(new QLabel(value))
{
    setObjectName(QStringLiteral("infoRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new PaleIcon(icon), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new QLabel(label);
    AppTextStyles::muted().withSize(12).applyTo(caption);
    _value->setObjectName(QStringLiteral("infoValue"));
    _value->setWordWrap(true);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::body().withWeight(600).withColor(AppColors::ink).applyTo(_value);
    texts->addWidget(caption);
    texts->addWidget(_value);
    row->addLayout(texts, 1);
}

QString InfoRow::value() const { return _value->text(); }

// ---- SettingsRow

SettingsRow::SettingsRow(const QString &icon, const QString &title, const QString &subtitle, bool danger, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _subtitle(subtitle), _accent(danger ? AppColors::danger : AppColors::brand),
      _danger(danger)
{
    // The title is kept as the button's text, which is both the accessible name and the painted
    // title.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // A fixed vertical policy with height-for-width makes layouts ask heightForWidth, so a
    // wrapping subtitle gets the height it needs at the real width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsRow::setCarded(bool carded)
{
    _carded = carded;
    // Carding changes both the padding and the text width, so the row's height hint must be
    // recomputed.
    updateGeometry();
    update();
}

QRectF SettingsRow::_textBox(qreal width) const
{
    const qreal pad = _carded ? 16 : 0;
    // Text starts after the padding, the 34px tile and a 14px gap, and stops 30px short of the
    // right padding to leave room for the chevron; carded at 360px wide this gives left 64 and
    // width 360 − 32 − 34 − 14 − 30 = 250. Only the horizontal span is used.
    return QRectF(pad + 34 + 14, 0, width - 2 * pad - 34 - 14 - 30, 0);
}

int SettingsRow::heightForWidth(int width) const
{
    // A floor of 80 keeps the subtitle measured against a usable width when the row is very
    // narrow.
    const qreal textWidth = std::max<qreal>(80, _textBox(width).width());
    qreal h = QFontMetricsF(AppFonts::font(AppFonts::inter, 15, 600)).height();
    if (!_subtitle.isEmpty())
        h += 3 + QFontMetricsF(AppFonts::font(AppFonts::inter, 12.5))
                     .boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap, _subtitle)
                     .height();
    // At least the 34px tile, plus 28px of vertical padding on a card or 12px flat.
    return std::max(34, qCeil(h)) + (_carded ? 28 : 12);
}

// 360 is only a nominal width; layouts use heightForWidth with the real one.
QSize SettingsRow::sizeHint() const { return {360, heightForWidth(360)}; }

void SettingsRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (_carded)
        settingsui::paintCard(p, r, _danger ? AppColors::withOpacity(AppColors::danger, 0.25) : AppColors::line);
    if (_hovered || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(_accent, isDown() ? 0.08 : 0.04));
        // On a card the highlight is inset to stay inside the border and above the raised lower
        // edge; flat rows use the whole rect with a smaller radius.
        p.drawRoundedRect(_carded ? r.adjusted(1, 1, -1, -3) : r, _carded ? 18 : 10, _carded ? 18 : 10);
    }
    if (hasFocus())
        settingsui::paintFocusRing(p, _carded ? r.adjusted(0, 0, 0, -2) : r, _carded ? 18 : 10, _accent);

    const qreal pad = _carded ? 16 : 0;
    const QRectF tile(pad, (r.height() - 34) / 2, 34, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_accent, 0.10));
    p.drawRoundedRect(tile, 10, 10);
    AppIcon::paint(&p, tile.adjusted(8, 8, -8, -8), _icon, _accent);

    QRectF text = _textBox(r.width());
    const QFont titleFont = AppFonts::font(AppFonts::inter, 15, 600);
    const QFont subFont = AppFonts::font(AppFonts::inter, 12.5);
    const qreal titleH = QFontMetricsF(titleFont).height();
    // Measured with the same font and wrap width as heightForWidth, so the painted block fits the
    // height the row asked for.
    const qreal subH = _subtitle.isEmpty() ? 0
        : QFontMetricsF(subFont).boundingRect(QRectF(0, 0, text.width(), 1000), Qt::TextWordWrap, _subtitle).height();
    // Centres title and subtitle as one block: with height 64, title 20 and subtitle 16, y = (64 −
    // 20 − 19) / 2 = 12.5.
    qreal y = (r.height() - titleH - (subH > 0 ? subH + 3 : 0)) / 2;
    p.setFont(titleFont);
    p.setPen(_danger ? AppColors::danger : AppColors::ink);
    p.drawText(QRectF(text.left(), y, text.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(this->text(), Qt::ElideRight, text.width()));
    if (subH > 0) {
        p.setFont(subFont);
        p.setPen(AppColors::muted);
        p.drawText(QRectF(text.left(), y + titleH + 3, text.width(), subH), Qt::TextWordWrap, _subtitle);
    }
    // The chevron sits in the 30px right margin that _textBox reserves.
    AppIcon::paint(&p, QRectF(r.width() - pad - 20, (r.height() - 20) / 2, 20, 20), QStringLiteral("chevron-right"),
                   _danger ? AppColors::withOpacity(AppColors::danger, 0.6) : AppColors::muted);
}

void SettingsRow::keyPressEvent(QKeyEvent *e)
{
    if (!settingsui::clickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

void SettingsRow::enterEvent(QEnterEvent *)
{
    // WA_Hover makes these enter and leave events arrive; _hovered drives the hover tint in
    // paintEvent.
    _hovered = true;
    update();
}

void SettingsRow::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

// ---- LogoBox

namespace {
constexpr int kBox = 72;
constexpr int kBadge = 26;
} // namespace

LogoBox::LogoBox(QWidget *parent) : QAbstractButton(parent), _mark(new AppLogo(44, true, this)), _spinner(new Spinner(26, this))
{
    setObjectName(QStringLiteral("logoBox"));
    setAccessibleName(QStringLiteral("Business logo"));
    // The widget reaches half a badge past the box to the right and below, 72 + 13 = 85, so the
    // corner badge is not cut off.
    setFixedSize(kBox + kBadge / 2, kBox + kBadge / 2);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Centres the 44px mark in the 72px box at offset 14; the 26px spinner gets offset 23 the same
    // way.
    _mark->move((kBox - 44) / 2, (kBox - 44) / 2);
    // Clicks pass through the mark and the spinner to the box button.
    _mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->setColor(Qt::white);
    _spinner->setStroke(3);
    _spinner->move((kBox - 26) / 2, (kBox - 26) / 2);
    _spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _spinner->hide();
}

void LogoBox::setImage(const QImage &image)
{
    _image = image;
    // The app's mark shows only while there is no image.
    _mark->setVisible(image.isNull());
    update();
}

void LogoBox::setUploading(bool uploading)
{
    _uploading = uploading;
    _spinner->setVisible(uploading);
    _spinner->raise();
    // Only the cursor changes here; the box stays enabled, and HeroCard ignores its presses while
    // isUploading is true.
    setCursor(uploading ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void LogoBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, kBox, kBox);
    QPainterPath clip;
    clip.addRoundedRect(box, 18, 18);
    p.setPen(Qt::NoPen);
    // A translucent fill sits behind the mark, an opaque white one behind an image so transparent
    // logos show on white.
    p.setBrush(_image.isNull() ? AppColors::withOpacity(Qt::white, 0.16) : QColor(Qt::white));
    p.drawPath(clip);
    if (!_image.isNull()) {
        // Cover the box: scale to fill, cut what sticks out.
        const QSizeF s = QSizeF(_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.save();
        p.setClipPath(clip);
        // A 200×100 image scales to 144×72 and is drawn from x = −36; the clip path cuts the
        // overflow.
        p.drawImage(QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height()), _image);
        p.restore();
    }
    // The veil is drawn after the image so it darkens it.
    if (_uploading) {
        p.setBrush(AppColors::withOpacity(Qt::black, 0.45));
        p.drawPath(clip);
    }
    if (hasFocus())
        settingsui::paintFocusRing(p, box.adjusted(-1, -1, 1, 1), 19, Qt::white);
    // The badge spans 57 to 83 on each axis, straddling the box corner and inside the 85px widget.
    const QRectF badge(kBox - kBadge / 2.0 - 2, kBox - kBadge / 2.0 - 2, kBadge, kBadge);
    p.setBrush(Qt::white);
    p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.25), 1));
    p.drawEllipse(badge);
    AppIcon::paint(&p, badge.adjusted(6, 6, -6, -6), QStringLiteral("settings-camera"), AppColors::brand);
}

void LogoBox::keyPressEvent(QKeyEvent *e)
{
    if (!settingsui::clickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

// ---- HeroCard

namespace {

class LogoPill : public QAbstractButton {
public:
    LogoPill()
    {
        setObjectName(QStringLiteral("logoPill"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(AppFonts::font(AppFonts::inter, 12, 600));
        // The pill's width follows its text plus 14px on each side; at 28px high, the radius of
        // half the height gives round ends.
        return {fm.horizontalAdvance(text()) + 28, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(Qt::white, isDown() ? 0.32 : underMouse() ? 0.26 : 0.2));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        if (hasFocus())
            settingsui::paintFocusRing(p, r, r.height() / 2, Qt::white);
        p.setFont(AppFonts::font(AppFonts::inter, 12, 600));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, text());
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!settingsui::clickOnEnter(this, e))
            QAbstractButton::keyPressEvent(e);
    }
};

} // namespace

HeroCard::HeroCard(QWidget *parent)
    : QWidget(parent), _logo(new LogoBox), _name(new QLabel), _owner(new QLabel), _pill(new LogoPill)
{
    setObjectName(QStringLiteral("heroCard"));
    auto *row = new QHBoxLayout(this);
    // The row's 7px bottom margin plus the text column's 13px puts the texts 20px from the bottom,
    // while the logo widget, which already hangs 13px below its box for the badge, keeps the box
    // itself 20px up.
    row->setContentsMargins(20, 20, 20, 20 - 13);
    row->setSpacing(16);
    row->addWidget(_logo, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 13);
    texts->setSpacing(4);
    _name->setObjectName(QStringLiteral("heroName"));
    AppTextStyles::heading().withColor(Qt::white).withSize(20).applyTo(_name);
    _name->setMinimumWidth(40);
    // An ignored horizontal policy lets the name shrink below its text width; _elideName then fits
    // the text.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _owner->setObjectName(QStringLiteral("heroOwner"));
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(_owner);
    _owner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addStretch(1);
    texts->addWidget(_name);
    texts->addWidget(_owner);
    texts->addSpacing(6);
    texts->addWidget(_pill, 0, Qt::AlignLeft);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // Both buttons share one handler; the upload check drops presses on the box, which stays
    // enabled while uploading.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(_logo), _pill})
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (!_logo->isUploading())
                emit logoRequested();
        });
    // Starts with the placeholder name, an empty owner and "Add logo".
    setBusiness(std::nullopt);
}

void HeroCard::setBusiness(const std::optional<Business> &business)
{
    _fullName = business ? business->name : QStringLiteral("Your business");
    _owner->setText(business ? business->ownerName : QString());
    // The pill reads "Change logo" only when a logo address is present and not empty.
    const bool hasLogo = business && business->logoUrl && !business->logoUrl->isEmpty();
    _pill->setText(hasLogo ? QStringLiteral("Change logo") : QStringLiteral("Add logo"));
    _pill->setAccessibleName(_pill->text());
    // The pill's width depends on its text, so its size hint must be refreshed.
    _pill->updateGeometry();
    _elideName();
}

void HeroCard::setUploading(bool uploading)
{
    _logo->setUploading(uploading);
    _pill->setEnabled(!uploading);
}

void HeroCard::_elideName()
{
    // Elides to the label's width, at least 40; the full name stays in the tooltip and in
    // nameText.
    _name->setText(_name->fontMetrics().elidedText(_fullName, Qt::ElideRight, std::max(40, _name->width())));
    _name->setToolTip(_fullName);
}

void HeroCard::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The label width changes with the card, so the name is elided again.
    _elideName();
}

void HeroCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, AppColors::headerStart);
    g.setColorAt(0.55, AppColors::headerMiddle);
    g.setColorAt(1, AppColors::headerEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 22, 22);
    // Two faint circles give the card the depth of the dashboard banner.
    p.setBrush(AppColors::withOpacity(Qt::white, 0.05));
    // Clipping to the card's rectangle cuts off the parts of the circles that reach past its
    // edges.
    p.setClipRect(r);
    p.drawEllipse(QPointF(r.right() - 30, r.top() + 10), 90, 90);
    p.drawEllipse(QPointF(r.right() - 120, r.bottom() + 20), 50, 50);
}

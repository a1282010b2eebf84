/*
 * Draws one client as a single painted card and turns a left click released inside it, or Return,
 * Enter or Space, into tapped(). The constructor works out the initials, accent colour, chips and
 * whether a contact line shows, once. sizeHint and paintEvent derive the same text block from
 * those values, so the fixed height set at construction matches what is painted. The hover and
 * press flags set by the event handlers only change the fill and border colours. All cards share
 * one static set of fonts.
 */
#include "features/clients/presentation/client_card.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/widgets/app_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <array>

namespace {

// Layout sizes in pixels, shared by sizeHint and paintEvent. A card with a contact and chips is
// 2*14 + max(46, 20+18+6+18) = 90 high; a card with only a name is 2*14 + max(46, 20) = 74.
constexpr int kPad = 14;
constexpr int kTile = 46;
constexpr int kNameHeight = 20;
constexpr int kContactHeight = 18;
constexpr int kChipsHeight = 18;
constexpr int kChipIcon = 13;

// Fonts are made once: a long list paints many cards per frame.
struct CardFonts {
    QFont initials = AppFonts::font(AppFonts::spaceGrotesk, 16, 700);
    QFont name = AppFonts::font(AppFonts::inter, 15, 700);
    QFont contact = AppFonts::font(AppFonts::inter, 13);
    QFont chip = AppFonts::font(AppFonts::inter, 12, 500);
};

// A function-local static is built on the first call, which is the first paint, and the language
// makes that initialisation happen once even across threads.
const CardFonts &fonts()
{
    static const CardFonts f;
    return f;
}

// A null value or a value of only whitespace counts as absent. The contact line and the chips use
// this same rule, so sizeHint and paintEvent agree on which lines exist.
bool hasText(const std::optional<QString> &v) { return v && !v->trimmed().isEmpty(); }

} // namespace

// The members initialise in declaration order with _client first, so the later initialisers read
// the moved-in _client and not the moved-from parameter.
ClientCard::ClientCard(Client client, QWidget *parent)
    : QWidget(parent), _client(std::move(client)), _initials(initials(_client.name)), _accent(accentColor(_client.name)),
      _chips(chipsOf(_client)), _hasContact(hasText(_client.contactName))
{
    setObjectName(QStringLiteral("clientCard"));
    setAccessibleName(_client.name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // The rounded corners and the translucent shadow leave pixels unpainted, so the parent must
    // show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Nothing on the card changes after construction, so the height is fixed here once; a card
    // whose fields could change would need this recomputed.
    setFixedHeight(sizeHint().height());
}

QString ClientCard::initials(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = name.trimmed();
    // A run of whitespace splits words and empty pieces are dropped: "  ada  lovelace " gives
    // "AL", "Acme" gives "AC", "x" gives "X" and an empty name gives "".
    const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() >= 2)
        return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
    return trimmed.left(2).toUpper();
}

QColor ClientCard::accentColor(const QString &name)
{
    static const std::array<QColor, 6> palette = {AppColors::tileIndigo, AppColors::success, AppColors::warning,
                                                  AppColors::danger,     AppColors::tileTeal, AppColors::tileViolet};
    // A nameless client (the service never returns one for clients made here) takes the first.
    if (name.isEmpty())
        return palette[0];
    // Example: "Acme" starts with 'A' (65), and 65 % 6 = 5 picks the sixth colour; "acme" gives 97
    // % 6 = 1, the second. The name is not trimmed, so a leading space also picks a colour.
    return palette[name.at(0).unicode() % palette.size()];
}

QList<ClientCard::InfoChip> ClientCard::chipsOf(const Client &c)
{
    QList<InfoChip> chips;
    // There are at most two chips: the city first, then the phone, with the e-mail only when there
    // is no phone. The text is shown untrimmed.
    if (hasText(c.city))
        chips.append({QStringLiteral("signin-location"), *c.city});
    if (hasText(c.phone))
        chips.append({QStringLiteral("signin-phone"), *c.phone});
    else if (hasText(c.email))
        chips.append({QStringLiteral("signin-mail"), *c.email});
    return chips;
}

QSize ClientCard::sizeHint() const
{
    // This must stay the same sum as the block computed in paintEvent, or the painted text would
    // not be centred in the fixed height.
    int text = kNameHeight + (_hasContact ? kContactHeight : 0) + (_chips.isEmpty() ? 0 : 6 + kChipsHeight);
    return {320, 2 * kPad + qMax(kTile, text)};
}

void ClientCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CardFonts &f = fonts();
    // The half-pixel inset puts the 1 px pen on pixel centres, and the extra 1 px at the bottom
    // leaves room for the shadow drawn 1.5 px lower.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);

    // A faint brand-tinted shadow under a white card; painted, not an effect, to stay cheap in long lists.
    p.setPen(Qt::NoPen);
    // The shadow is drawn before the card so that the card covers all of it except the strip
    // below.
    p.setBrush(AppColors::withOpacity(AppColors::brand, 0.05));
    p.drawRoundedRect(card.translated(0, 1.5), 16, 16);
    p.setBrush(_pressed ? AppColors::rowHover : AppColors::surface);
    // The border shows focus over hover over the idle line, and it is thicker when the card has
    // focus.
    p.setPen(QPen(hasFocus() ? AppColors::withOpacity(AppColors::brand, 0.6) : _hovered ? AppColors::lineHover : AppColors::line,
                  hasFocus() ? 1.5 : 1));
    p.drawRoundedRect(card, 16, 16);

    // Initials tile.
    const QRectF tile(kPad, (height() - kTile) / 2.0, kTile, kTile);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(_accent, 0.12));
    p.drawRoundedRect(tile, 14, 14);
    p.setPen(_accent);
    p.setFont(f.initials);
    p.drawText(tile, Qt::AlignCenter, _initials);

    // Chevron at the right.
    const qreal chevron = 20;
    AppIcon::paint(&p, QRectF(width() - kPad - chevron, (height() - chevron) / 2.0, chevron, chevron),
                   QStringLiteral("chevron-right"), AppColors::muted);

    // Name, contact person, chips: a block centred on the tile.
    const qreal left = tile.right() + 14;
    // Example: at width 320 the text starts at 14+46+14 = 74, so it gets 320-14-20-10-74 = 202 px.
    // A very narrow card clamps this to 0.
    const int textWidth = qMax(0, int(width() - kPad - chevron - 10 - left));
    const int block = kNameHeight + (_hasContact ? kContactHeight : 0) + (_chips.isEmpty() ? 0 : 6 + kChipsHeight);
    // The block is centred vertically: at height 90 with a 62 px block, the name starts at y = 14.
    qreal y = (height() - block) / 2.0;

    p.setFont(f.name);
    p.setPen(AppColors::ink);
    p.drawText(QRectF(left, y, textWidth, kNameHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f.name).elidedText(_client.name, Qt::ElideRight, textWidth));
    y += kNameHeight;
    if (_hasContact) {
        p.setFont(f.contact);
        p.setPen(AppColors::muted);
        p.drawText(QRectF(left, y, textWidth, kContactHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f.contact).elidedText(*_client.contactName, Qt::ElideRight, textWidth));
        y += kContactHeight;
    }
    if (_chips.isEmpty())
        return;
    y += 6;
    p.setFont(f.chip);
    const QFontMetrics chipMetrics(f.chip);
    qreal x = left;
    const qreal right = left + textWidth;
    for (const InfoChip &chip : _chips) {
        // A chip is dropped, along with all after it, once fewer than an icon plus 20 px remain
        // before the text edge.
        if (x + kChipIcon + 20 > right)
            break;
        AppIcon::paint(&p, QRectF(x, y + (kChipsHeight - kChipIcon) / 2.0, kChipIcon, kChipIcon), chip.icon, AppColors::muted);
        x += kChipIcon + 4;
        // The text is elided to whatever is left after the icon and its 4 px gap.
        const QString text = chipMetrics.elidedText(chip.text, Qt::ElideRight, int(right - x));
        p.setPen(AppColors::muted);
        p.drawText(QRectF(x, y, right - x, kChipsHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        // The next chip starts 14 px after the text actually drawn, which may be elided.
        x += chipMetrics.horizontalAdvance(text) + 14;
    }
}

void ClientCard::mousePressEvent(QMouseEvent *e)
{
    // Buttons other than the left one go to the base class and never mark the card pressed.
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    _pressed = true;
    update();
}

void ClientCard::mouseReleaseEvent(QMouseEvent *e)
{
    // tapped() needs a left press on this card first, and it is emitted only when the release
    // lands inside the card.
    if (e->button() != Qt::LeftButton || !_pressed)
        return QWidget::mouseReleaseEvent(e);
    _pressed = false;
    update();
    if (rect().contains(e->position().toPoint()))
        emit tapped();
}

void ClientCard::keyPressEvent(QKeyEvent *e)
{
    // Keyboard activation emits on the key press itself, with no pressed state.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
        emit tapped();
    else
        QWidget::keyPressEvent(e);
}

void ClientCard::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void ClientCard::leaveEvent(QEvent *)
{
    _hovered = false;
    // Leaving clears the pressed flag so the pressed fill cannot stay on.
    _pressed = false;
    update();
}

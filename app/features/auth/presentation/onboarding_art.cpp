/*
 * Paints one of five fixed sample illustrations, chosen by `Kind`, onto a 320 × 240 board.
 * `paintEvent` scales the board uniformly to the widget and centres it. Each art function then
 * draws in board coordinates, using a few shared primitives: a shadowed card, styled text, a
 * rounded chip and a rounded bar. Every figure, label and colour is a literal in the code.
 */
#include "features/auth/presentation/onboarding_art.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Every drawing is made on a 320 × 240 board and scaled to the widget.
constexpr qreal kBoardW = 320;
constexpr qreal kBoardH = 240;

const QColor kSuccessTint{0xE8, 0xF8, 0xF0};
const QColor kIndigo{0x63, 0x66, 0xF1};

// Draws the shadow first: a dark translucent copy moved down 7 and narrowed by 2 on each side. The
// card covers most of it, so only a soft strip shows below the bottom edge.
void card(QPainter &p, const QRectF &r, qreal radius = 16, const QColor &fill = Qt::white)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 60, 40));
    p.drawRoundedRect(r.translated(0, 5).adjusted(2, 2, -2, 2), radius, radius);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

void text(QPainter &p, const QRectF &r, const QString &s, qreal size, int weight, const QColor &color,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, const char *family = AppFonts::inter)
{
    p.setFont(AppFonts::font(family, size, weight));
    p.setPen(color);
    // Alignment flags go through as an int. Text that does not fit the rectangle is not wrapped
    // unless a flag asks for it.
    p.drawText(r, int(align), s);
}

// A corner radius of half the height gives fully round ends. The label is centred in bold.
void pill(QPainter &p, const QRectF &r, const QString &s, const QColor &bg, const QColor &fg, qreal size = 9.5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    text(p, r, s, size, 700, fg, Qt::AlignCenter);
}

// Bars use the same rounding. Height 1 or 1.2 serves as a divider, and height 6 as a placeholder
// text line.
void bar(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

void quoteArt(QPainter &p)
{
    // Two faint cards behind the main one.
    p.setPen(Qt::NoPen);
    // Each faint card is smaller and higher than the one in front of it, so together they peek out
    // above the main card as a stack.
    p.setBrush(AppColors::withOpacity(Qt::white, 0.18));
    p.drawRoundedRect(QRectF(70, 22, 180, 170), 18, 18);
    p.setBrush(AppColors::withOpacity(Qt::white, 0.30));
    p.drawRoundedRect(QRectF(55, 36, 210, 170), 18, 18);

    const QRectF c(40, 52, 240, 162);
    card(p, c, 18);
    // Everything inside the card is laid out from x 58, 18 in from the card's left edge. The
    // status chip ends at x 264, 16 in from its right edge.
    text(p, QRectF(58, 64, 120, 20), QStringLiteral("QT-0042"), 10, 600, AppColors::muted);
    pill(p, QRectF(196, 64, 68, 20), QStringLiteral("Accepted"), kSuccessTint, AppColors::success);
    text(p, QRectF(58, 88, 200, 24), QStringLiteral("Sharma Builders"), 15, 700, AppColors::ink, Qt::AlignLeft | Qt::AlignVCenter,
         AppFonts::spaceGrotesk);
    text(p, QRectF(58, 111, 200, 18), QStringLiteral("3 items · Valid till 30 Jun"), 10, 400, AppColors::muted);
    bar(p, QRectF(58, 138, 204, 1.2), AppColors::line);
    text(p, QRectF(58, 150, 120, 18), QStringLiteral("Total incl. GST"), 10, 500, AppColors::muted);
    text(p, QRectF(58, 168, 204, 30), QStringLiteral("₹1,18,000.00"), 21, 700, AppColors::brand, Qt::AlignLeft | Qt::AlignVCenter,
         AppFonts::spaceGrotesk);
}

// Draws a small document card: a coloured top strip, a title and number, three rows of placeholder
// bars and a total under a rule.
void miniDocument(QPainter &p, const QRectF &r, const QString &title, const QString &number, const QColor &accent)
{
    card(p, r, 14);
    // The accent strip follows the card's rounded top.
    p.save();
    QPainterPath shape;
    shape.addRoundedRect(r, 14, 14);
    p.setClipPath(shape);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 6), accent);
    p.restore();
    text(p, QRectF(r.left() + 12, r.top() + 14, r.width() - 24, 16), title, 10, 800, accent);
    text(p, QRectF(r.left() + 12, r.top() + 30, r.width() - 24, 14), number, 8.5, 500, AppColors::muted);
    // Rows sit at top + 56, 72 and 88. At width 112 the left bar is 50.4 wide and the right bar is
    // 24.64 wide, ending 12 in from the card's right edge.
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + 56 + i * 16;
        bar(p, QRectF(r.left() + 12, y, r.width() * 0.45, 6), AppColors::line);
        bar(p, QRectF(r.right() - 12 - r.width() * 0.22, y, r.width() * 0.22, 6), AppColors::line);
    }
    bar(p, QRectF(r.left() + 12, r.bottom() - 30, r.width() - 24, 1), AppColors::line);
    text(p, QRectF(r.left() + 12, r.bottom() - 26, r.width() - 24, 18), QStringLiteral("₹56,640"), 11, 700, AppColors::ink,
         Qt::AlignRight | Qt::AlignVCenter);
}

void convertArt(QPainter &p)
{
    // The two cards span x 22–134 and 186–298, leaving a 52-wide gap centred on x 160 for the
    // arrow and chip.
    miniDocument(p, QRectF(22, 50, 112, 150), QStringLiteral("QUOTE"), QStringLiteral("QT-0042"), AppColors::brand);
    miniDocument(p, QRectF(186, 50, 112, 150), QStringLiteral("INVOICE"), QStringLiteral("INV-0108"), AppColors::success);
    // The arrow between them.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft runs from 142 to 176 at y 138, and two 9-long strokes meet at x 177 to form the
    // head. Round caps and joins soften the ends.
    p.drawLine(QPointF(142, 138), QPointF(176, 138));
    p.drawLine(QPointF(168, 130), QPointF(177, 138));
    p.drawLine(QPointF(168, 146), QPointF(177, 138));
    // The chip spans x 127–193, so it is centred on 160, and it sits above the arrow (y 100–124).
    pill(p, QRectF(127, 100, 66, 24), QStringLiteral("1 click"), Qt::white, AppColors::brand, 10.5);
}

void clientCard(QPainter &p, const QRectF &r, const QString &name, const QString &contact, const QString &docs, const QColor &tint)
{
    card(p, r, 16);
    // The 38 × 38 badge is centred vertically: on a 58-high card its top is 10 below the card's
    // top.
    const QRectF square(r.left() + 14, r.top() + (r.height() - 38) / 2, 38, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(tint, 0.14));
    p.drawRoundedRect(square, 11, 11);
    // The badge shows the first character of the name. An empty name leaves it blank.
    text(p, square, name.left(1), 16, 700, tint, Qt::AlignCenter, AppFonts::spaceGrotesk);
    text(p, QRectF(square.right() + 12, r.top() + 12, 150, 20), name, 12.5, 700, AppColors::ink);
    text(p, QRectF(square.right() + 12, r.top() + 31, 150, 16), contact, 9.5, 400, AppColors::muted);
    // The chip is 58 wide with its right edge 12 in from the card's right edge. It is centred
    // vertically: (58 − 22) / 2 = 18 below the top.
    pill(p, QRectF(r.right() - 70, r.top() + (r.height() - 22) / 2, 58, 22), docs, AppColors::withOpacity(AppColors::brand, 0.1),
         AppColors::brand, 9);
}

void clientsArt(QPainter &p)
{
    // Cards are 66 apart (58 high plus an 8 gap). Their x offsets of 18, 40 and 28 give a
    // staggered pile whose widest right edge, 302, stays inside the board.
    clientCard(p, QRectF(18, 28, 262, 58), QStringLiteral("Kapoor Textiles"), QStringLiteral("Neha Kapoor"), QStringLiteral("6 docs"),
               AppColors::brand);
    clientCard(p, QRectF(40, 94, 262, 58), QStringLiteral("Iyer & Sons"), QStringLiteral("Ramesh Iyer"), QStringLiteral("3 docs"),
               AppColors::success);
    clientCard(p, QRectF(28, 160, 262, 58), QStringLiteral("Mehta Interiors"), QStringLiteral("Priya Mehta"), QStringLiteral("9 docs"),
               AppColors::warning);
}

void dashboardArt(QPainter &p)
{
    const QRectF c(26, 20, 268, 204);
    card(p, c, 18);
    text(p, QRectF(44, 32, 120, 16), QStringLiteral("Revenue · June"), 9.5, 500, AppColors::muted);
    text(p, QRectF(44, 48, 140, 28), QStringLiteral("₹4,82,500"), 19, 700, AppColors::ink, Qt::AlignLeft | Qt::AlignVCenter,
         AppFonts::spaceGrotesk);
    text(p, QRectF(178, 32, 100, 16), QStringLiteral("Collected"), 9.5, 500, AppColors::muted, Qt::AlignRight | Qt::AlignVCenter);
    text(p, QRectF(158, 48, 120, 28), QStringLiteral("₹3,10,000"), 15, 700, AppColors::success, Qt::AlignRight | Qt::AlignVCenter,
         AppFonts::spaceGrotesk);
    bar(p, QRectF(44, 84, 232, 1), AppColors::line);
    text(p, QRectF(44, 90, 150, 18), QStringLiteral("Monthly Quotes"), 10, 700, AppColors::ink);

    // Each entry is a share of `maxH`. The last one, 0.92, gives a 71.76-high bar.
    const qreal heights[6] = {0.35, 0.55, 0.45, 0.7, 0.6, 0.92};
    const char *months[6] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    // Six 22-wide bars fill the 232 width between the card's margins: gap = (232 − 132) / 5 = 20.
    // Bar i starts at 44 + 42i, so the last one ends at 276.
    const qreal base = 196, maxH = 78, w = 22, gap = (232 - 6 * w) / 5.0;
    for (int i = 0; i < 6; ++i) {
        const qreal x = 44 + i * (w + gap);
        const qreal h = maxH * heights[i];
        p.setPen(Qt::NoPen);
        // Only the last month gets the full brand colour; the others get a 22 % tint of it.
        p.setBrush(i == 5 ? AppColors::brand : AppColors::withOpacity(AppColors::brand, 0.22));
        p.drawRoundedRect(QRectF(x, base - h, w, h), 6, 6);
        // Each month label is 12 wider than its bar, 6 on each side, and centred under it.
        text(p, QRectF(x - 6, base + 3, w + 12, 14), QString::fromLatin1(months[i]), 8.5, 500, AppColors::muted, Qt::AlignCenter);
    }
}

void brandingArt(QPainter &p)
{
    const QRectF doc(64, 22, 192, 206);
    card(p, doc, 16);
    p.setPen(Qt::NoPen);
    // The gradient runs from the card's top-left corner to a point 40 below its top-right corner.
    // The small logo square near that corner therefore shows only the start of the blend.
    QLinearGradient g(doc.topLeft(), QPointF(doc.right(), doc.top() + 40));
    g.setColorAt(0, AppColors::brand);
    g.setColorAt(1, kIndigo);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(80, 38, 34, 34), 9, 9);
    text(p, QRectF(80, 38, 34, 34), QStringLiteral("R"), 16, 700, Qt::white, Qt::AlignCenter, AppFonts::spaceGrotesk);
    text(p, QRectF(122, 38, 124, 18), QStringLiteral("Rao Interiors"), 12, 700, AppColors::ink);
    text(p, QRectF(122, 55, 124, 16), QStringLiteral("GSTIN 27AABCR1234F1ZS"), 7.5, 500, AppColors::muted);
    bar(p, QRectF(80, 84, 160, 3), AppColors::brand);
    // Four rows of placeholder lines, 16 apart from y 100. Each row has a wide bar on the left and
    // a short bar on the right.
    for (int i = 0; i < 4; ++i) {
        const qreal y = 100 + i * 16;
        bar(p, QRectF(80, y, 92, 6), AppColors::line);
        bar(p, QRectF(206, y, 34, 6), AppColors::line);
    }
    // Signature line.
    p.setPen(QPen(AppColors::muted, 1.2));
    QPainterPath sign;
    sign.moveTo(172, 194);
    sign.cubicTo(182, 178, 190, 204, 200, 188);
    sign.cubicTo(208, 178, 214, 200, 232, 186);
    // The brush is cleared before the path is drawn. Otherwise the area under the curve would be
    // filled with whatever brush the last bar left set.
    p.setBrush(Qt::NoBrush);
    p.drawPath(sign);
    bar(p, QRectF(164, 204, 76, 1), AppColors::muted);
    text(p, QRectF(164, 206, 76, 12), QStringLiteral("Authorised signatory"), 6.5, 500, AppColors::muted, Qt::AlignCenter);

    // These chips straddle the card's edges (the card spans x 64–256), so they appear to point at
    // parts of the document from outside.
    pill(p, QRectF(14, 60, 62, 26), QStringLiteral("Logo"), Qt::white, AppColors::brand, 10.5);
    pill(p, QRectF(242, 108, 72, 26), QStringLiteral("Colours"), Qt::white, kIndigo, 10.5);
    pill(p, QRectF(22, 166, 62, 26), QStringLiteral("Prefix"), Qt::white, AppColors::success, 10.5);
}

} // namespace

OnboardingArt::OnboardingArt(Kind kind, QWidget *parent) : QWidget(parent), _kind(kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OnboardingArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Uniform scale, fitted to the tighter side. At 640 × 240 the scale is min(2, 1) = 1, and the
    // board is moved 160 right to centre it. At 160 × 240 the scale is 0.5 and the board is moved
    // 60 down.
    const qreal s = qMin(width() / kBoardW, height() / kBoardH);
    p.translate((width() - kBoardW * s) / 2, (height() - kBoardH * s) / 2);
    p.scale(s, s);
    // The switch has no default, so a `Kind` outside the five listed values draws nothing.
    switch (_kind) {
    case Kind::Quote: quoteArt(p); break;
    case Kind::Convert: convertArt(p); break;
    case Kind::Clients: clientsArt(p); break;
    case Kind::Dashboard: dashboardArt(p); break;
    case Kind::Branding: brandingArt(p); break;
    }
}

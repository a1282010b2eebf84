/*
 * Builds the sheet for starting a document: a title and three painted option cards, for a
 * quotation, an invoice or the rate card, placed in a ModalSheet over the window. A click on a
 * card dismisses the sheet and then pushes that card's route on the router, if the router still
 * exists. The sheet is the context of every connection, so the connections go away with it.
 */
#include "features/documents/presentation/new_document_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/enter_key.h"
#include "core/widgets/modal_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One choice of the new-document sheet: symbol, title, subtitle, forward mark.
class NewDocOption : public QAbstractButton {
public:
    NewDocOption(const QString &icon, const QString &title, const QString &subtitle, const QColor &color)
        : _icon(icon), _subtitle(subtitle), _color(color)
    {
        setText(title);
        setObjectName(QStringLiteral("newDocOption"));
        setFixedHeight(72);
        EnterKey::presses(this);
        setCursor(Qt::PointingHandCursor);
        // Hover tracking makes entering and leaving repaint the card, which paintEvent colours by
        // underMouse.
        setAttribute(Qt::WA_Hover);
    }
    QString subtitle() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card is inset 3.5 pixels top and bottom inside its 72-pixel height, which leaves a
        // gap between stacked cards. The half pixels put the 1-pixel border on pixel centres.
        const QRectF r = QRectF(rect()).adjusted(0.5, 3.5, -0.5, -3.5);
        p.setPen(QPen(underMouse() ? AppColors::lineHover : AppColors::line, 1));
        p.setBrush(underMouse() ? AppColors::rowHover : AppColors::surface);
        p.drawRoundedRect(r, 16, 16);
        // The 42-pixel icon tile sits 14 pixels in and is vertically centred. The glyph is drawn
        // 10 pixels inside it, at 22 by 22.
        const QRectF tile(r.left() + 14, r.center().y() - 21, 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(_color, 0.12));
        p.drawRoundedRect(tile, 12, 12);
        AppIcon::paint(&p, tile.adjusted(10, 10, -10, -10), _icon, _color);
        const qreal tx = tile.right() + 14;
        // The text column stops 40 pixels before the right edge, clear of the chevron drawn 32
        // pixels in.
        const qreal tw = r.right() - 40 - tx;
        p.setFont(AppFonts::font(AppFonts::inter, 15, 700));
        p.setPen(AppColors::ink);
        p.drawText(QRectF(tx, r.top() + 14, tw, 22), Qt::AlignLeft | Qt::AlignVCenter, text());
        p.setFont(AppFonts::font(AppFonts::inter, 12, 400));
        p.setPen(AppColors::muted);
        p.drawText(QRectF(tx, r.top() + 36, tw, 18), Qt::AlignLeft | Qt::AlignVCenter, _subtitle);
        AppIcon::paint(&p, QRectF(r.right() - 32, r.center().y() - 9, 18, 18), QStringLiteral("chevron-right"), AppColors::muted);
    }

private:
    QString _icon;
    QString _subtitle;
    QColor _color;
};

} // namespace

void showNewDocumentSheet(QWidget *window, QPointer<Router> router)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("newDocSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 24);
    col->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Create new document"));
    title->setObjectName(QStringLiteral("sheetTitle"));
    AppTextStyles::sectionTitle().withColor(AppColors::ink).withSize(20).applyTo(title);
    col->addWidget(title);
    col->addSpacing(6);
    auto *sheet = new ModalSheet(window, content);
    struct Choice {
        const char *icon, *title, *subtitle;
        QColor color;
        const char *route;
    };
    const Choice choices[] = {
        {"document-outlined", "New Quotation", "Send a priced proposal to a client", AppColors::brand, "/quotations/new"},
        {"doc-invoice", "New Invoice", "Bill a client for completed work", AppColors::success, "/invoices/new"},
        {"doc-rate-card", "Rate Card", "Share your service list & pricing", AppColors::violet, "/rate-card"},
    };
    for (const Choice &c : choices) {
        auto *option = new NewDocOption(QString::fromLatin1(c.icon), QString::fromUtf8(c.title), QString::fromUtf8(c.subtitle), c.color);
        // Because the sheet is the connection's context, the captured raw pointer is live whenever
        // the slot runs. The route is copied into a QString so it lasts as long as the slot.
        QObject::connect(option, &QAbstractButton::clicked, sheet, [sheet, r = router, route = QString::fromLatin1(c.route)] {
            sheet->dismiss();
            // The router may be gone by the time of the click, so the QPointer is checked before
            // pushing.
            if (r)
                r->push(route);
        });
        col->addWidget(option);
    }
}

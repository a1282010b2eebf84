#include "features/pdf/domain/pdf_generator.h"

#include "core/network/api_endpoints.h"
#include "core/network/media_image.h"
#include "features/pdf/domain/pdf_archive.h"
#include "features/pdf/domain/pdf_blocks.h"
#include "features/pdf/domain/pdf_box.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "gst/amount_in_words.h"

#include <algorithm>
#include <functional>

using pdfbox::Box;

namespace {

// One block of the body in reading order. Table rows continue under a repeated table header when they
// start a page; blocks kept with the next one move to the next page together when they fit on one.
struct FlowItem {
    Box box;
    bool tableRow = false;
    bool keepWithNext = false;
};

// A document before it is broken into pages.
struct Content {
    QString title;        // the PDF's title
    Box top;              // letterhead and its gap: first page only, across the full width inside the margins
    Box tableHeader;      // repeated above table rows that start a page
    QList<FlowItem> body; // everything below the letterhead, at the body's width
    QString signFor;      // the business named over the signature; "" for none
    Box running;          // the head of every later page: business and "Invoice INV-0042 (continued)"
};

struct Placed {
    const Box *box;
    qreal y;
};

// A logo is shown at most 72 points wide; a few pixels per point keep it sharp when printed without
// carrying a camera-sized picture in every file.
QImage preparedLogo(const QImage &logo)
{
    constexpr int largest = 72 * 4;
    if (logo.isNull() || (logo.width() <= largest && logo.height() <= largest))
        return logo;
    return logo.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// What shows through a transparent logo: the page, or the bold letterhead's glass box.
QColor logoBackdrop(PdfTemplate layout)
{
    return layout == PdfTemplate::bold ? pdfblocks::colors::glass : pdfblocks::colors::white;
}

pdfblocks::Style styleOf(QRgb brandColor, const Business &business, PdfTemplate layout, const QImage &logo,
                         bool gst = false)
{
    // QColor keeps each 8-bit channel as its fraction of 255, which is the PDF's own colour form.
    return {layout, QColor::fromRgba(brandColor), business.currency,
            pdfarchive::flattened(preparedLogo(logo), logoBackdrop(layout)), gst};
}

Box letterhead(const Business &business, const pdfblocks::Style &style)
{
    return pdfbox::column({pdfblocks::header(business, style), pdfblocks::headerGap(style)});
}

void addNotes(QList<FlowItem> &body, const std::optional<QString> &notes, qreal width, const QPaintDevice *device)
{
    if (!notes || notes->isEmpty())
        return;
    body << FlowItem{pdfbox::column({pdfbox::space(14), pdfblocks::notesHeading()}), false, true};
    for (const Box &line : pdfblocks::notesLines(*notes, width, device))
        body << FlowItem{line};
}

// Where the running header of a later page starts. The banded layouts have no top margin; later pages,
// which have no band, keep the side margin's 40.
qreal continuedTop(PdfTemplate layout)
{
    return pdfblocks::pageMargins(layout).top() > 0 ? 0 : 40;
}

// The last two table rows, the totals and everything after them go to a page together, so that no page
// holds only totals or notes: the blocks from the second-last row on are each kept with the next.
void keepTheCloseTogether(QList<FlowItem> &body)
{
    qsizetype lastRow = -1;
    for (qsizetype i = 0; i < body.size(); ++i)
        if (body[i].tableRow)
            lastRow = i;
    if (lastRow < 0)
        return;
    const qsizetype from = lastRow > 0 && body[lastRow - 1].tableRow ? lastRow - 1 : lastRow;
    for (qsizetype i = from; i + 1 < body.size(); ++i)
        body[i].keepWithNext = true;
}

// Breaks the body into pages: the letterhead opens the first page, the running header every later one,
// the footer closes every page, and `footGap` points are kept free above each footer. Blocks kept
// together move to a new page as one when they do not fit where they are; a run of them taller than a
// page is broken where it must, each block still taking the one after it along.
QList<QList<Placed>> paginate(const Content &content, const pdfblocks::Style &style, const QPaintDevice *device,
                              qreal footGap)
{
    const pdfbox::Box footer = pdfblocks::footer(1, 1, content.signFor);
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const QMarginsF margins = pdfblocks::pageMargins(style.layout);
    const qreal inner = page.width() - margins.left() - margins.right();
    const qreal bodyWidth = inner - 2 * pdfblocks::bodyInset(style.layout);
    const qreal bottom = page.height() - margins.top() - margins.bottom()
                         - pdfbox::measure(footer, bodyWidth, device).height() - footGap;
    const qreal headerHeight = pdfbox::measure(content.tableHeader, bodyWidth, device).height();
    const qreal continuedStart =
        continuedTop(style.layout) + pdfbox::measure(content.running, bodyWidth, device).height();

    const QList<FlowItem> &body = content.body;
    QList<qreal> heights;
    for (const FlowItem &item : body)
        heights << pdfbox::measure(item.box, bodyWidth, device).height();

    QList<QList<Placed>> pages(1);
    qreal y = pdfbox::measure(content.top, inner, device).height();
    bool pageHoldsBody = false;
    // A block taller than a whole page is drawn where it starts rather than pushed on for ever.
    const auto breakIfOver = [&](qreal needed, bool tableRow) {
        if (y + needed <= bottom || !(pageHoldsBody || pages.size() == 1))
            return;
        pages.append(QList<Placed>());
        y = continuedStart;
        pageHoldsBody = false;
        if (tableRow) {
            pages.last() << Placed{&content.tableHeader, y};
            y += headerHeight;
        }
    };
    const auto place = [&](qsizetype i) {
        pages.last() << Placed{&body[i].box, y};
        y += heights[i];
        pageHoldsBody = true;
    };
    for (qsizetype start = 0; start < body.size();) {
        qsizetype end = start + 1;
        qreal together = heights[start];
        for (; end < body.size() && body[end - 1].keepWithNext; ++end)
            together += heights[end];
        const qreal room = bottom - continuedStart - (body[start].tableRow ? headerHeight : 0);
        if (together <= room) {
            breakIfOver(together, body[start].tableRow);
            for (qsizetype i = start; i < end; ++i)
                place(i);
        } else {
            for (qsizetype i = start; i < end; ++i) {
                breakIfOver(heights[i] + (i + 1 < end ? heights[i + 1] : 0), body[i].tableRow);
                place(i);
            }
        }
        start = end;
    }
    return pages;
}

// One document ready to be drawn: `copies` documents, each on pages of its own, one after the other;
// `build` lays out copy number `copy`.
struct Drawing {
    pdfblocks::Style style;
    int copies = 1;
    std::function<Content(const QPaintDevice *device, qreal bodyWidth, int copy)> build;
    QString author;    // the business
    QString addressee; // the client it is for; "" when the title names them
};

// The file's title, author and subject: the first copy's title, the business, and whom it is for.
pdfarchive::DocumentInfo infoOf(const Drawing &drawing, const Content &first)
{
    const QString subject = drawing.addressee.isEmpty() ? first.title
                                                        : first.title + QStringLiteral(" for ") + drawing.addressee;
    return {first.title, drawing.author, subject, QStringLiteral("Dorvelta"), QStringLiteral("Qt ") + QLatin1String(qVersion()),
            QDateTime::currentDateTimeUtc()};
}

// Paints `drawing` on `writer` (a PDF writer or a printer); each copy counts its own pages. `begin`
// starts the painter once the first copy is laid out, with one painter unit one point from the top
// left corner inside the margins. False when the painter could not start.
bool paintCopies(QPagedPaintDevice &writer, QPainter &painter, const Drawing &drawing,
                 const std::function<bool(const Content &first)> &begin)
{
    const pdfblocks::Style &style = drawing.style;
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const QMarginsF margins = pdfblocks::pageMargins(style.layout);
    const qreal inner = page.width() - margins.left() - margins.right();
    const qreal innerHeight = page.height() - margins.top() - margins.bottom();
    const qreal inset = pdfblocks::bodyInset(style.layout);
    const qreal bodyWidth = inner - 2 * inset;

    for (int copy = 0; copy < drawing.copies; ++copy) {
        const Content content = drawing.build(&writer, bodyWidth, copy);
        // A document that fits is the one page it always was, however close it comes to the footer;
        // once it runs over, each full page leaves a little air above its footer.
        QList<QList<Placed>> pages = paginate(content, style, &writer, 0);
        if (pages.size() > 1)
            pages = paginate(content, style, &writer, 14);

        if (copy == 0) {
            if (!begin(content))
                return false;
            painter.setRenderHint(QPainter::Antialiasing);
        }
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0 || copy > 0)
                writer.newPage();
            if (p == 0)
                pdfbox::paint(painter, content.top, QPointF(0, 0), inner);
            else
                pdfbox::paint(painter, content.running, QPointF(inset, continuedTop(style.layout)), bodyWidth);
            for (const Placed &placed : pages[p])
                pdfbox::paint(painter, *placed.box, QPointF(inset, placed.y), bodyWidth);
            const Box footer = pdfblocks::footer(int(p + 1), int(pages.size()), content.signFor);
            const qreal footerHeight = pdfbox::measure(footer, bodyWidth, &writer).height();
            pdfbox::paint(painter, footer, QPointF(inset, innerHeight - footerHeight), bodyWidth);
        }
    }
    return true;
}

// A4 portrait at 72 dpi, so that one painter unit is one point, inside the layout's margins. Every
// file is made to be kept: the writer's PDF/A-1b mode embeds the sRGB output intent and leaves out
// soft masks (logos come flattened), and the metadata says PDF/A-2b, whose rules the drawing keeps
// (its one translucent fill is allowed there).
void setUpWriter(QPdfWriter &writer, const pdfblocks::Style &style)
{
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(pdfblocks::pageMargins(style.layout), QPageLayout::Point);
    writer.setCreator(QStringLiteral("Dorvelta"));
}

QByteArray render(const Drawing &drawing)
{
    pdfblocks::ensureFonts();
    const pdfbox::ShapingScope shaping;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pdfarchive::DocumentInfo info;
    {
        QPdfWriter writer(&buffer);
        setUpWriter(writer, drawing.style);
        QPainter painter;
        paintCopies(writer, painter, drawing, [&](const Content &first) {
            // Read when painting starts.
            info = infoOf(drawing, first);
            writer.setTitle(info.title);
            writer.setDocumentXmpMetadata(pdfarchive::xmpMetadata(info));
            return painter.begin(&writer);
        });
    }
    return pdfarchive::withDocumentInfo(bytes, info);
}

// The same pages painted on a printer: the A4 sheet is scaled to fit the paper the user chose and
// centred on it, and text and rules go to the printer as text and outlines instead of as a picture
// of the page.
bool renderOnPrinter(QPrinter &printer, const Drawing &drawing)
{
    pdfblocks::ensureFonts();
    // At the PDF writer's 72 dpi text measures and spaces exactly as in the file (Qt scales absolute
    // letter spacing with a printer's resolution); a printer's pages are vectors at any resolution.
    printer.setResolution(72);
    printer.setFullPage(true);
    QPainter painter;
    const bool painted = paintCopies(printer, painter, drawing, [&](const Content &) {
        if (!painter.begin(&printer))
            return false;
        const QSizeF sheet = QPageSize(QPageSize::A4).size(QPageSize::Point);
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const qreal scale = std::min(paper.width() / sheet.width(), paper.height() / sheet.height());
        const QMarginsF margins = pdfblocks::pageMargins(drawing.style.layout);
        painter.translate((paper.width() - sheet.width() * scale) / 2, (paper.height() - sheet.height() * scale) / 2);
        painter.scale(scale, scale);
        painter.translate(margins.left(), margins.top());
        return true;
    });
    return painted && painter.end();
}

// A document's title, letterhead and running header; its body comes after.
Content opened(const QString &title, const Business &business, const pdfblocks::Style &style)
{
    Content content;
    content.title = title;
    content.top = letterhead(business, style);
    content.running = pdfblocks::runningHeader(business.name, title + QStringLiteral(" (continued)"), style);
    return content;
}

QList<FlowItem> openingOf(const Box &billTo, const Box &meta, const Box &tableHeader)
{
    return {FlowItem{pdfblocks::partyRow(billTo, meta)}, FlowItem{pdfbox::space(22)},
            FlowItem{tableHeader, false, true}};
}

QList<pdfblocks::MetaRow> dateRows(const QString &firstLabel, const std::optional<QString> &first,
                                   const QString &secondLabel, const std::optional<QString> &second)
{
    QList<pdfblocks::MetaRow> rows;
    if (first)
        rows << pdfblocks::MetaRow{firstLabel, pdfblocks::fmtDate(*first)};
    if (second)
        rows << pdfblocks::MetaRow{secondLabel, pdfblocks::fmtDate(*second)};
    return rows;
}

// The body shared by quotations and invoices: party row, items, totals, notes.
Content billingDocument(const QString &title, const QString &number, const Client &client, bool clientGstin,
                        const QList<pdfblocks::MetaRow> &meta, const QList<LineItem> &items, double total,
                        double amountPaid, const std::optional<QString> &notes, const Business &business,
                        const pdfblocks::Style &style, const QPaintDevice *device, qreal bodyWidth)
{
    Content content = opened(title + QLatin1Char(' ') + number, business, style);
    const pdfblocks::Columns columns = pdfblocks::itemColumns(items, style, bodyWidth);
    content.tableHeader = pdfblocks::itemsHeader(style, columns);
    content.body = openingOf(pdfblocks::billTo(client, clientGstin),
                             pdfblocks::docMeta(title.toUpper(), number, meta, style), content.tableHeader);
    for (qsizetype i = 0; i < items.size(); ++i)
        content.body << FlowItem{pdfblocks::itemRow(items[i], int(i), style, columns), true};
    content.body << FlowItem{pdfbox::column({pdfbox::space(14), pdfblocks::totals(items, total, amountPaid,
                                                                                  business.taxLabel, style)})};
    addNotes(content.body, notes, bodyWidth, device);
    keepTheCloseTogether(content.body);
    return content;
}

// What a document in GST form says beyond the plain one.
struct GstForm {
    DocumentGst gst;
    QString copyLabel; // "" for a quotation
};

// The body of a document in GST form: the full bill-to, place of supply and reverse charge, the
// nine-column table, the totals by rate, the tax by HSN and rate, the amount in words and what the
// supply declares.
Content gstDocument(const QString &title, const QString &number, const Client &client,
                    QList<pdfblocks::MetaRow> meta, const QList<LineItem> &items, double total, double amountPaid,
                    const std::optional<QString> &notes, const Business &business, const GstForm &form,
                    const pdfblocks::Style &style, const QPaintDevice *device, qreal bodyWidth)
{
    const DocumentGst &gst = form.gst;
    const bool withTax = !gst.isBillOfSupply();
    const QString place = gst.placeOfSupplyName.isEmpty()
                              ? pdfblocks::stateName(gst.placeOfSupplyCode)
                              : QStringLiteral("%1 (%2)").arg(gst.placeOfSupplyName, gst.placeOfSupplyCode);
    meta << pdfblocks::MetaRow{QStringLiteral("Place of supply"), place}
         << pdfblocks::MetaRow{QStringLiteral("Tax payable on reverse charge"),
                               gst.reverseCharge ? QStringLiteral("Yes") : QStringLiteral("No")};

    Content content = opened(title + QLatin1Char(' ') + number, business, style);
    content.signFor = business.name;
    const pdfblocks::Columns columns = pdfblocks::gstColumns(items, style, withTax, bodyWidth);
    content.tableHeader = pdfblocks::gstItemsHeader(style, withTax, columns);
    // A recipient with no state on record is where the supply goes.
    const QString recipientState = gst.placeOfSupplyCode.isEmpty() ? pdfblocks::stateOf(business) : gst.placeOfSupplyCode;
    content.body = openingOf(pdfblocks::gstBillTo(client, recipientState),
                             pdfblocks::docMeta(title.toUpper(), number, meta, style, form.copyLabel), content.tableHeader);
    for (qsizetype i = 0; i < items.size(); ++i)
        content.body << FlowItem{pdfblocks::gstItemRow(items[i], int(i), style, withTax, columns), true};
    content.body << FlowItem{pdfbox::column({pdfbox::space(14), pdfblocks::totals(items, total, amountPaid,
                                                                                  business.taxLabel, style, true)})};
    if (withTax && pdfblocks::hasTax(items, business.taxLabel))
        content.body << FlowItem{pdfbox::column(
            {pdfbox::space(14), pdfblocks::gstSummary(items, business.taxLabel, style)})};
    QList<Box> said;
    if (business.currency == QLatin1String("INR"))
        said << pdfblocks::statement(QStringLiteral("Amount in words: ") + gst::amountInWords(total), true);
    if (gst.isBillOfSupply())
        said << pdfblocks::statement(QStringLiteral("Composition taxable person, not eligible to collect tax on supplies"));
    else if (gst.isExport()) {
        const QString lut = business.lutReference && !business.lutReference->isEmpty()
                                ? QStringLiteral(" ") + *business.lutReference
                                : QString();
        said << pdfblocks::statement(QStringLiteral("Supply meant for export under LUT%1 without payment of IGST").arg(lut));
    }
    for (const Box &line : said)
        content.body << FlowItem{pdfbox::column({pdfbox::space(8), line})};
    addNotes(content.body, notes, bodyWidth, device);
    keepTheCloseTogether(content.body);
    return content;
}

// The business's stored logo from the service in use; a null image when there is none or it cannot be
// had, and the document is drawn without it.
QCoro::Task<QImage> logoOf(const Business &owner)
{
    return MediaImage::fetch(QUrl(ApiEndpoints::resolveMediaUrl(owner.logoUrl), QUrl::StrictMode));
}

// The fonts ready and the business's logo fetched, then `draw` given that logo. `draw` holds copies of
// everything it needs, so the caller's records need not outlive the fetch.
template <class Result, class Draw>
QCoro::Task<Result> withLogo(Business owner, Draw draw)
{
    pdfblocks::ensureFonts();
    auto fetching = logoOf(owner);
    const QImage logo = co_await std::move(fetching);
    co_return draw(logo);
}

} // namespace

namespace PdfGenerator {

Business withLogoAddress(Business business, const QString &serviceBaseUrl)
{
    if (business.logoUrl && !business.logoUrl->isEmpty())
        business.logoUrl = ApiEndpoints::resolveMediaUrl(business.logoUrl, serviceBaseUrl);
    return business;
}

QString copyLabel(PdfCopy copy)
{
    switch (copy) {
    case PdfCopy::original: return QStringLiteral("ORIGINAL FOR RECIPIENT");
    case PdfCopy::duplicate: return QStringLiteral("DUPLICATE FOR SUPPLIER");
    case PdfCopy::both: break;
    }
    return QString();
}

namespace {

Drawing quotationDrawing(const Quotation &quotation, const Business &business, QRgb brandColor, PdfTemplate layout,
                         const QImage &logo)
{
    const pdfblocks::Style style = styleOf(brandColor, business, layout, logo, quotation.gst.has_value());
    return {style, 1, [=](const QPaintDevice *device, qreal bodyWidth, int) {
        const auto meta = dateRows(QStringLiteral("Quote date"), quotation.quoteDate, QStringLiteral("Valid until"),
                                   quotation.validUntil);
        // A quotation is not a tax invoice: its title stays, and it has no copies.
        if (quotation.gst)
            return gstDocument(QStringLiteral("Quotation"), quotation.number, quotation.client, meta, quotation.items,
                               quotation.total.toDouble(), 0, quotation.notes, business, GstForm{*quotation.gst, QString()},
                               style, device, bodyWidth);
        return billingDocument(QStringLiteral("Quotation"), quotation.number, quotation.client, true,
                               dateRows(QStringLiteral("Quote date"), quotation.quoteDate,
                                        QStringLiteral("Valid until"), quotation.validUntil),
                               quotation.items, quotation.total.toDouble(), 0, quotation.notes, business, style,
                               device, bodyWidth);
    }, business.name, quotation.client.name};
}

Drawing invoiceDrawing(const Invoice &invoice, const Business &business, QRgb brandColor, PdfTemplate layout,
                       const QImage &logo, PdfCopy copy)
{
    const pdfblocks::Style style = styleOf(brandColor, business, layout, logo, invoice.gst.has_value());
    const bool both = invoice.gst && copy == PdfCopy::both;
    return {style, both ? 2 : 1, [=](const QPaintDevice *device, qreal bodyWidth, int index) {
        if (invoice.gst) {
            const PdfCopy printed = both ? (index == 0 ? PdfCopy::original : PdfCopy::duplicate) : copy;
            const QString title = invoice.gst->isBillOfSupply() ? QStringLiteral("Bill of supply")
                                                                : QStringLiteral("Tax invoice");
            return gstDocument(title, invoice.number, invoice.client,
                               dateRows(QStringLiteral("Invoice date"), invoice.invoiceDate, QStringLiteral("Due date"),
                                        invoice.dueDate),
                               invoice.items, invoice.total.toDouble(), invoice.amountPaid.toDouble(), invoice.notes,
                               business, GstForm{*invoice.gst, copyLabel(printed)}, style, device, bodyWidth);
        }
        // An invoice never prints the client's GSTIN under "BILL TO".
        return billingDocument(QStringLiteral("Invoice"), invoice.number, invoice.client, false,
                               dateRows(QStringLiteral("Invoice date"), invoice.invoiceDate, QStringLiteral("Due date"),
                                        invoice.dueDate),
                               invoice.items, invoice.total.toDouble(), invoice.amountPaid.toDouble(), invoice.notes,
                               business, style, device, bodyWidth);
    }, business.name, invoice.client.name};
}

Drawing rateCardDrawing(QRgb brandColor, const Business &business, const Client &client, const QList<Service> &services,
                        PdfTemplate layout, const QImage &logo, const QDate &today)
{
    const pdfblocks::Style style = styleOf(brandColor, business, layout, logo);
    return {style, 1, [=](const QPaintDevice *, qreal bodyWidth, int) {
        Content content = opened(QStringLiteral("Rate card for ") + client.name, business, style);
        const pdfblocks::Columns columns = pdfblocks::rateCardColumns(services, style, bodyWidth);
        content.tableHeader = pdfblocks::rateCardHeader(style, columns);
        const QList<pdfblocks::MetaRow> meta{
            {QStringLiteral("Date"), pdfblocks::fmtDate(today.toString(Qt::ISODate))},
            {QStringLiteral("Services"), QString::number(services.size())}};
        content.body = openingOf(pdfblocks::billTo(client, true),
                                 pdfblocks::docMeta(QStringLiteral("RATE CARD"), std::nullopt, meta, style),
                                 content.tableHeader);
        for (qsizetype i = 0; i < services.size(); ++i)
            content.body << FlowItem{pdfblocks::rateCardRow(services[i], int(i), style, columns), true};
        keepTheCloseTogether(content.body);
        return content;
    }, business.name, QString()};
}

} // namespace

QByteArray drawQuotation(const Quotation &quotation, const Business &business, QRgb brandColor, PdfTemplate layout,
                         const QImage &logo)
{
    return render(quotationDrawing(quotation, business, brandColor, layout, logo));
}

QByteArray drawInvoice(const Invoice &invoice, const Business &business, QRgb brandColor, PdfTemplate layout,
                       const QImage &logo, PdfCopy copy)
{
    return render(invoiceDrawing(invoice, business, brandColor, layout, logo, copy));
}

QByteArray drawRateCard(QRgb brandColor, const Business &business, const Client &client, const QList<Service> &services,
                        PdfTemplate layout, const QImage &logo, const QDate &today)
{
    return render(rateCardDrawing(brandColor, business, client, services, layout, logo, today));
}

bool printQuotation(QPrinter &printer, const Quotation &quotation, const Business &business, QRgb brandColor,
                    PdfTemplate layout, const QImage &logo)
{
    return renderOnPrinter(printer, quotationDrawing(quotation, business, brandColor, layout, logo));
}

bool printInvoice(QPrinter &printer, const Invoice &invoice, const Business &business, QRgb brandColor,
                  PdfTemplate layout, const QImage &logo, PdfCopy copy)
{
    return renderOnPrinter(printer, invoiceDrawing(invoice, business, brandColor, layout, logo, copy));
}

bool printRateCard(QPrinter &printer, QRgb brandColor, const Business &business, const Client &client,
                   const QList<Service> &services, PdfTemplate layout, const QImage &logo, const QDate &today)
{
    return renderOnPrinter(printer, rateCardDrawing(brandColor, business, client, services, layout, logo, today));
}

QCoro::Task<QByteArray> quotation(const Quotation &quotation, const Business &business, QRgb brandColor,
                                  PdfTemplate layout)
{
    return withLogo<QByteArray>(business, [=](const QImage &logo) {
        return drawQuotation(quotation, business, brandColor, layout, logo);
    });
}

QCoro::Task<QByteArray> invoice(const Invoice &invoice, const Business &business, QRgb brandColor, PdfTemplate layout,
                                PdfCopy copy)
{
    return withLogo<QByteArray>(business, [=](const QImage &logo) {
        return drawInvoice(invoice, business, brandColor, layout, logo, copy);
    });
}

QCoro::Task<QByteArray> rateCard(QRgb brandColor, const Business &business, const Client &client,
                                 const QList<Service> &services, PdfTemplate layout)
{
    return withLogo<QByteArray>(business, [=](const QImage &logo) {
        return drawRateCard(brandColor, business, client, services, layout, logo);
    });
}

QCoro::Task<platform::PagePainter> quotationPages(const Quotation &quotation, const Business &business,
                                                  QRgb brandColor, PdfTemplate layout)
{
    return withLogo<platform::PagePainter>(business, [=](const QImage &logo) -> platform::PagePainter {
        return [=](QPrinter &printer) { return printQuotation(printer, quotation, business, brandColor, layout, logo); };
    });
}

QCoro::Task<platform::PagePainter> invoicePages(const Invoice &invoice, const Business &business, QRgb brandColor,
                                                PdfTemplate layout, PdfCopy copy)
{
    return withLogo<platform::PagePainter>(business, [=](const QImage &logo) -> platform::PagePainter {
        return [=](QPrinter &printer) { return printInvoice(printer, invoice, business, brandColor, layout, logo, copy); };
    });
}

QCoro::Task<platform::PagePainter> rateCardPages(QRgb brandColor, const Business &business, const Client &client,
                                                 const QList<Service> &services, PdfTemplate layout)
{
    // Dated when the user prints, like the file drawn at that moment.
    return withLogo<platform::PagePainter>(business, [=](const QImage &logo) -> platform::PagePainter {
        return [=](QPrinter &printer) { return printRateCard(printer, brandColor, business, client, services, layout, logo); };
    });
}

} // namespace PdfGenerator

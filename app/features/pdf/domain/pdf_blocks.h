#pragma once

#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/line_item.h"
#include "features/pdf/domain/pdf_box.h"
#include "features/pdf/domain/pdf_template.h"
#include "features/services/domain/service.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The blocks a printed document is made of (letterheads, bill-to, meta, tables, totals, footer),
// each built as a pdfbox tree in points. The generator stacks them and breaks them over pages.
namespace pdfblocks {

// The fixed greys and inks of every layout beside the brand colour. Every grey that carries text reads
// at 4.5:1 or better on white and on the table's stripe.
namespace colors {
inline const QColor navy{0x1A, 0x1A, 0x2E};
inline const QColor contact{0x61, 0x61, 0x61};    // letterhead and bill-to contact lines
inline const QColor label{0x6B, 0x6B, 0x6B};      // captions, units, row numbers, signature, credit line
inline const QColor faint{0x70, 0x70, 0x70};      // minimal letterhead contacts
inline const QColor light{0xBD, 0xBD, 0xBD};      // bold letterhead lines (on navy), totals rule
inline const QColor hairline{0xE0, 0xE0, 0xE0};   // rules above the notes and the footer
inline const QColor stripe{0xF5, 0xF5, 0xF5};     // first, third, ... table rows
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor glass{0x2C, 0x2C, 0x3E};       // white at 8 % over navy, opaque: logo box of the bold letterhead
} // namespace colors

// How far apart two colours read, from 1:1 to 21:1 (the ratio of their relative luminances, each
// plus 0.05).
qreal contrast(const QColor &a, const QColor &b);
// Text on `background`: white when it reads at 4.5:1, else navy, else black (one of the last two
// always does).
QColor inkOn(const QColor &background);
// `color` as text on white: itself when it reads at 4.5:1, else darkened, in the same hue, until it does.
QColor inkOnWhite(const QColor &color);

// The faces documents are drawn with (pdf_fonts.h), registered from the app's resources. Fails with
// AppException when a face cannot be read.
void ensureFonts();
// Noto Sans at `size` points (the page is drawn at 72 dpi, so points are device pixels).
QFont font(int size, bool bold = false);

// What every block of one document needs to know.
struct Style {
    PdfTemplate layout = PdfTemplate::classic;
    QColor brand;
    QString currency;
    QImage logo; // null: no logo
    // The GST form of a registered business: the supplier's address, GSTIN and state in every
    // letterhead. Without it every block is drawn as for an unregistered business.
    bool gst = false;
};

// Page margins (left, top, right, bottom) and the extra side inset of the blocks below the header.
QMarginsF pageMargins(PdfTemplate layout);
qreal bodyInset(PdfTemplate layout);

pdfbox::Box header(const Business &business, const Style &style);
pdfbox::Box headerGap(const Style &style);

pdfbox::Box billTo(const Client &client, bool withGstin);
struct MetaRow {
    QString label;
    QString value;
};
// `copyLabel` ("ORIGINAL FOR RECIPIENT"), when there is one, sits under the title.
pdfbox::Box docMeta(const QString &title, const std::optional<QString> &number, const QList<MetaRow> &rows,
                    const Style &style, const QString &copyLabel = QString());
pdfbox::Box partyRow(const pdfbox::Box &billTo, const pdfbox::Box &meta);

// The widths of a table's columns in order, 0 for the description, which takes what is left. A column
// of numbers is as wide as its widest cell (and never narrower than its usual width) while the
// description keeps a fair share of the body; past that a number breaks over two lines in its cell.
using Columns = QList<qreal>;

// The table's header row and one row per line (or service), in order, in `columns` from the
// matching ...Columns function over the same lines.
Columns itemColumns(const QList<LineItem> &items, const Style &style, qreal bodyWidth);
pdfbox::Box itemsHeader(const Style &style, const Columns &columns);
pdfbox::Box itemRow(const LineItem &item, int index, const Style &style, const Columns &columns);
Columns rateCardColumns(const QList<Service> &services, const Style &style, qreal bodyWidth);
pdfbox::Box rateCardHeader(const Style &style, const Columns &columns);
pdfbox::Box rateCardRow(const Service &service, int index, const Style &style, const Columns &columns);

// The GST form of the bill-to: name, address, city, GSTIN and "State: Karnataka (29)". A client with
// neither a state nor a GSTIN on record is in `fallbackState` (the supplier's).
pdfbox::Box gstBillTo(const Client &client, const QString &fallbackState);
// "Karnataka (29)"; "" for no code.
QString stateName(const QString &code);
// The business's state: the one on record, else the one its GSTIN opens with.
QString stateOf(const Business &business);

// The GST table: #, description, HSN/SAC, quantity, unit, rate, taxable value, GST %, amount. A bill
// of supply (`withTax` false) leaves out taxable value and GST %.
Columns gstColumns(const QList<LineItem> &items, const Style &style, bool withTax, qreal bodyWidth);
pdfbox::Box gstItemsHeader(const Style &style, bool withTax, const Columns &columns);
pdfbox::Box gstItemRow(const LineItem &item, int index, const Style &style, bool withTax, const Columns &columns);
// The tax by HSN/SAC and rate: taxable value, each component's rate and amount, total tax, and a
// total row. Nothing (an empty column) when the lines carry no tax.
pdfbox::Box gstSummary(const QList<LineItem> &items, const QString &taxLabel, const Style &style);
bool hasTax(const QList<LineItem> &items, const QString &taxLabel);
// A full-width line of small print: the amount in words, a declaration.
pdfbox::Box statement(const QString &text, bool bold = false);

// The totals block at the right edge of the body, its amounts ending where the table's do. `amountPaid` is the invoice's; 0 for a quotation.
// With `byRate` the tax rows name their rate: "CGST @ 9%".
pdfbox::Box totals(const QList<LineItem> &items, double total, double amountPaid, const QString &taxLabel,
                   const Style &style, bool byRate = false);
// The rule and caption above the notes, and the notes' lines at `width`.
pdfbox::Box notesHeading();
QList<pdfbox::Box> notesLines(const QString &notes, qreal width, const QPaintDevice *device);

// The footer at the foot of a page: the signature only on the last page, "Page 2 of 3" only when the
// document has more than one page. With `signFor` ("Rao Interiors") the signature reads "For Rao
// Interiors" above its line.
pdfbox::Box footer(int page, int pageCount, const QString &signFor = QString());
// The head of every page after the first: the business on the left, `caption` ("Invoice INV-0042
// (continued)") on the right, over a hairline.
pdfbox::Box runningHeader(const QString &business, const QString &caption, const Style &style);

// "5 Mar 2025" for an ISO date, "—" for an empty text, any other text as it is.
QString fmtDate(const QString &text);
// 3 for 3.0, 2.5 for 2.5.
QString qty(double quantity);
// A unit price with the decimals it has, two to three: "₹7.125", "₹7.50".
QString price(const Number &unitPrice, const Style &style);

} // namespace pdfblocks

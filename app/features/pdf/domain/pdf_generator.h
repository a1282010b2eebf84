#pragma once

#include "core/platform/platform_services.h"
#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/pdf/domain/pdf_template.h"
#include "features/services/domain/service.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QRgb>

#include <QCoro/QCoroTask>

class QPrinter;

// Draws one business document as the bytes of an A4 PDF in one of the four layouts and the brand
// colour. Stateless: every call draws from its arguments alone. A logo that cannot be fetched leaves
// the document without a logo; fonts that cannot be loaded fail the call with an AppException.
// A document that fits one page is one page; longer tables continue on further pages under a running
// header (the business and "Invoice INV-0042 (continued)") and a repeated table header, with the
// totals, notes and signature after the last line and "Page 2 of 3" in the footers. The last two lines
// always go with the totals and what follows them, so no page holds only totals or notes. Number
// columns are as wide as their numbers; text on the brand colour is white or dark, whichever reads.
//
// A document that carries GST (saved by a registered business) is printed in GST form: "TAX
// INVOICE" or "BILL OF SUPPLY", the supplier's and the recipient's addresses, GSTINs and states, the
// place of supply and reverse charge, HSN/SAC and GST % on every line, the tax by HSN and rate, the
// amount in words and "For <business>" over the signature. Any other document is drawn as it always was.

// Which copy of a tax invoice is printed: its label under the title, or both copies one after the
// other in the same file. Quotations and documents without GST have no copy label.
enum class PdfCopy { original, duplicate, both };

namespace PdfGenerator {
// "ORIGINAL FOR RECIPIENT", "DUPLICATE FOR SUPPLIER"; "" for both.
QString copyLabel(PdfCopy copy);
// The business with its stored logo path made a full address on `serviceBaseUrl`, the service this
// app talks to. The generator resolves a bare path against the built-in address, which is wrong as
// soon as the app is pointed at another service.
Business withLogoAddress(Business business, const QString &serviceBaseUrl);
QCoro::Task<QByteArray> quotation(const Quotation &quotation, const Business &business, QRgb brandColor,
                                  PdfTemplate layout);
QCoro::Task<QByteArray> invoice(const Invoice &invoice, const Business &business, QRgb brandColor,
                                PdfTemplate layout, PdfCopy copy = PdfCopy::original);
// A price list of `services`, in the order given, addressed to `client`.
QCoro::Task<QByteArray> rateCard(QRgb brandColor, const Business &business, const Client &client,
                                 const QList<Service> &services, PdfTemplate layout);

// The same documents drawn at once with the logo already in hand (a null image: no logo), for callers
// that have no event loop to wait on. The rate card is dated `today`.
QByteArray drawQuotation(const Quotation &quotation, const Business &business, QRgb brandColor, PdfTemplate layout,
                         const QImage &logo = QImage());
QByteArray drawInvoice(const Invoice &invoice, const Business &business, QRgb brandColor, PdfTemplate layout,
                       const QImage &logo = QImage(), PdfCopy copy = PdfCopy::original);
QByteArray drawRateCard(QRgb brandColor, const Business &business, const Client &client,
                        const QList<Service> &services, PdfTemplate layout, const QImage &logo = QImage(),
                        const QDate &today = QDate::currentDate());

// The same documents painted straight onto a printer the user has set up, with the same drawing code:
// text goes to the printer as text and outlines, sharp at its own resolution. The A4 pages are scaled
// to fit the printer's paper and centred. False when the printer could not start.
bool printQuotation(QPrinter &printer, const Quotation &quotation, const Business &business, QRgb brandColor,
                    PdfTemplate layout, const QImage &logo = QImage());
bool printInvoice(QPrinter &printer, const Invoice &invoice, const Business &business, QRgb brandColor,
                  PdfTemplate layout, const QImage &logo = QImage(), PdfCopy copy = PdfCopy::original);
bool printRateCard(QPrinter &printer, QRgb brandColor, const Business &business, const Client &client,
                   const QList<Service> &services, PdfTemplate layout, const QImage &logo = QImage(),
                   const QDate &today = QDate::currentDate());

// What the print service calls to paint a document once the user has chosen a printer, made when
// the logo is in hand (fetched as for the PDF).
QCoro::Task<platform::PagePainter> quotationPages(const Quotation &quotation, const Business &business, QRgb brandColor,
                                                  PdfTemplate layout);
QCoro::Task<platform::PagePainter> invoicePages(const Invoice &invoice, const Business &business, QRgb brandColor,
                                                PdfTemplate layout, PdfCopy copy = PdfCopy::original);
QCoro::Task<platform::PagePainter> rateCardPages(QRgb brandColor, const Business &business, const Client &client,
                                                 const QList<Service> &services, PdfTemplate layout);
} // namespace PdfGenerator

#pragma once

#include "features/auth/domain/business.h"
#include "features/clients/domain/client.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/pdf/domain/pdf_template.h"
#include "features/services/domain/service.h"

#include <QByteArray>
#include <QList>
#include <QRgb>

#include <QCoro/QCoroTask>

// Draws one business document as the bytes of an A4 PDF in one of the four layouts and the brand
// colour. Stateless: every call draws from its arguments alone. A logo that cannot be fetched leaves
// the document without a logo; fonts that cannot be loaded fail the call with an AppException.
namespace PdfGenerator {
QCoro::Task<QByteArray> quotation(const Quotation &quotation, const Business &business, QRgb brandColor,
                                  PdfTemplate layout);
QCoro::Task<QByteArray> invoice(const Invoice &invoice, const Business &business, QRgb brandColor,
                                PdfTemplate layout);
// A price list of `services`, in the order given, addressed to `client`.
QCoro::Task<QByteArray> rateCard(QRgb brandColor, const Business &business, const Client &client,
                                 const QList<Service> &services, PdfTemplate layout);
} // namespace PdfGenerator

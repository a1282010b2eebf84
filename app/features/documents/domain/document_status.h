#pragma once

#include <QString>

// The two kinds of document; picks the builder's and the PDF preview's kind.
enum class DocumentType { quotation, invoice };

// Statuses are set by the service and compared literally. The app itself only ever sends
// `accepted` and `rejected`.
namespace QuotationStatus {
inline const QString draft = QStringLiteral("draft");
inline const QString sent = QStringLiteral("sent");
inline const QString accepted = QStringLiteral("accepted");
inline const QString rejected = QStringLiteral("rejected");
inline const QString expired = QStringLiteral("expired");
inline const QString converted = QStringLiteral("converted");
} // namespace QuotationStatus

namespace InvoiceStatus {
inline const QString draft = QStringLiteral("draft");
inline const QString unpaid = QStringLiteral("unpaid");
inline const QString partial = QStringLiteral("partial");
inline const QString paid = QStringLiteral("paid");
} // namespace InvoiceStatus

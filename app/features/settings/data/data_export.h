#pragma once

#include "features/auth/domain/business.h"
#include "features/pdf/domain/pdf_template.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QRgb>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

class ApiClient;

// "Export my data": one ZIP with every client, service, tax rate, quotation, invoice and payment of the
// business, each family as CSV and as JSON (the records exactly as the service keeps them), the lines
// of the documents as CSV of their own, and every quotation and invoice as the PDF in the business's
// layout and brand colour, named by its number:
//
//   business.json
//   clients.csv  clients.json  services.csv  services.json  tax_rates.csv  tax_rates.json
//   quotations.csv  quotations.json  quotation_items.csv
//   invoices.csv  invoices.json  invoice_items.csv  payments.csv  payments.json
//   pdf/quotations/<number>.pdf  pdf/invoices/<number>.pdf

// What the archive is made from.
struct ExportSource {
    std::shared_ptr<ApiClient> client;
    Business business; // its logo, if any, as a full address (PdfGenerator::withLogoAddress)
    QRgb brandColor = 0;
    PdfTemplate layout = PdfTemplate::classic;
};

// Where a running export is: reading the records ("done" of "total" lists), drawing the PDFs ("done"
// of "total" documents) or finishing the archive.
struct ExportProgress {
    enum class Stage { reading, drawing, writing };
    Stage stage = Stage::reading;
    int done = 0;
    int total = 0;
    // "Reading invoices", "PDF 12 of 240", ...
    QString text() const;
};

// Thrown by a run that was cancelled.
struct ExportCancelled : std::exception {
    const char *what() const noexcept override { return "export cancelled"; }
};

// One export. The screen keeps a share of the job, so the run, which keeps another, may outlive the
// screen: cancelling it then only drops the temporary file.
class ExportJob {
public:
    std::function<void(const ExportProgress &)> onProgress;

    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }

    // Writes the archive to `path` (through a temporary file beside it, so nothing half-written ever
    // carries that name). Throws AppException with the reason when it cannot, ExportCancelled once
    // cancel() was called; the window keeps working between documents all along.
    static QCoro::Task<> run(std::shared_ptr<ExportJob> job, ExportSource source, QString path);

private:
    void _report(ExportProgress::Stage stage, int done, int total);
    void _checkCancelled() const;

    bool _cancelled = false;
};

namespace DataExport {

// Every record of the list at `path`, page after page of 100, in the service's order. A record met on
// two pages (the list moved while it was read) is kept once.
QCoro::Task<QList<QJsonObject>> readAll(std::shared_ptr<ApiClient> client, QString path);

// A document number as a file name that every system accepts: letters, digits, "-", "_" and "."
// stay, anything else becomes "_"; empty or dots-only gives "document".
QString safeFileName(const QString &number);

// "Rao_Interiors-export-2026-12-16.zip"
QString suggestedFileName(const QString &businessName, const QDate &day);

} // namespace DataExport

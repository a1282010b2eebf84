#pragma once

// A window with the PDF screens on a router (with a home page underneath and a stand-in for the new
// client form), a signed-in answer for the session, the text of a PDF as Qt PDF reads it, and a print
// and share service that records what it was handed instead of reaching the desktop.

#include "core/platform/platform_services.h"
#include "core/router/router.h"
#include "support/route_window.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "features/documents/domain/document_status.h"
#include "features/pdf/presentation/pdf_preview_screen.h"
#include "features/pdf/presentation/rate_card_export_screen.h"
#include "support/scripted_server.h"
#include "support/test_data.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pdftest {

struct PdfWindow : testsupport::RouteWindow {
    explicit PdfWindow(state::ProviderContainer &container, QSize size = QSize(520, 800))
        : RouteWindow(container, routes(), size)
    {
    }

    static std::vector<Route> routes()
    {
        return {standIn(QStringLiteral("/home")),
                standIn(QStringLiteral("/clients/new")),
                {QStringLiteral("/quotations/:id/pdf"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new PdfPreviewScreen(r, DocumentType::quotation, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/invoices/:id/pdf"),
                 [](Router &r, const RouteState &s) -> QWidget * {
                     return new PdfPreviewScreen(r, DocumentType::invoice, s.param(QStringLiteral("id")));
                 }},
                {QStringLiteral("/rate-card"), [](Router &r, const RouteState &) -> QWidget * { return new RateCardExportScreen(r); }},
                {QStringLiteral("/rate-card/preview"),
                 [](Router &, const RouteState &s) -> QWidget * { return s.payload.value<QWidget *>(); }}};
    }
};

inline testsupport::Reply meAnswer()
{
    return testsupport::Reply::json(200, QJsonObject{{"user", testsupport::record(QStringLiteral("user"))},
                                                     {"business", testsupport::record(QStringLiteral("business"))}});
}

// Every page's text, pages joined by a line break.
inline QString pdfText(const QByteArray &pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    QStringList pages;
    for (int i = 0; i < doc.pageCount(); ++i)
        pages << doc.getAllText(i).text();
    return pages.join(QLatin1Char('\n'));
}

inline int pdfPageCount(const QByteArray &pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    return doc.status() == QPdfDocument::Status::Ready ? doc.pageCount() : 0;
}

// What the app handed to the print and share service.
struct PrintShareCall {
    QString action; // "print", "share", "saveAs"
    QByteArray pdf; // for a print painted on the printer, what the printer received
    QString name;   // job name or file name
    bool painted = false; // printed by the document's own drawing code rather than from the bytes
};

// What `pages` paints on a printer that writes a PDF file; empty when it failed.
inline QByteArray printedBy(const platform::PagePainter &pages)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!pages(printer))
        return QByteArray();
    QFile file(printer.outputFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PrintShareSpy {
    std::shared_ptr<QList<PrintShareCall>> calls = std::make_shared<QList<PrintShareCall>>();

    // Registers a service that records each call and reports success.
    void install(bool withPrint = true, bool withShare = true, bool withSave = true)
    {
        platform::PrintShare service;
        auto log = calls;
        if (withShare)
            service.share = [log](QByteArray pdf, QString fileName) -> QCoro::Task<bool> {
                log->append({QStringLiteral("share"), pdf, fileName});
                co_return true;
            };
        if (withSave)
            service.saveAs = [log](QWidget *, QByteArray pdf, QString name) -> QCoro::Task<bool> {
                log->append({QStringLiteral("saveAs"), pdf, name});
                co_return true;
            };
        if (withPrint)
            service.print = [log](QWidget *, QByteArray pdf, QString jobName,
                                  platform::PagePainter pages) -> QCoro::Task<bool> {
                const bool painted = static_cast<bool>(pages);
                log->append({QStringLiteral("print"), painted ? printedBy(pages) : pdf, jobName, painted});
                co_return true;
            };
        platform::registerPrintShare(service);
    }
};

} // namespace pdftest

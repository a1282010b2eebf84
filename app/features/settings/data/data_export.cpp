/*
 * Builds the export archive in three phases. First it reads the business and every record family
 * into memory: each family is fetched page by page through readAll. Next it writes each family as
 * CSV and JSON, plus the item and payment tables taken from inside the documents. Last it draws
 * one PDF per quotation and invoice and commits the ZIP. ExportJob carries the cancel flag and the
 * progress callback; run checks the flag between steps and reports stage, done and total before
 * and after each one.
 */
#include "features/settings/data/data_export.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/network/app_exception.h"
#include "core/network/guarded.h"
#include "core/network/json_reader.h"
#include "core/network/media_image.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/pdf/domain/pdf_generator.h"
#include "features/settings/data/csv_table.h"
#include "features/settings/data/zip_archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <QCoro/QCoroTimer>

#include <chrono>

namespace {

// Sent as the limit, and readAll also takes any page shorter than this as the last one.
constexpr int PageSize = 100;

// Everything read for one export, held in memory until the tables and PDFs are written.
struct Records {
    QJsonObject business;
    QList<QJsonObject> clients, services, taxRates, quotations, invoices;
};

// Built outside the coroutine: GCC 12 mishandles an initializer list inside one.
QList<std::pair<QString, QList<QJsonObject> Records::*>> families()
{
    // The order here is the reading order, and its length sets the number of progress steps in
    // run.
    return {{ApiEndpoints::clients, &Records::clients},
            {ApiEndpoints::services, &Records::services},
            {ApiEndpoints::taxRates, &Records::taxRates},
            {ApiEndpoints::quotations, &Records::quotations},
            {ApiEndpoints::invoices, &Records::invoices}};
}

QByteArray jsonText(const QList<QJsonObject> &records)
{
    QJsonArray array;
    for (const QJsonObject &record : records)
        array.append(record);
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The entries of the list `key` of every document, each led by the document's id and number.
QList<QJsonObject> childrenOf(const QList<QJsonObject> &documents, const QString &key, const QString &kind)
{
    // A document with no such list adds nothing. The inserted id and number replace any key of the
    // same name in the entry.
    QList<QJsonObject> out;
    for (const QJsonObject &document : documents) {
        for (const QJsonValue &v : document.value(key).toArray()) {
            QJsonObject child = v.toObject();
            child.insert(kind + QStringLiteral("_id"), document.value(QStringLiteral("id")));
            child.insert(kind + QStringLiteral("_number"), document.value(QStringLiteral("number")));
            out.append(child);
        }
    }
    return out;
}

void addTable(ZipArchive &zip, const QString &name, const QList<QJsonObject> &records, const QStringList &skip,
              const QStringList &first)
{
    zip.add(name + QStringLiteral(".csv"), csv::table(csv::columnsOf(records, skip, first), records));
}

void addTables(ZipArchive &zip, const Records &r)
{
    // named leads each family's CSV, and lists keeps items and payments out of the document
    // tables, since they get tables of their own below.
    const QStringList named{QStringLiteral("id"), QStringLiteral("number"), QStringLiteral("name")};
    const QStringList lists{QStringLiteral("items"), QStringLiteral("payments")};
    zip.add(QStringLiteral("business.json"), QJsonDocument(r.business).toJson(QJsonDocument::Indented));
    const QList<std::pair<QString, const QList<QJsonObject> *>> plain{
        {QStringLiteral("clients"), &r.clients},
        {QStringLiteral("services"), &r.services},
        {QStringLiteral("tax_rates"), &r.taxRates},
        {QStringLiteral("quotations"), &r.quotations},
        {QStringLiteral("invoices"), &r.invoices}};
    for (const auto &[name, records] : plain) {
        addTable(zip, name, *records, lists, named);
        zip.add(name + QStringLiteral(".json"), jsonText(*records));
    }
    const QStringList quotationLead{QStringLiteral("quotation_id"), QStringLiteral("quotation_number")};
    const QStringList invoiceLead{QStringLiteral("invoice_id"), QStringLiteral("invoice_number")};
    addTable(zip, QStringLiteral("quotation_items"), childrenOf(r.quotations, QStringLiteral("items"), QStringLiteral("quotation")),
             {}, quotationLead);
    addTable(zip, QStringLiteral("invoice_items"), childrenOf(r.invoices, QStringLiteral("items"), QStringLiteral("invoice")),
             {}, invoiceLead);
    const QList<QJsonObject> payments = childrenOf(r.invoices, QStringLiteral("payments"), QStringLiteral("invoice"));
    // Payments also get a JSON file of their own; the two item tables are CSV only.
    addTable(zip, QStringLiteral("payments"), payments, {}, invoiceLead + QStringList{QStringLiteral("id")});
    zip.add(QStringLiteral("payments.json"), jsonText(payments));
}

// A name not yet used in `taken` ("INV-7.pdf", then "INV-7-2.pdf", ...).
QString uniqueName(const QString &folder, const QString &number, QSet<QString> &taken)
{
    const QString base = DataExport::safeFileName(number);
    QString name = folder + base + QStringLiteral(".pdf");
    // Names are compared lowercased, so once INV-7.pdf is taken, inv-7.pdf counts as the same name
    // and the second becomes inv-7-2.pdf.
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = folder + base + QStringLiteral("-%1.pdf").arg(n);
    taken.insert(name.toLower());
    return name;
}

} // namespace

QString ExportProgress::text() const
{
    switch (stage) {
    case Stage::reading:
        return QStringLiteral("Reading your records (%1 of %2)").arg(done).arg(total);
    case Stage::drawing:
        return QStringLiteral("PDF %1 of %2").arg(done).arg(total);
    case Stage::writing:
        break;
    }
    // writing ends here, as does any stage the switch does not name.
    return QStringLiteral("Finishing the archive");
}

void ExportJob::_report(ExportProgress::Stage stage, int done, int total)
{
    // Without a listener, progress is dropped.
    if (onProgress)
        onProgress(ExportProgress{stage, done, total});
}

void ExportJob::_checkCancelled() const
{
    if (_cancelled)
        throw ExportCancelled();
}

// job is held by shared pointer, so the coroutine keeps it alive while suspended. Any exception,
// ExportCancelled included, leaves zip uncommitted, and its destructor drops the temporary file.
QCoro::Task<> ExportJob::run(std::shared_ptr<ExportJob> job, ExportSource source, QString path)
{
    // Opened first: a folder that cannot be written to fails before anything is read.
    ZipArchive zip(path);
    const std::shared_ptr<ApiClient> client = source.client;
    const auto lists = families();
    // One step per family plus the business record. With five families, reading reports 0 of 6,
    // then 1 to 5 as each list starts, then 6 of 6.
    const int steps = int(lists.size()) + 1;
    Records records;
    job->_report(ExportProgress::Stage::reading, 0, steps);
    {
        auto reading = guarded(client->get(ApiEndpoints::business));
        const ApiResponse r = co_await std::move(reading);
        records.business = r.data.toObject();
    }
    for (qsizetype i = 0; i < lists.size(); ++i) {
        job->_checkCancelled();
        job->_report(ExportProgress::Stage::reading, int(i) + 1, steps);
        auto reading = DataExport::readAll(client, lists[i].first);
        records.*(lists[i].second) = co_await std::move(reading);
    }
    job->_checkCancelled();
    job->_report(ExportProgress::Stage::reading, steps, steps);
    // The CSV and JSON entries go in before any PDF is drawn.
    addTables(zip, records);

    // The logo once for every document, rather than once per document.
    auto fetchingLogo = MediaImage::fetch(QUrl(ApiEndpoints::resolveMediaUrl(source.business.logoUrl), QUrl::StrictMode));
    const QImage logo = co_await std::move(fetchingLogo);
    // Quotations take the first indexes and invoices the rest. With 3 quotations and 2 invoices, k
    // = 3 draws invoices[0].
    const int documents = int(records.quotations.size() + records.invoices.size());
    int drawn = 0;
    QSet<QString> taken;
    auto draw = [&](const QJsonObject &json, bool isQuotation) {
        QByteArray pdf;
        QString number;
        if (isQuotation) {
            const Quotation q = Quotation::fromJson(json);
            number = q.number;
            pdf = PdfGenerator::drawQuotation(q, source.business, source.brandColor, source.layout, logo);
        } else {
            const Invoice i = Invoice::fromJson(json);
            number = i.number;
            pdf = PdfGenerator::drawInvoice(i, source.business, source.brandColor, source.layout, logo);
        }
        const QString folder = isQuotation ? QStringLiteral("pdf/quotations/") : QStringLiteral("pdf/invoices/");
        // taken is shared by both folders, but the folder is part of each name, so a quotation and
        // an invoice with the same number do not clash.
        zip.add(uniqueName(folder, number, taken), pdf);
    };
    job->_report(ExportProgress::Stage::drawing, 0, documents);
    for (int k = 0; k < documents; ++k) {
        job->_checkCancelled();
        const bool isQuotation = k < int(records.quotations.size());
        draw(isQuotation ? records.quotations[k] : records.invoices[k - int(records.quotations.size())], isQuotation);
        job->_report(ExportProgress::Stage::drawing, ++drawn, documents);
        // One document at a time, with the window's own events in between: it stays responsive and
        // the cancel button is heard.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(pause);
    }
    // A cancel made during the last pause is still honoured here. Once commit has run, the archive
    // is saved under path.
    job->_checkCancelled();
    job->_report(ExportProgress::Stage::writing, 0, 0);
    zip.commit();
}

namespace DataExport {

QCoro::Task<QList<QJsonObject>> readAll(std::shared_ptr<ApiClient> client, QString path)
{
    QList<QJsonObject> out;
    QSet<QString> seen;
    // offset advances by the count received, duplicates included, so it follows the service's
    // position rather than the size of out.
    for (qint64 offset = 0;;) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("limit"), QString::number(PageSize));
        query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
        auto reading = guarded(client->get(path, query));
        const ApiResponse r = co_await std::move(reading);
        const QJsonValue data = r.data.toObject().value(QStringLiteral("data"));
        // A reply without a data list fails the whole export rather than yielding a partial
        // family.
        if (!data.isArray())
            throw JsonTypeError("\"data\" is missing or not a list");
        const QJsonArray page = data.toArray();
        for (const QJsonValue &v : page) {
            const QJsonObject record = v.toObject();
            const QString id = record.value(QStringLiteral("id")).toString();
            // A record whose id is empty or not a string is always kept; only a repeated non-empty
            // id is skipped.
            if (!id.isEmpty() && seen.contains(id))
                continue;
            seen.insert(id);
            out.append(record);
        }
        offset += page.size();
        // Example: a total of 200 ends after two full pages without asking for an empty third.
        // With no total, 200 records take a third request, which returns an empty and therefore
        // short page.
        const QJsonValue total = r.data.toObject().value(QStringLiteral("meta")).toObject().value(QStringLiteral("total"));
        // A short page is the last one; so is reaching the total the service announced.
        if (page.size() < PageSize || (total.isDouble() && offset >= total.toInteger()))
            break;
    }
    co_return out;
}

QString safeFileName(const QString &number)
{
    // Example: " INV/2024 #7 " becomes "INV_2024_7": it is trimmed, then each run of other
    // characters collapses to one underscore.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = number.trimmed();
    name.replace(unsafe, QStringLiteral("_"));
    // True for empty text (0 dots, size 0) and for names such as "." or "..", which would name
    // folders rather than files.
    if (name.count(u'.') == name.size())
        return QStringLiteral("document");
    return name;
}

QString suggestedFileName(const QString &businessName, const QDate &day)
{
    QString base = safeFileName(businessName);
    // A business whose name is empty, is dots only, or is literally "document" gets a fixed base
    // instead. The date goes out as yyyy-MM-dd.
    if (base == QLatin1String("document"))
        base = QStringLiteral("dorvelta");
    return base + QStringLiteral("-export-") + day.toString(Qt::ISODate) + QStringLiteral(".zip");
}

} // namespace DataExport

// Time to draw the bytes of a printed invoice (without the logo fetch) in each layout, with the size
// of the file; a 200-line invoice that runs over several pages; and the preview's first page rendered
// from the bytes by Qt PDF. The 30-line invoice is also drawn in GST form (a registered business's tax
// invoice: HSN on every line, tax by rate, the tax summary and the amount in words) beside the plain
// one; it should cost at most 15 % more, and the plain one at most 5 ms in every layout.
//
// Before the benchmarks, the first document of the process is timed on its own: once as it comes
// (fonts read, PDF writer set up), and once after the app's warm-up, which the app runs when it is
// idle after start-up; the latter is a separate process (this program run again with --after-warm-up).
// At the end, each layout's GST form is set against its plain form.

#include "features/pdf/domain/pdf_generator.h"
#include "features/pdf/domain/pdf_warm_up.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPdfDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

Business business()
{
    Business b;
    b.id = "b1";
    b.name = "Rao Interiors";
    b.ownerName = "Anil Rao";
    b.email = "anil@rao.in";
    b.phone = "+91 80 4123 4567";
    b.address = "12 MG Road";
    b.city = "Bengaluru";
    b.gstin = "29ABCDE1234F1Z5";
    return b;
}

QJsonObject component(const char *name)
{
    return QJsonObject{{"name", name}, {"rate", 9}};
}

// Lines alternate between a split tax and the business's own label, as real invoices mix them.
Invoice invoiceOf(int lines)
{
    QJsonArray items;
    double total = 0;
    for (int i = 0; i < lines; ++i) {
        QJsonObject line{{"description", QStringLiteral("Service line %1: design, supply and fitting").arg(i + 1)},
                         {"unit", "hour"}, {"quantity", 1 + i % 4}, {"unit_price", 1250.5 + i}, {"tax_rate", 18}};
        if (i % 2 == 0)
            line.insert("tax_components", QJsonArray{component("CGST"), component("SGST")});
        items << line;
        total += (1 + i % 4) * (1250.5 + i) * 1.18;
    }
    return Invoice::fromJson(QJsonObject{{"id", "i1"}, {"number", "INV-0107"}, {"status", "unpaid"},
                                         {"client", QJsonObject{{"id", "c1"}, {"name", "Meera Textiles"},
                                                                {"email", "accounts@meera.in"}}},
                                         {"invoice_date", "2025-03-05"}, {"due_date", "2025-03-20"},
                                         {"items", items}, {"total", total}, {"amount_paid", 1000},
                                         {"notes", "Bank: HDFC 0012 3456 7890, IFSC HDFC0000123."}});
}

// The same lines as a registered business's tax invoice to another state: each with an HSN code and
// split as IGST, two rates among them so the tax summary has several rows.
Invoice gstInvoiceOf(int lines)
{
    Invoice invoice = invoiceOf(lines);
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        LineItem &item = invoice.items[i];
        const bool reduced = i % 5 == 0;
        item.hsnSac = i % 3 == 0 ? QStringLiteral("998314") : QStringLiteral("998315");
        item.taxRate = Number(reduced ? 5 : 18);
        item.taxComponents = {TaxComponent{QStringLiteral("IGST"), Number(reduced ? 5 : 18)}};
    }
    invoice.number = QStringLiteral("INV/26-27/0107");
    invoice.client.gstin = QStringLiteral("27AAACM1234A1Z2");
    invoice.client.address = QStringLiteral("42 Residency Road");
    invoice.client.city = QStringLiteral("Pune");
    invoice.gst = DocumentGst{QStringLiteral("27"), QStringLiteral("Maharashtra"), QStringLiteral("inter"), false,
                              QStringLiteral("regular")};
    return invoice;
}

Business gstBusiness()
{
    Business b = business();
    b.gstRegistration = QStringLiteral("regular");
    b.stateCode = QStringLiteral("29");
    return b;
}

int pageCount(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

// One 30-line invoice drawn again and again in the layout the benchmark's argument names.
void drawRepeatedly(benchmark::State &state, const Invoice &invoice, const Business &owner)
{
    const auto layout = PdfTemplate(state.range(0));
    QByteArray bytes;
    for (auto _ : state) {
        bytes = PdfGenerator::drawInvoice(invoice, owner, 0xFF3A3AE8u, layout);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(pdf_template::name(layout).toStdString());
    state.counters["KB"] = double(bytes.size()) / 1024;
    state.counters["pages"] = pageCount(bytes);
}

void BM_Invoice30Lines(benchmark::State &state) { drawRepeatedly(state, invoiceOf(30), business()); }
BENCHMARK(BM_Invoice30Lines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Invoice30LinesGst(benchmark::State &state) { drawRepeatedly(state, gstInvoiceOf(30), gstBusiness()); }
BENCHMARK(BM_Invoice30LinesGst)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Invoice200Lines(benchmark::State &state)
{
    const Invoice invoice = invoiceOf(200);
    const Business owner = business();
    QByteArray bytes;
    for (auto _ : state) {
        bytes = PdfGenerator::drawInvoice(invoice, owner, 0xFF3A3AE8u, PdfTemplate::classic);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["KB"] = double(bytes.size()) / 1024;
    state.counters["pages"] = pageCount(bytes);
}
BENCHMARK(BM_Invoice200Lines)->Unit(benchmark::kMillisecond);

// What the preview does with fresh bytes: open them and render the first page at twice its size in
// points (a high-density screen at 100 % zoom).
void BM_PreviewFirstPage(benchmark::State &state)
{
    const QByteArray bytes = PdfGenerator::drawInvoice(invoiceOf(30), business(), 0xFF3A3AE8u, PdfTemplate::classic);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        const QImage page = document.render(0, (document.pagePointSize(0) * 2).toSize());
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond);

// Keeps the time of each run beside printing it, for the ratios at the end.
class Collecting : public benchmark::ConsoleReporter {
public:
    Collecting() : ConsoleReporter(OO_None) {}

    std::map<std::string, double> realMs;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                realMs[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

double firstDocumentMs()
{
    const Invoice invoice = invoiceOf(30);
    const Business owner = business();
    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = PdfGenerator::drawInvoice(invoice, owner, 0xFF3A3AE8u, PdfTemplate::classic);
    benchmark::DoNotOptimize(bytes.data());
    return double(timer.nsecsElapsed()) / 1e6;
}

// The first document of a process that ran the app's warm-up first.
double firstDocumentAfterWarmUpMs(const char *self)
{
    QProcess again;
    again.start(QString::fromLocal8Bit(self), {QStringLiteral("--after-warm-up")});
    if (!again.waitForFinished(60000) || again.exitCode() != 0)
        return -1;
    return again.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--after-warm-up") == 0) {
        PdfWarmUp::run();
        std::printf("%.2f\n", firstDocumentMs());
        return 0;
    }
    const double cold = firstDocumentMs();
    std::printf("First 30-line invoice of a process: %.1f ms; after the idle warm-up: %.1f ms\n", cold,
                firstDocumentAfterWarmUpMs(argv[0]));
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (PdfTemplate layout : pdf_template::all()) {
        const std::string index = std::to_string(int(layout));
        const auto plain = reporter.realMs.find("BM_Invoice30Lines/" + index);
        const auto gst = reporter.realMs.find("BM_Invoice30LinesGst/" + index);
        if (plain == reporter.realMs.end() || gst == reporter.realMs.end())
            continue;
        std::printf("%-10s plain %.2f ms, GST form %.2f ms: %+.0f %%\n", qPrintable(pdf_template::name(layout)),
                    plain->second, gst->second, (gst->second / plain->second - 1) * 100);
    }
    return 0;
}

// The documents list with a full page of invoices (the service's page is 100): building and painting
// the tab from records in memory, and one scroll step's repaint. Run with QT_QPA_PLATFORM=offscreen.

#include "core/constants/app_text_styles.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/presentation/documents_screen.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

QList<Invoice> hundredInvoices()
{
    // Invoices cycle through the four statuses by i % 4, so 25 invoices have each status.
    static const QStringList statuses = {"draft", "unpaid", "partial", "paid"};
    QList<Invoice> out;
    // Invoice i has 1 to 4 lines (n runs from 0 to i % 4), which varies the card contents.
    for (int i = 0; i < 100; ++i) {
        QJsonArray items;
        for (int n = 0; n <= i % 4; ++n)
            items.append(QJsonObject{{"description", "Line"}, {"quantity", 2}, {"unit_price", 1500}, {"tax_rate", 18}});
        // Only index 2, "partial", gets a paid amount. Every third invoice has a due date and the
        // rest have null. Totals run from 1000 up to 1000 + 99 × 137.25 = 14587.75.
        const QJsonObject json{{"id", QString::number(i)},
                               {"number", QStringLiteral("INV-%1").arg(i, 4, 10, QLatin1Char('0'))},
                               {"status", statuses.at(i % 4)},
                               {"client", QJsonObject{{"id", "c"}, {"name", QStringLiteral("Client number %1 Private Limited").arg(i)}}},
                               {"total", 1000.0 + i * 137.25},
                               {"amount_paid", i % 4 == 2 ? 400.0 : 0.0},
                               {"invoice_date", "2025-03-01"},
                               {"due_date", i % 3 == 0 ? QJsonValue("2025-03-31") : QJsonValue(QJsonValue::Null)},
                               {"items", items}};
        out.append(Invoice::fromJson(json));
    }
    return out;
}

QWidget *buildList(const QList<Invoice> &invoices)
{
    // A single moment is shared by all cards, so every card is judged against the same time.
    const QDateTime now = QDateTime::currentDateTime();
    QList<DocCardModel> cards;
    cards.reserve(invoices.size());
    for (const Invoice &invoice : invoices)
        cards.append(docslist::cardModel(invoice, now));
    // The click handler does nothing; the benchmark measures building and painting only.
    return documentList(cards, [](const DocCardModel &) {});
}

// From records to a painted window of the tab: the models, the cards, the layout and one paint.
void BM_BuildAndPaintHundredInvoices(benchmark::State &state)
{
    // The invoices are parsed once, outside the loop, so only models, widgets, layout and paint
    // are timed.
    const QList<Invoice> invoices = hundredInvoices();
    QPixmap target(520, 900);
    for (auto _ : state) {
        // A new scroll area is built each iteration and destroyed at its end, together with the
        // list it was given.
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        scroll.setWidget(buildList(invoices));
        scroll.resize(520, 900);
        scroll.show();
        // render paints the whole scroll area into the reused pixmap.
        scroll.render(&target);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_BuildAndPaintHundredInvoices)->Unit(benchmark::kMillisecond);

// One 40 px wheel step of the shown list and its repaint; 60 frames per second leave 16.7 ms.
void BM_ScrollStepRepaint(benchmark::State &state)
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setWidget(buildList(hundredInvoices()));
    scroll.resize(520, 900);
    scroll.show();
    QPixmap target(520, 900);
    // One full paint before the loop keeps the first measured step from being the first paint.
    scroll.render(&target);
    QScrollBar *bar = scroll.verticalScrollBar();
    int step = 40;
    for (auto _ : state) {
        // The step reverses at either end. For example, if the maximum is 3000 and the value is
        // 2980, then 3020 would pass it, so the step becomes -40 and the value goes to 2940.
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        // Only the viewport is repainted, as a scroll step would be.
        scroll.viewport()->render(&target);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_ScrollStepRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; offscreen is only a default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

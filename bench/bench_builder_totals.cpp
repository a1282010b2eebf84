// The document builder with 200 lines: one line changed (its card or its row of the table, the totals
// recomputed with the app's arithmetic, the header) and the window repainted, the work of one
// keystroke's worth of change. A frame at 60 Hz leaves 16.7 ms. The narrow window shows cards, the
// wide one (1366 px) the table. Run with QT_QPA_PLATFORM=offscreen.

#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "features/documents/domain/document_draft.h"
#include "features/documents/presentation/builder_screen.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

LineItem lineNumber(int i, int quantity)
{
    LineItem l;
    l.description = QStringLiteral("Line %1: wall painting, two coats, with primer").arg(i);
    l.quantity = Number(quantity);
    l.unitPrice = Number(1234.5 + i);
    l.taxRate = Number(18);
    if (i % 2)
        l.taxComponents = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};
    return l;
}

struct Window {
    Router router{{}, ShellRoute{}, [](const QString &) { return std::nullopt; }};
    BuilderScreen screen{router, DocumentType::quotation};
    QPixmap target;

    explicit Window(QSize size = QSize(560, 900)) : target(size)
    {
        for (int i = 0; i < 200; ++i)
            screen.addLine(lineNumber(i, 1 + i % 5));
        screen.resize(size);
        screen.show();
        QApplication::processEvents(); // cards shown, entrance fades started
        screen.render(&target);
    }
};

// Only the totals: the sums and the tax rows over 200 lines.
void BM_TotalsOf200Lines(benchmark::State &state)
{
    QList<LineItem> lines;
    for (int i = 0; i < 200; ++i)
        lines.append(lineNumber(i, 1 + i % 5));
    for (auto _ : state)
        benchmark::DoNotOptimize(draftTotals(lines, false, QStringLiteral("GST")));
}
BENCHMARK(BM_TotalsOf200Lines)->Unit(benchmark::kMicrosecond);

const QSize narrow(560, 900);
const QSize wide(1366, 850);

// A line's quantity changes: the card (or table row), the totals and the header update, and the
// window repaints.
void changeLineAndRepaint(benchmark::State &state, QSize size)
{
    Window w(size);
    int step = 0;
    for (auto _ : state) {
        const int at = (step * 37) % 200;
        w.screen.replaceLine(at, lineNumber(at, 1 + (++step % 9)));
        QApplication::sendPostedEvents(); // the layout requests the change posts
        w.screen.render(&w.target);
        benchmark::DoNotOptimize(w.target);
    }
}

void repaintOnly(benchmark::State &state, QSize size)
{
    Window w(size);
    for (auto _ : state) {
        w.screen.render(&w.target);
        benchmark::DoNotOptimize(w.target);
    }
}

// A line added at the end: a new card (or row), the totals, and the repaint.
void addLineAndRepaint(benchmark::State &state, QSize size)
{
    Window w(size);
    int i = 200;
    for (auto _ : state) {
        w.screen.addLine(lineNumber(i, 1 + i % 5));
        ++i;
        QApplication::sendPostedEvents();
        w.screen.render(&w.target);
        benchmark::DoNotOptimize(w.target);
    }
}

void BM_ChangeLineAndRepaint(benchmark::State &state) { changeLineAndRepaint(state, narrow); }
BENCHMARK(BM_ChangeLineAndRepaint)->Unit(benchmark::kMillisecond);

// The parts of the above, apart: the change with its layout, and the repaint alone.
void BM_ChangeLineOnly(benchmark::State &state)
{
    Window w(narrow);
    int step = 0;
    for (auto _ : state) {
        const int at = (step * 37) % 200;
        w.screen.replaceLine(at, lineNumber(at, 1 + (++step % 9)));
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_ChangeLineOnly)->Unit(benchmark::kMillisecond);

void BM_RepaintOnly(benchmark::State &state) { repaintOnly(state, narrow); }
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMillisecond);

void BM_AddLineAndRepaint(benchmark::State &state) { addLineAndRepaint(state, narrow); }
BENCHMARK(BM_AddLineAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same on a wide window, where the lines are a table.
void BM_WideChangeLineAndRepaint(benchmark::State &state) { changeLineAndRepaint(state, wide); }
BENCHMARK(BM_WideChangeLineAndRepaint)->Unit(benchmark::kMillisecond);

void BM_WideRepaintOnly(benchmark::State &state) { repaintOnly(state, wide); }
BENCHMARK(BM_WideRepaintOnly)->Unit(benchmark::kMillisecond);

void BM_WideAddLineAndRepaint(benchmark::State &state) { addLineAndRepaint(state, wide); }
BENCHMARK(BM_WideAddLineAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

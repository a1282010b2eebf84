// The dashboard's first frame when its figures and activity are already in the container (the user
// comes back to the dashboard while another screen keeps them alive): build the screen, lay it out
// and paint it once. Target: 50 ms or less. Run headless: QT_QPA_PLATFORM=offscreen bench_dashboard.

#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/widgets/async_view.h"
#include "dashboard/dashboard_fixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

dashtest::DashboardFixture *fixture = nullptr;

void BM_DashboardFirstFrameCached(benchmark::State &state)
{
    Router &router = *fixture->router;
    for (auto _ : state) {
        auto *screen = new DashboardScreen(router);
        screen->resize(1100, 860);
        const QPixmap frame = screen->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        if (screen->statsView()->face() != AsyncView::Face::Data)
            state.SkipWithError("figures were not cached");
        state.PauseTiming();
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DashboardFirstFrameCached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::applyLight(&app);
    AppFonts::ensureLoaded();
    dashtest::DashboardFixture f;
    fixture = &f;
    f.serve();
    // The dashboard in the shell keeps both providers alive and filled.
    DashboardScreen *kept = f.open();
    QElapsedTimer clock;
    clock.start();
    while ((kept->statsView()->face() != AsyncView::Face::Data || kept->recentView()->face() != AsyncView::Face::Data) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}

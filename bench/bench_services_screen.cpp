// The rate card with 100 services: from records already in memory to the first painted frame
// (construction, layout and one paint of the whole window). Aim: 50 ms or less on a 2-core machine.

#include "core/constants/app_text_styles.h"
#include "core/network/api_client.h"
#include "core/state/provider_container.h"
#include "features/services/presentation/services_screen.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

QList<Service> hundredServices()
{
    // The unit cycles by i % 6, so every sixth service (index 5, 11, …) has an empty unit.
    const QStringList units = {QStringLiteral("Sqft"), QStringLiteral("Rft"), QStringLiteral("Nos"), QStringLiteral("Kg"),
                               QStringLiteral("hour"), QString()};
    QList<Service> out;
    for (int i = 0; i < 100; ++i) {
        Service s;
        s.id = QString::number(i);
        s.name = QStringLiteral("Service %1 with a name of some length").arg(i);
        // Odd services get a long description, so half of the cards wrap text.
        if (i % 2)
            s.description = QStringLiteral("Primer, putty and two coats of emulsion, masking and cleaning up afterwards");
        s.rate = Number(1500 + i * 25);
        s.unit = units.at(i % units.size());
        // Two of every three services carry split tax; those with i divisible by 3 have none.
        if (i % 3)
            s.taxComponents = {{QStringLiteral("CGST"), Number(9)}, {QStringLiteral("SGST"), Number(9)}};
        if (i % 4 == 0)
            s.hsnSac = QStringLiteral("9954");
        // Services 0, 10, …, 90 are inactive, which makes 10 of the 100.
        s.isActive = i % 10 != 0;
        out.append(s);
    }
    return out;
}

void servicesScreenFirstFrame(benchmark::State &st)
{
    // The container is made current so the screen's providers resolve against it. It is cleared
    // again after the loop so nothing points at this local once it is gone.
    state::ProviderContainer container;
    state::ProviderContainer::setCurrent(&container);
    // Nothing answers here; the screen's own request stays unanswered while it is measured.
    ApiClientOptions options = container.read(apiClientOptionsProvider);
    options.baseUrl = QStringLiteral("http://127.0.0.1:9/api");
    container.set(apiClientOptionsProvider, options);
    const QList<Service> services = hundredServices();
    // Each iteration builds a new window, so construction, layout and the first paint are all
    // counted.
    for (auto _ : st) {
        QWidget window;
        window.resize(1200, 800);
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        // The screen is placed in the window's layout and is destroyed with the window at the end
        // of the iteration.
        auto *screen = new ServicesScreen;
        col->addWidget(screen);
        screen->showServices(services);
        window.show();
        // grab paints the whole window into a pixmap, which counts as the first frame.
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state::ProviderContainer::setCurrent(nullptr);
}
// The run is fixed at 20 iterations.
BENCHMARK(servicesScreenFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set even when the caller chose another platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

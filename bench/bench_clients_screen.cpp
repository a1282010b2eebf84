// Time from constructing the clients screen to its first painted frame, with 100 clients already
// in memory (the list provider holds them, as when the user comes back to the area), in a
// 1200 × 800 window. Aim: well under 50 ms on a 2-core machine.
//
// The records reach memory once, before timing, through the app's own repository from a scripted
// local server; every timed iteration builds the screen, its cards and the first frame from them.

#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/router/router.h"
#include "features/clients/data/clients_providers.h"
#include "features/clients/presentation/client_card.h"
#include "features/clients/presentation/clients_screen.h"
#include "support/await.h"
#include "support/service_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStackedWidget>

#include <benchmark/benchmark.h>

namespace {

QJsonArray hundredClients()
{
    const char *cities[] = {"Pune", "Mumbai", "Surat", "Chennai", "", "Jaipur"};
    QJsonArray out;
    for (int i = 0; i < 100; ++i) {
        QJsonObject c{{"id", QStringLiteral("c%1").arg(i)}, {"name", QStringLiteral("Client %1 Enterprises").arg(i)},
                      {"contact_name", i % 3 ? QJsonValue(QStringLiteral("Contact %1").arg(i)) : QJsonValue()},
                      {"city", QString::fromLatin1(cities[i % 6])},
                      {"phone", i % 2 ? QJsonValue(QStringLiteral("98200 %1").arg(10000 + i)) : QJsonValue()},
                      {"email", QStringLiteral("client%1@example.in").arg(i)}};
        out.append(c);
    }
    return out;
}

// Notes the first paint of a client card in the window.
class FirstCardPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<ClientCard *>(o))
            painted = true;
        return false;
    }
};

void BM_ClientsScreenFirstFrame(benchmark::State &state)
{
    testsupport::ServiceHarness h;
    h.signIn();
    h.server.on("GET", "/clients",
                testsupport::Reply::json(200, QJsonObject{{"data", hundredClients()}, {"meta", QJsonObject{{"total", 100}}}}));
    state::ProviderContainer::setCurrent(&h.container);
    // Keeps the loaded list in the container between iterations, as the area does while shown.
    const auto keep = h.container.listen(clientsListProvider, [](const auto &) {});
    if (testsupport::await(h.container.future(clientsListProvider)).size() != 100) {
        state.SkipWithError("the list did not load");
        return;
    }
    Router router({}, ShellRoute{}, [](const QString &) { return std::nullopt; });
    QStackedWidget window;
    window.resize(1200, 800);
    window.show();
    FirstCardPaint probe;
    qApp->installEventFilter(&probe);

    for (auto _ : state) {
        probe.painted = false;
        auto *screen = new ClientsScreen(router);
        window.addWidget(screen);
        window.setCurrentWidget(screen);
        while (!probe.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        if (screen->findChildren<ClientCard *>().size() != 100)
            state.SkipWithError("not every card was built");
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    qApp->removeEventFilter(&probe);
    state::ProviderContainer::setCurrent(nullptr);
}
BENCHMARK(BM_ClientsScreenFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::applyLight(&app);
    AppFonts::ensureLoaded();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

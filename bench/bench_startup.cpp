// Start-up figures of the desktop program: time from process start to the first painted frame of the
// main window, and resident memory once the navigation shell is shown. Started by startup.sh, which
// passes the wall-clock time (ns) taken just before the process was launched.
//
// It starts the app as the host does, with one difference: the stored session is never answered,
// so the session stays "checking" and the shell can be shown without a server.

#include "app_shell/router_provider.h"
#include "core/platform/platform_services.h"
#include "main.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Notes the first paint of any widget of the window; the frame is done once that event has been handled.
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget *window, std::function<void()> done) : _window(window), _done(std::move(done)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!_seen && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == _window) {
            _seen = true;
            QTimer::singleShot(0, this, _done);
        }
        return false;
    }

private:
    QWidget *_window;
    std::function<void()> _done;
    bool _seen = false;
};

// A keychain that never answers keeps the session check open.
CredentialStore silentStore()
{
    return CredentialStore{
        [](QString) -> QCoro::Task<std::optional<QString>> {
            QTimer t;
            t.start(std::chrono::hours(1));
            co_await t;
            co_return std::nullopt;
        },
        [](QString, QString) -> QCoro::Task<> { co_return; },
        [](QString) -> QCoro::Task<> { co_return; },
    };
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 t0 = argc > 1 ? QByteArray(argv[1]).toLongLong() : nowNs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvelta"));
    QApplication::setOrganizationName(QStringLiteral("Dorvelta"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvelta"));
    window.resize(1180, 800);
    platform::registerCredentialStore([](std::function<void()>) { return silentStore(); });
    platform::registerPreferencesStore(platform::inMemoryPreferences());
    window.setCentralWidget(startApp());

    FirstFrame probe(&window, [&] {
        const double firstFrameMs = (nowNs() - t0) / 1e6;
        std::printf("first_frame_ms=%.1f\n", firstFrameMs);
        appRouter().go(QStringLiteral("/dashboard"));
        QTimer::singleShot(500, &app, [&] {
            std::printf("shell_shown=%s\n", appRouter().isShellShown() ? "yes" : "no");
            std::printf("rss_shell_mb=%.1f\n", residentKb() / 1024.0);
            std::fflush(stdout);
            app.quit();
        });
    });
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}

// Start-up figures of the desktop program: time from process start to the first painted frame of the
// main window, and resident memory half a second later. Started by startup.sh, which passes the
// wall-clock time (ns) taken just before the process was launched.
//
// It runs the program itself (runDesktopProgram: the keychain, the window icon, the session restore,
// all of it), or, built as bench_startup_bare, a window with one label: the floor any Qt Widgets
// program starts from, linked against Qt Widgets alone.

#ifndef BARE_WINDOW
#include "desktop_program.h"
#endif

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>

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

// Prints the first frame's time, then the resident memory once what was put off has run.
void report(QMainWindow &window, qint64 t0)
{
    std::printf("first_frame_ms=%.1f\n", (nowNs() - t0) / 1e6);
    QTimer::singleShot(500, &window, [] {
        std::printf("rss_mb=%.1f\n", residentKb() / 1024.0);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

#ifdef BARE_WINDOW
// Notes the first paint of the window; the frame is done once that event has been handled.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> done) : _window(window), _done(std::move(done)) {}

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
#endif

} // namespace

int main(int argc, char *argv[])
{
    const qint64 t0 = argc > 1 ? QByteArray(argv[1]).toLongLong() : nowNs();
    // The program's own command line has no use for the time.
    int programArgc = 1;
    QApplication app(programArgc, argv);
#ifndef BARE_WINDOW
    return runDesktopProgram(app, [t0](QMainWindow &window) { report(window, t0); });
#else
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvelta"));
    window.setCentralWidget(new QLabel(QStringLiteral("Dorvelta")));
    window.resize(1180, 800);
    FirstPaint probe(&window, [&window, t0] { report(window, t0); });
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
#endif
}

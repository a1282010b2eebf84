#include "desktop_program.h"

#include "main.h"
#include "native_services.h"
#include "window_icon.h"

#include "core/network/api_endpoints.h"
#include "core/network/service_address.h"
#include "core/platform/platform_services.h"
#include "core/storage/secure_storage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroSignal>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

#include <cstdio>

FirstFrameGate::FirstFrameGate(QWidget *window)
    : QObject(window), _window(window)
{
    qApp->installEventFilter(this);
}

bool FirstFrameGate::eventFilter(QObject *watched, QEvent *event)
{
    if (!_open && event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == _window) {
        _open = true;
        qApp->removeEventFilter(this);
        // After the paint in hand has been handled and the frame is out.
        QTimer::singleShot(0, this, &FirstFrameGate::opened);
    }
    return false;
}

namespace {

QCoro::Task<> untilOpen(QPointer<FirstFrameGate> gate)
{
    if (gate && !gate->isOpen()) {
        auto opened = qCoro(gate.data(), &FirstFrameGate::opened);
        co_await std::move(opened);
    }
}

QCoro::Task<std::optional<QString>> readAfter(QPointer<FirstFrameGate> gate, CredentialStore store, QString key)
{
    auto wait = untilOpen(gate);
    co_await std::move(wait);
    auto read = store.read(key);
    co_return co_await std::move(read);
}

QCoro::Task<> writeAfter(QPointer<FirstFrameGate> gate, CredentialStore store, QString key, QString value)
{
    auto wait = untilOpen(gate);
    co_await std::move(wait);
    auto write = store.write(key, value);
    co_await std::move(write);
}

QCoro::Task<> removeAfter(QPointer<FirstFrameGate> gate, CredentialStore store, QString key)
{
    auto wait = untilOpen(gate);
    co_await std::move(wait);
    auto remove = store.remove(key);
    co_await std::move(remove);
}

// The keychain's first answer loads libsecret and GIO, and the session restore behind it builds
// requests: none of it is needed for the splash, so the store waits for the first frame.
void deferCredentialStore(FirstFrameGate *gate)
{
    if (!platform::hasCredentialStore())
        return;
    const platform::CredentialStoreFactory factory = platform::credentialStore();
    const QPointer<FirstFrameGate> guarded = gate;
    platform::registerCredentialStore([factory, guarded](std::function<void()> onUnavailable) {
        const CredentialStore store = factory(std::move(onUnavailable));
        return CredentialStore{
            [guarded, store](QString key) { return readAfter(guarded, store, std::move(key)); },
            [guarded, store](QString key, QString value) { return writeAfter(guarded, store, std::move(key), std::move(value)); },
            [guarded, store](QString key) { return removeAfter(guarded, store, std::move(key)); },
        };
    });
}

} // namespace

int runDesktopProgram(QApplication &app, const std::function<void(QMainWindow &)> &onFirstFrame)
{
    QApplication::setApplicationName(QStringLiteral("Dorvelta"));
    QApplication::setOrganizationName(QStringLiteral("Dorvelta"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Matches the installed dorvelta.desktop, so the desktop groups the window under its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("dorvelta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dorvelta: quotations and invoices for your business."));
    parser.addHelpOption();
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("The Dorvelta service to use, such as https://dorvelta.example.in/api; remembered for the next "
                       "starts. \"default\" goes back to the local server (%1). Without this option: the %2 "
                       "environment variable, else the remembered address, else the local server.")
            .arg(ApiEndpoints::baseUrl(), QLatin1String(service_address::environmentVariable)),
        QStringLiteral("address"));
    parser.addOption(server);
    parser.process(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvelta"));
    window.setMinimumSize(380, 600);
    auto *firstFrame = new FirstFrameGate(&window);
    // The icon is drawn from SVG at eight sizes; the desktop can do without it for a frame.
    QObject::connect(firstFrame, &FirstFrameGate::opened, &window, [&window, &onFirstFrame] {
        if (onFirstFrame)
            onFirstFrame(window);
        window.setWindowIcon(windowIcon());
    });
    // The desktop's own keys: Ctrl+Q quits, Ctrl+W closes the (only) window, which ends the process too.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
    const QByteArray geometry = QSettings().value(QStringLiteral("window/geometry")).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        window.resize(1180, 800);

    // Registered before the app starts: restoring the session reads the credential store at once,
    // which then waits for the first frame.
    registerNativeServices();
    deferCredentialStore(firstFrame);
    const QString serviceAddress =
        service_address::resolve(parser.isSet(server) ? std::optional<QString>(parser.value(server)) : std::nullopt);
    auto *root = startApp(nullptr, serviceAddress);
    window.setCentralWidget(root);
    // Said on the terminal too, for whoever started it there or from a script; the window stays
    // open to say it to everyone else.
    const QString problem = root->startupProblem();
    if (!problem.isEmpty())
        std::fprintf(stderr, "Dorvelta cannot start: %s\n", problem.toLocal8Bit().constData());

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { QSettings().setValue(QStringLiteral("window/geometry"), window.saveGeometry()); });
    window.show();
    const int code = app.exec();
    return problem.isEmpty() ? code : 1;
}

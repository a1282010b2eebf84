#include "main.h"
#include "native_services.h"
#include "stop_signals.h"
#include "window_icon.h"

#include "core/network/api_endpoints.h"
#include "core/network/service_address.h"
#include "core/storage/secure_storage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QSettings>
#include <QShortcut>

#include <cstdio>

int main(int argc, char *argv[])
{
    stop_signals::install();
    // Without a session bus, the first D-Bus call (the keychain's, or Qt's own for accessibility
    // and menus) would autolaunch a bus daemon that stays after we exit. An address that cannot
    // be reached makes each of them fail at once instead; the tokens then live in memory.
    if (!sessionBusReachable())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    stop_signals::attach(&app);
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
    window.setWindowIcon(windowIcon());
    window.setMinimumSize(380, 600);
    // The desktop's own keys: Ctrl+Q quits, Ctrl+W closes the (only) window, which ends the process too.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
    const QByteArray geometry = QSettings().value(QStringLiteral("window/geometry")).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        window.resize(1180, 800);

    // Registered before the app starts: restoring the session reads the credential store at once.
    registerNativeServices();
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

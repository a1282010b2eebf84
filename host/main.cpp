#include "main.h"
#include "native_services.h"
#include "window_icon.h"

#include <QApplication>
#include <QMainWindow>
#include <QSettings>
#include <QShortcut>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvelta"));
    QApplication::setOrganizationName(QStringLiteral("Dorvelta"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Matches the installed dorvelta.desktop, so the desktop groups the window under its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("dorvelta"));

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
    window.setCentralWidget(startApp());

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { QSettings().setValue(QStringLiteral("window/geometry"), window.saveGeometry()); });
    window.show();
    return app.exec();
}

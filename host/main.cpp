#include "main.h"
#include "native_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvelta"));
    QApplication::setOrganizationName(QStringLiteral("Dorvelta"));
    QApplication::setQuitOnLastWindowClosed(true);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvelta"));
    window.setMinimumSize(380, 600);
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

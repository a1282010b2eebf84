#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvelta"));
    QApplication::setOrganizationName(QStringLiteral("Dorvelta"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dorvelta"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}

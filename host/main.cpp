#include "desktop_program.h"
#include "stop_signals.h"

#include "core/storage/secure_storage.h"

#include <QApplication>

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
    return runDesktopProgram(app);
}

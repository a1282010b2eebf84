#pragma once

class QObject;

// SIGTERM and SIGINT (a desktop session ending, Ctrl+C in the terminal it was started from) end the
// event loop the ordinary way instead of killing the process, so what runs after it (the window's
// geometry is saved, the exit code is chosen) still runs. Call once, before the application object
// exists, so a signal that arrives early is not lost; `attach` it once the application exists.
namespace stop_signals {
void install();
void attach(QObject *application);
} // namespace stop_signals

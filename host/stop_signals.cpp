/*
 * Turns SIGTERM and SIGINT into an ordinary quit of the event loop through a socket pair: install
 * puts the handler in place and creates the pair, and attach watches the other end from the event
 * loop.
 */
#include "stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A handler may do almost nothing: it writes a byte that the event loop reads.
int wakeFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // write() may be called from a signal handler; its result is ignored because the handler has
    // no way to act on a failure.
    [[maybe_unused]] const auto written = ::write(wakeFds[0], &byte, 1);
}

} // namespace

namespace stop_signals {

void install()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void attach(QObject *application)
{
    // Nothing is watched while the read end is still -1.
    if (wakeFds[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        char byte;
        // Draining the byte keeps the notifier from firing again for the same signal.
        [[maybe_unused]] const auto read = ::read(wakeFds[1], &byte, 1);
        QCoreApplication::quit();
    });
}

} // namespace stop_signals

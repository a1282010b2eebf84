/*
 * Builds a loopback listener that never accepts connections. It binds to a kernel-chosen port with
 * a backlog of zero, then makes four non-blocking connects to it so that later connects stall. If
 * socket, bind or listen fails, the constructor returns with the port still zero, and isReady
 * reports false. The destructor closes only the descriptors that were actually opened.
 */
#include "support/stalled_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QThread>

namespace testsupport {

StalledPort::StalledPort()
{
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_listener < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the kernel pick a free port; getsockname then writes the chosen one back into
    // addr.
    addr.sin_port = 0;
    if (::bind(_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(_listener, 0) != 0)
        return;
    socklen_t len = sizeof addr;
    ::getsockname(_listener, reinterpret_cast<sockaddr *>(&addr), &len);
    // Fill the accept queue (backlog 0 still admits one); the later ones stay half-open themselves.
    for (int &fd : _fillers) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    }
    // Gives the kernel a moment to take in the queued handshakes before the port is published.
    QThread::msleep(50);
    _port = ntohs(addr.sin_port);
}

StalledPort::~StalledPort()
{
    for (int fd : _fillers)
        if (fd >= 0)
            ::close(fd);
    if (_listener >= 0)
        ::close(_listener);
}

} // namespace testsupport

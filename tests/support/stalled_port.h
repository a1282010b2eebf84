#pragma once

// A loopback port on which connections are never established: a listening socket with the
// smallest backlog that never accepts, its queue filled up front, so the kernel drops further SYNs
// and a client's connect hangs. What a service behind a dead route looks like, without leaving the
// machine.

#include <QString>

namespace testsupport {

class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort &) = delete;
    StalledPort &operator=(const StalledPort &) = delete;

    bool isReady() const { return _port != 0; }
    quint16 port() const { return _port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(_port); }

private:
    int _listener = -1;
    int _fillers[4] = {-1, -1, -1, -1};
    quint16 _port = 0;
};

} // namespace testsupport

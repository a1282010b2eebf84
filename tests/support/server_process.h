#pragma once

// A server program started as a child of the test: dorvelta-server, or the SMTP sink the mail tests
// run. Such a program prints "listening on <address>" once it takes connections, with the port it
// was given by the system; `waitUntilListening` reads its output until then. The program is told to
// end (SIGTERM, then a kill) with this object, and by the system when the test itself dies.
// Header-only, so that the server tests and the load generator (which do not link the app) can use
// it too.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/prctl.h>

namespace testsupport {

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess()
    {
        if (!stop(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // For what must be set before the start (environment, channel mode) and for the end state.
    QProcess &process() { return m_process; }

    // Starts the program without waiting, so that several can come up side by side.
    void start(const QString &program, const QStringList &arguments)
    {
        // A test that dies (a crash, a time-out kill) must not leave its server running.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, arguments);
    }

    // Waits until the program says where it listens. False when it ended first, or said nothing of
    // the kind within `timeoutMs`.
    bool waitUntilListening(int timeoutMs = 15000)
    {
        static const QRegularExpression listening(QStringLiteral("listening on (\\S*?:?(\\d+))(?:\\s|$)"));
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QRegularExpressionMatch match = listening.match(output());
            if (match.hasMatch()) {
                m_address = match.captured(1);
                m_port = quint16(match.captured(2).toUInt());
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    // As the program printed it: "http://127.0.0.1:41234", or a bare port.
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }

    // All it has printed so far: standard output, and standard error unless that is merged into it or
    // forwarded.
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        const QProcess::ProcessChannelMode mode = m_process.processChannelMode();
        if (mode == QProcess::SeparateChannels || mode == QProcess::ForwardedOutputChannel)
            m_output += QString::fromUtf8(m_process.readAllStandardError());
        return m_output;
    }

    // SIGTERM, as a service manager stops it; true when it ended within `timeoutMs` (or was not
    // running).
    bool stop(int timeoutMs = 10000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(timeoutMs);
    }

private:
    QProcess m_process;
    QString m_output;
    QString m_address;
    quint16 m_port = 0;
};

} // namespace testsupport

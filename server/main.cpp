// dorvelta-server: the REST service of the Dorvelta app, with an SQLite file by default.

#include "app/demo_seed.h"
#include "app/dorvelta_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace dorvelta::server;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = char(number);
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the server gracefully through the event loop.
void watchTerminationSignals(DorveltaServer &server)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server, notifier] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        notifier->setEnabled(false);
        std::fprintf(stdout, "dorvelta-server: stopping (signal %d)\n", int(byte));
        std::fflush(stdout);
        server.shutdown();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dorvelta-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The REST service of Dorvelta. Serves the API under /api and stored logos under /media.\n"
        "Sign-in codes are printed here and written to <data-dir>/outbox."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QString defaultDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (default 8787)."),
                                  QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder for the database, the mail outbox and media (default %1).")
                                         .arg(defaultDataDir),
                                     QStringLiteral("dir"), defaultDataDir);
    const QCommandLineOption database(QStringLiteral("db"),
                                      QStringLiteral("SQLite database file (default <data-dir>/dorvelta.sqlite)."),
                                      QStringLiteral("file"));
    const QCommandLineOption seedDemo(QStringLiteral("seed-demo"),
                                      QStringLiteral("Fill a demo business (sign in as %1).").arg(demoEmail()));
    parser.addOptions({host, port, dataDir, database, seedDemo});
    parser.process(app);

    ServerConfig config;
    config.dataDir = parser.value(dataDir);
    config.databasePath = parser.value(database);
    if (!config.host.setAddress(parser.value(host))) {
        std::fprintf(stderr, "dorvelta-server: not an IP address: %s\n", qPrintable(parser.value(host)));
        return 2;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "dorvelta-server: not a port number: %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    config.port = quint16(portNumber);

    DorveltaServer server(config);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "dorvelta-server: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(seedDemo)) {
        if (!seedDemoBusiness(server.context(), &error)) {
            std::fprintf(stderr, "dorvelta-server: demo data: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stdout, "dorvelta-server: demo business ready; sign in as %s\n", qPrintable(demoEmail()));
    }
    QObject::connect(&server, &DorveltaServer::stopped, &app, &QCoreApplication::quit);
    watchTerminationSignals(server);

    std::fprintf(stdout, "dorvelta-server listening on %s (API under /api)\n  data: %s\n  mail outbox: %s\n",
                 qPrintable(server.baseUrl().toString()), qPrintable(config.dataDir),
                 qPrintable(config.outboxDir()));
    std::fflush(stdout);
    const int code = app.exec();
    std::fprintf(stdout, "dorvelta-server: stopped\n");
    return code;
}

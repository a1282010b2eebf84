// dorvelta-server: the REST service of the Dorvelta app, with an SQLite file by default.

#include "domain/demo_seed.h"
#include "service/backup.h"
#include "service/dorvelta_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <limits>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace dorvelta::server;

namespace {

// A connected socket pair: the signal handler writes to end 0 and the event loop reads from end 1.
// Both stay -1 when socketpair fails, and then no handler is installed.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    // The signal number is squeezed into one byte, which is enough for SIGTERM and SIGINT. The
    // result of write is discarded because nothing more can be done inside a handler.
    const char byte = char(number);
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT end the server gracefully through the event loop.
void watchTerminationSignals(DorveltaServer &server)
{
    // If the pair cannot be made, no handlers are set, and SIGTERM and SIGINT keep their default
    // action of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // The notifier is a child of the server, so it is deleted together with the server.
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server, notifier] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        // Disabled after the first byte, so a second signal during shutdown does not call
        // shutdown() again; that byte stays unread in the pair.
        notifier->setEnabled(false);
        std::fprintf(stdout, "dorvelta-server: stopping (signal %d)\n", int(byte));
        std::fflush(stdout);
        // This only starts the shutdown. The application quits when the server emits stopped,
        // which main connects to quit.
        server.shutdown();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    // The handlers are installed only after the notifier is connected, so every byte they write
    // has a reader.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Real mail through an SMTP server; without --smtp-host mails go to the console and the outbox.
struct MailOptions {
    // Only security has a default value; host, port, user, password file and sender read as empty
    // when they are not given.
    QCommandLineOption host{QStringLiteral("smtp-host"),
                            QStringLiteral("SMTP server for the mails; without it they are printed here and "
                                           "written to <data-dir>/outbox."),
                            QStringLiteral("host")};
    QCommandLineOption port{QStringLiteral("smtp-port"),
                            QStringLiteral("SMTP port (default 587 for starttls, 465 for tls, 25 for none)."),
                            QStringLiteral("port")};
    QCommandLineOption security{QStringLiteral("smtp-security"),
                                QStringLiteral("starttls (default), tls or none (unencrypted; then a password goes "
                                               "only to this machine)."),
                                QStringLiteral("mode"), QStringLiteral("starttls")};
    QCommandLineOption user{QStringLiteral("smtp-user"), QStringLiteral("SMTP user name."), QStringLiteral("name")};
    QCommandLineOption passwordFile{QStringLiteral("smtp-password-file"),
                                    QStringLiteral("File holding the SMTP password (never given on the command line)."),
                                    QStringLiteral("file")};
    QCommandLineOption from{QStringLiteral("mail-from"),
                            QStringLiteral("From address of the mails, \"address\" or \"Name <address>\"."),
                            QStringLiteral("address")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({host, port, security, user, passwordFile, from});
    }

    // Copies the options into smtp and refuses an unknown security mode, a bad port, or any SMTP
    // option given without a host. false means a message has already gone to stderr and main exits
    // with code 2.
    bool apply(const QCommandLineParser &parser, SmtpSettings *smtp) const
    {
        // The host is trimmed, so a host made only of blanks counts as not given.
        smtp->host = parser.value(host).trimmed();
        smtp->user = parser.value(user);
        // Only the path of the password file is stored in the settings here.
        smtp->passwordFile = parser.value(passwordFile);
        smtp->from = parser.value(from);
        const QString mode = parser.value(security);
        if (mode == QLatin1String("starttls"))
            smtp->security = SmtpSettings::Security::StartTls;
        else if (mode == QLatin1String("tls"))
            smtp->security = SmtpSettings::Security::Tls;
        else if (mode == QLatin1String("none"))
            smtp->security = SmtpSettings::Security::None;
        else {
            std::fprintf(stderr, "dorvelta-server: --smtp-security is starttls, tls or none, not %s\n", qPrintable(mode));
            return false;
        }
        // Without --smtp-port, smtp->port keeps the value it already held.
        if (parser.isSet(port)) {
            bool ok = false;
            const uint number = parser.value(port).toUInt(&ok);
            // 0 and values above 65535 are refused (70000 parses as a uint but fails), so the
            // quint16 cast below never wraps.
            if (!ok || number == 0 || number > 65535) {
                std::fprintf(stderr, "dorvelta-server: not a port number: %s\n", qPrintable(parser.value(port)));
                return false;
            }
            smtp->port = quint16(number);
        }
        // security is left out of this test because its default always gives it a value.
        const bool rest = parser.isSet(port) || parser.isSet(user) || parser.isSet(passwordFile) || parser.isSet(from);
        if (smtp->host.isEmpty() && rest) {
            std::fprintf(stderr, "dorvelta-server: the SMTP options need --smtp-host\n");
            return false;
        }
        return true;
    }
};

// HTTPS on the port itself, or the reverse proxies in front of it.
struct DeploymentOptions {
    QCommandLineOption tlsCert{QStringLiteral("tls-cert"),
                               QStringLiteral("Serve HTTPS with this PEM certificate file (the server's certificate, then "
                                              "any intermediate ones); needs --tls-key."),
                               QStringLiteral("file")};
    QCommandLineOption tlsKey{QStringLiteral("tls-key"),
                              QStringLiteral("The PEM private key of --tls-cert, without a passphrase."), QStringLiteral("file")};
    QCommandLineOption trustedProxy{QStringLiteral("trusted-proxy"),
                                    QStringLiteral("A reverse proxy (IP address; repeat for several) whose X-Forwarded-For "
                                                   "names the client address, and which is exempt from the per-address "
                                                   "connection cap."),
                                    QStringLiteral("address")};

    void addTo(QCommandLineParser &parser) const { parser.addOptions({tlsCert, tlsKey, trustedProxy}); }

    bool apply(const QCommandLineParser &parser, ServerConfig *config) const
    {
        config->tlsCertificateFile = parser.value(tlsCert);
        config->tlsKeyFile = parser.value(tlsKey);
        // Giving exactly one of the two files is an error; giving both or neither passes.
        if (config->tlsCertificateFile.isEmpty() != config->tlsKeyFile.isEmpty()) {
            std::fprintf(stderr, "dorvelta-server: --tls-cert and --tls-key go together\n");
            return false;
        }
        for (const QString &text : parser.values(trustedProxy)) {
            QHostAddress address;
            if (!address.setAddress(text)) {
                std::fprintf(stderr, "dorvelta-server: --trusted-proxy needs an IP address: %s\n", qPrintable(text));
                return false;
            }
            config->trustedProxies.append(address);
        }
        return true;
    }
};

// backup FILE / restore FILE, with the same options as the server that uses the data.
int runCommand(const QStringList &command, const ServerConfig &config)
{
    // The caller passes only a non-empty list, so first() has an element. The check then requires
    // exactly the verb and one file; exit codes are 2 for usage, 1 for a failed operation and 0
    // for success.
    const QString verb = command.first();
    if (command.size() != 2 || (verb != QLatin1String("backup") && verb != QLatin1String("restore"))) {
        std::fprintf(stderr, "dorvelta-server: the commands are \"backup FILE\" and \"restore FILE\"\n");
        return 2;
    }
    QString error;
    const bool backup = verb == QLatin1String("backup");
    // backupTo and restoreFrom fill error when they fail, and it is printed after the verb.
    if (!(backup ? backupTo(config, command.at(1), &error) : restoreFrom(config, command.at(1), &error))) {
        std::fprintf(stderr, "dorvelta-server: %s: %s\n", qPrintable(verb), qPrintable(error));
        return 1;
    }
    std::fprintf(stdout, "dorvelta-server: %s %s\n", backup ? "backed up into" : "restored from",
                 qPrintable(QFileInfo(command.at(1)).absoluteFilePath()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes first, because the parser, QStandardPaths and the socket
    // notifier all rely on it.
    QCoreApplication app(argc, argv);
    // The name is set before writableLocation is asked below, since AppDataLocation is derived
    // from the application name.
    QCoreApplication::setApplicationName(QStringLiteral("dorvelta-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The REST service of Dorvelta. Serves the API under /api and stored logos under /media.\n"
        "Sign-in codes are printed here and written to <data-dir>/outbox, unless mail goes out through SMTP."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("Without a command the server runs. \"backup FILE\" copies the database "
                                                "and the media into FILE, also while a server runs; \"restore FILE\" "
                                                "puts such a copy into an empty data folder (or database)."),
                                 QStringLiteral("[backup FILE | restore FILE]"));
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
                                      QStringLiteral("SQLite database file (default <data-dir>/dorvelta.sqlite), or a "
                                                     "PostgreSQL database: postgres://user@host:port/dbname "
                                                     "(libpq options may follow, ?sslmode=require)."),
                                      QStringLiteral("file|address"));
    const QCommandLineOption databasePassword(QStringLiteral("db-password-file"),
                                              QStringLiteral("File holding the PostgreSQL password (default: the "
                                                             "PGPASSWORD variable, or none)."),
                                              QStringLiteral("file"));
    const QCommandLineOption noReadCache(QStringLiteral("no-read-cache"),
                                         QStringLiteral("Answer every client search and dashboard figure from the "
                                                        "database instead of this process's cache."));
    const QCommandLineOption seedDemo(QStringLiteral("seed-demo"),
                                      QStringLiteral("Fill a demo business (sign in as %1).").arg(demoEmail()));
    // Defaults come from HttpLimits, so the help text and the real limits share one source.
    // Timeouts are shown in seconds and the budget in MiB: 64 * 1024 * 1024 >> 20 gives 64.
    const HttpLimits defaults;
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Open connections at most, in all (default %1).").arg(defaults.maxConnections),
                                            QStringLiteral("n"), QString::number(defaults.maxConnections));
    const QCommandLineOption maxPerAddress(QStringLiteral("max-connections-per-address"),
                                           QStringLiteral("Open connections at most from one client address (default %1).")
                                               .arg(defaults.maxConnectionsPerAddress),
                                           QStringLiteral("n"), QString::number(defaults.maxConnectionsPerAddress));
    const QCommandLineOption headerTimeout(QStringLiteral("header-timeout"),
                                           QStringLiteral("Seconds a client has to send a request's headers, and an idle "
                                                          "connection stays open (default %1).").arg(defaults.headerTimeoutMs / 1000),
                                           QStringLiteral("s"), QString::number(defaults.headerTimeoutMs / 1000));
    const QCommandLineOption bodyTimeout(QStringLiteral("body-timeout"),
                                         QStringLiteral("Seconds of silence allowed while a body arrives or an answer waits "
                                                        "to be read (default %1).").arg(defaults.bodyIdleTimeoutMs / 1000),
                                         QStringLiteral("s"), QString::number(defaults.bodyIdleTimeoutMs / 1000));
    const QCommandLineOption bodyBudget(QStringLiteral("body-budget"),
                                        QStringLiteral("MiB of request bodies buffered at once over all connections; past it "
                                                       "requests are answered 503 (default %1).").arg(defaults.bodyBudgetBytes >> 20),
                                        QStringLiteral("MiB"), QString::number(defaults.bodyBudgetBytes >> 20));
    parser.addOptions({host, port, dataDir, database, databasePassword, noReadCache, seedDemo, maxConnections, maxPerAddress, headerTimeout, bodyTimeout,
                       bodyBudget});
    const MailOptions mailOptions;
    mailOptions.addTo(parser);
    const DeploymentOptions deployment;
    deployment.addTo(parser);
    // process() prints and exits on --help, --version or an unknown option, before any
    // configuration is built.
    parser.process(app);

    ServerConfig config;
    config.dataDir = parser.value(dataDir);
    // --db is read as a PostgreSQL address when DatabaseTarget::isAddress accepts it, and as a
    // SQLite file path otherwise.
    if (DatabaseTarget::isAddress(parser.value(database))) {
        config.databaseAddress = parser.value(database);
        QString why;
        // The address is only validated here; the parsed target is dropped and config keeps the
        // text.
        if (!DatabaseTarget::fromAddress(config.databaseAddress, &why)) {
            std::fprintf(stderr, "dorvelta-server: --db: %s\n", qPrintable(why));
            return 2;
        }
    } else {
        config.databasePath = parser.value(database);
    }
    if (parser.isSet(databasePassword)) {
        QFile file(parser.value(databasePassword));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "dorvelta-server: cannot read the password file %s: %s\n",
                         qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 2;
        }
        // The first line, as pgpass-style files and secret mounts hold it.
        config.databasePassword = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
    }
    config.readCache = !parser.isSet(noReadCache);
    // --host must be a literal IP address: setAddress does no name lookup, so "localhost" is
    // refused.
    if (!config.host.setAddress(parser.value(host))) {
        std::fprintf(stderr, "dorvelta-server: not an IP address: %s\n", qPrintable(parser.value(host)));
        return 2;
    }
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // Unlike --smtp-port, 0 is allowed here and lets the system pick a free port.
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "dorvelta-server: not a port number: %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    config.port = quint16(portNumber);
    // Parses the option as an int, requires it to be above zero and small enough that value*scale
    // fits in int, then stores value*scale. --header-timeout 10 with scale 1000 stores 10000 ms,
    // and more than 2147483 seconds is refused.
    const auto positive = [&parser](const QCommandLineOption &option, int *into, int scale) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value <= 0 || value > std::numeric_limits<int>::max() / scale) {
            std::fprintf(stderr, "dorvelta-server: --%s needs a positive whole number\n", qPrintable(option.names().first()));
            return false;
        }
        *into = value * scale;
        return true;
    };
    int budgetMiB = 0;
    // The || chain stops at the first bad option, so only one message is printed.
    if (!positive(maxConnections, &config.http.maxConnections, 1)
        || !positive(maxPerAddress, &config.http.maxConnectionsPerAddress, 1)
        || !positive(headerTimeout, &config.http.headerTimeoutMs, 1000)
        || !positive(bodyTimeout, &config.http.bodyIdleTimeoutMs, 1000) || !positive(bodyBudget, &budgetMiB, 1))
        return 2;
    // The budget passes through an int in MiB and is shifted as qint64, so 64 becomes 67108864
    // bytes without overflowing int.
    config.http.bodyBudgetBytes = qint64(budgetMiB) << 20;
    if (!mailOptions.apply(parser, &config.smtp))
        return 2;
    if (!deployment.apply(parser, &config))
        return 2;

    // Any positional argument makes this a one-shot command: the server is never started, and the
    // command's code becomes the exit code.
    const QStringList command = parser.positionalArguments();
    if (!command.isEmpty())
        return runCommand(command, config);

    DorveltaServer server(config);
    QString error;
    // A failed start exits with 1, which sets it apart from the 2 used for bad arguments.
    if (!server.start(&error)) {
        std::fprintf(stderr, "dorvelta-server: %s\n", qPrintable(error));
        return 1;
    }
    // Seeding runs only after start() succeeded, because it works through the server's context; a
    // failure ends the process with code 1.
    if (parser.isSet(seedDemo)) {
        if (!seedDemoBusiness(server.context(), &error)) {
            std::fprintf(stderr, "dorvelta-server: demo data: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stdout, "dorvelta-server: demo business ready; sign in as %s\n", qPrintable(demoEmail()));
    }
    // Connected before the signal handlers are installed, so a stop caused by a signal always
    // reaches quit.
    QObject::connect(&server, &DorveltaServer::stopped, &app, &QCoreApplication::quit);
    watchTerminationSignals(server);

    // Names where mail goes: the SMTP host and port when SMTP is enabled, otherwise the outbox
    // folder.
    const QString mail = config.smtp.enabled()
                             ? QStringLiteral("SMTP %1:%2").arg(config.smtp.host).arg(config.smtp.effectivePort())
                             : QStringLiteral("outbox %1").arg(config.outboxDir());
    std::fprintf(stdout, "dorvelta-server listening on %s (API under /api)\n  data: %s\n  database: %s\n  mail: %s\n",
                 qPrintable(server.baseUrl().toString()), qPrintable(config.dataDir),
                 qPrintable(config.describeDatabase()), qPrintable(mail));
    std::fflush(stdout);
    // exec returns after quit, normally once stopped follows SIGTERM or SIGINT, and its code
    // becomes the process's exit code.
    const int code = app.exec();
    std::fprintf(stdout, "dorvelta-server: stopped\n");
    return code;
}

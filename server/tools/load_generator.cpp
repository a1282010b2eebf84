// Throughput check of dorvelta-server: fills a fresh data folder with one business of
// 10,000 clients and 5,000 invoices (or --clients N, --invoices N), starts the real server
// program on it, signs in through the outbox and hammers the read endpoints over
// keep-alive connections. Prints requests per second and p50 / p99 latency for each, reads
// alone and with one write per second mixed in (a client added, an invoice created, in
// turn), and the time of the first search after a write. Searches go from narrow terms to
// one letter that nearly every client holds.
//
//   cmake --build build --target dorvelta-server dorvelta-server-load
//   build/server/dorvelta-server-load [--server path] [--seconds 5] [--connections 8]
//   build/server/dorvelta-server-load --clients 100000 --invoices 50000
//   (DORVELTA_LOAD_KEEP=1 keeps the seeded data folder)
//
// On PostgreSQL (an empty database; the password from PGPASSWORD or --db-password-file),
// with one or more server processes sharing it; connections are spread over the processes
// and the writes go through the first, so the others answer after another process's writes:
//   build/server/dorvelta-server-load --db postgres://user@127.0.0.1:5432/load --processes 2
// bench/server_load_postgres.sh starts a throw-away PostgreSQL server and does that.
//
// --growth N runs N rounds of a mixed load instead (70 % reads: invoice and client lists, a
// client search, one invoice, the dashboard; 30 % writes: an invoice created, a client added, a
// payment recorded), every connection sending its next request as soon as its answer is in, and
// prints each round's requests per second, p50 / p99 and the size of the database, which the
// writes grow from round to round. Flat figures mean nothing grows per write:
//   build/server/dorvelta-server-load --growth 3 --seconds 60 --connections 64 --clients 1000 --invoices 500
//
// --lists times the invoice and client lists of a large business instead: first pages in
// several orders and filters, the page after a cursor, searches over every invoice (a
// client, a family name, an invoice number, an amount, another one each time), and the
// first page read after each write, when no kept page helps:
//   build/server/dorvelta-server-load --lists --clients 10000 --invoices 50000 --connections 1

#include "auth/tokens.h"
#include "domain/client_record.h"
#include "domain/document_store.h"
#include "domain/payments.h"
#include "service/dorvelta_server.h"
#include "storage/database.h"
#include "storage/read_cache.h"
#include "support/server_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace dorvelta::server;

namespace {

const QString Email = QStringLiteral("load@example.in");

struct Target {
    QString address; // empty: the SQLite file in the data folder
    QString password;
};

bool seed(const QString &dataDir, const Target &target, int clients, int invoices, QString *error)
{
    ServerConfig config;
    config.dataDir = dataDir;
    config.databaseAddress = target.address;
    config.databasePassword = target.password;
    config.port = 0;
    config.echoMail = false;
    DorveltaServer server(config);
    if (!server.start(error))
        return false;
    const ServerContext &context = server.context();
    Database &db = context.db;
    static const QStringList families = {QStringLiteral("Sharma"), QStringLiteral("Patel"), QStringLiteral("Gupta"),
                                         QStringLiteral("Reddy"), QStringLiteral("Iyer"), QStringLiteral("Khan"),
                                         QStringLiteral("Das"), QStringLiteral("Mehta"), QStringLiteral("Nair"),
                                         QStringLiteral("Joshi")};
    static const QStringList trades = {QStringLiteral("Traders"), QStringLiteral("Constructions"), QStringLiteral("Interiors"),
                                       QStringLiteral("Textiles"), QStringLiteral("Foods"), QStringLiteral("Pharma"),
                                       QStringLiteral("Motors"), QStringLiteral("Electricals"), QStringLiteral("Studios"),
                                       QStringLiteral("Enterprises")};
    try {
        // In batches: PostgreSQL slows down on a transaction that changes one row (the business's
        // invoice counter) thousands of times.
        std::optional<Transaction> transaction;
        transaction.emplace(db);
        int pending = 0;
        const auto batch = [&] {
            if (++pending < 500)
                return;
            transaction->commit();
            transaction.emplace(db);
            pending = 0;
        };
        const QString stamp = context.timestamp();
        const QString businessId = newId();
        db.exec(QStringLiteral("INSERT INTO businesses (id, name, owner_name, email, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                {businessId, QStringLiteral("Load Test Pvt Ltd"), QStringLiteral("Tester"), Email, stamp, stamp});
        db.exec(QStringLiteral("INSERT INTO users (id, business_id, email, created_at) VALUES (?, ?, ?, ?)"),
                {newId(), businessId, Email, stamp});
        QStringList clientIds;
        for (int i = 0; i < clients; ++i) {
            const QString name = QStringLiteral("%1 %2 %3").arg(families.at(i % 10), trades.at((i / 10) % 10)).arg(i, 5, 10, QChar(u'0'));
            const QString contact = families.at((i / 100) % 10) + QStringLiteral(" Kumar");
            const QString email = QStringLiteral("accounts%1@example.in").arg(i);
            const QString id = newId();
            db.exec(QStringLiteral("INSERT INTO clients (id, business_id, name, contact_name, email, city, sort_key, search_text, "
                                   "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, businessId, name, contact, email, QStringLiteral("Mumbai"), name.toLower(),
                     clientSearchText(name, contact, email, QString()), stamp, stamp});
            clientIds.append(id);
            batch();
        }
        const DocumentStore store(context, DocumentKind::Invoice);
        const QStringList statuses = {QStringLiteral("unpaid"), QStringLiteral("partial"), QStringLiteral("paid"),
                                      QStringLiteral("draft")};
        for (int i = 0; i < invoices; ++i) {
            DocumentInput input;
            input.clientId = clientIds.at(i % clientIds.size());
            LineInput line;
            line.description = QStringLiteral("Work order %1").arg(i);
            line.quantity = Number::integer(1 + i % 7);
            line.unitPrice = Number::real(99.5 + i % 300);
            line.taxRate = Number::integer(18);
            input.items = {line, line};
            const QString id = store.create(businessId, input);
            const QString status = statuses.at(i % 4);
            const QString due = apiDate(context.today().addDays(15 - i % 60));
            // Issued over the last year, so that date orders and periods have something to order.
            db.exec(QStringLiteral("UPDATE invoices SET status = ?, due_date = ?, invoice_date = ? WHERE id = ?"),
                    {status, due, apiDate(context.today().addDays(-(i % 365))), id});
            if (status == QLatin1String("partial") || status == QLatin1String("paid")) {
                const double total = db.selectOne(QStringLiteral("SELECT total FROM invoices WHERE id = ?"), {id})->real(QStringLiteral("total"));
                const double amount = status == QLatin1String("paid") ? total : 50;
                insertPayment(db, id, businessId, amount, context.today().addDays(-(i % 70)), QString(), stamp);
                db.exec(QStringLiteral("UPDATE invoices SET amount_paid = ? WHERE id = ?"), {amount, id});
            }
            // Its list form, as every invoice written through the service has one.
            store.written(businessId, id);
            batch();
        }
        transaction->commit();
        // The search index of the seeded business, built here as the server builds it at start:
        // what its containers hold, and what the heap grew by while it was built.
        ReadCache cache(db);
#ifdef __GLIBC__
        ::malloc_trim(0);
        const size_t heapBefore = ::mallinfo2().uordblks;
#endif
        cache.warmUp();
        const qint64 held = cache.indexBytes(businessId).value_or(0);
        std::printf("client index: %.0f bytes per client held", double(held) / std::max(1, clients));
#ifdef __GLIBC__
        std::printf(", heap grew %.0f bytes per client", (double(::mallinfo2().uordblks) - double(heapBefore)) / std::max(1, clients));
#endif
        std::printf("\n");
    } catch (const std::exception &e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

// The resident memory of a process, in MiB, from /proc.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s*(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toDouble() / 1024;
}

struct Result {
    double seconds = 0;
    QList<qint64> latenciesNs;
    QMap<QByteArray, int> refusals;         // status lines other than 2xx, and "closed"
    int failures = 0;
    int writes = 0;
    int writeFailures = 0;
};

// "GET /api/invoices/:id" for "GET /api/invoices/5f0c…?limit=5 HTTP/1.1…".
QByteArray kindOf(const QByteArray &request)
{
    const QByteArray line = request.left(request.indexOf(' ', request.indexOf(' ') + 1));
    QByteArray path = line.mid(line.indexOf(' ') + 1);
    path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
    QByteArrayList parts = path.split('/');
    for (QByteArray &part : parts) {
        if (part.size() >= 16)
            part = ":id";
    }
    return line.left(line.indexOf(' ')) + ' ' + parts.join('/');
}

// Length of the first complete HTTP answer at the start of `buffer`, or -1.
qsizetype answerLength(const QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
    const qint64 body = length.match(QString::fromLatin1(buffer.left(end))).captured(1).toLongLong();
    return buffer.size() < end + 4 + body ? -1 : end + 4 + body;
}

// One request on a kept-alive socket, waiting for the whole answer; its status line.
QByteArray roundTrip(QTcpSocket &socket, const QByteArray &request)
{
    socket.write(request);
    QByteArray buffer;
    while (answerLength(buffer) < 0 && socket.waitForReadyRead(10000))
        buffer += socket.readAll();
    return buffer.left(buffer.indexOf("\r\n"));
}

// `rounds` times: one write through the first port, then one read of `request` through the last (another
// process when there are several), timing the read alone: the first read after a write, when nothing
// kept can help it.
Result readsAfterWrites(const QList<quint16> &ports, const std::function<QByteArray()> &write, const QByteArray &request,
                        int rounds)
{
    QTcpSocket writer;
    QTcpSocket reader;
    writer.connectToHost(QHostAddress::LocalHost, ports.first());
    reader.connectToHost(QHostAddress::LocalHost, ports.last());
    writer.waitForConnected(5000);
    reader.waitForConnected(5000);
    Result result;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i) {
        if (!roundTrip(writer, write()).startsWith("HTTP/1.1 201"))
            ++result.failures;
        const qint64 started = clock.nsecsElapsed();
        if (!roundTrip(reader, request).startsWith("HTTP/1.1 200"))
            ++result.failures;
        result.latenciesNs.append(clock.nsecsElapsed() - started);
    }
    result.seconds = clock.nsecsElapsed() / 1e9;
    return result;
}

// A row of median and slowest read, for the short runs of readsAfterWrites.
void reportMedianAndMax(const char *name, Result result)
{
    std::sort(result.latenciesNs.begin(), result.latenciesNs.end());
    std::printf("%-52s median %6.2f ms   max %6.2f ms   (%d writes, %d failed)\n", name,
                result.latenciesNs.at(result.latenciesNs.size() / 2) / 1e6, result.latenciesNs.last() / 1e6,
                int(result.latenciesNs.size()), result.failures);
}

// Keep-alive connections, each sending the next request as soon as the previous answer
// is complete, all on this thread's event loop. With `writes`, one more connection sends
// the next of them every second while the others read.
Result hammer(const QList<quint16> &ports, const std::function<QByteArray()> &request, int connections, int seconds,
              const std::function<QByteArray()> &writes = {})
{
    Result result;
    QElapsedTimer clock;
    clock.start();
    const qint64 endNs = qint64(seconds) * 1000000000;
    QEventLoop loop;
    int open = connections;
    QList<QTcpSocket *> sockets;
    for (int c = 0; c < connections; ++c) {
        auto *socket = new QTcpSocket;
        sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        auto started = std::make_shared<qint64>(0);
        auto kind = std::make_shared<QByteArray>();
        const auto send = [socket, started, kind, &clock, &request] {
            *started = clock.nsecsElapsed();
            const QByteArray next = request();
            *kind = kindOf(next);
            socket->write(next);
        };
        QObject::connect(socket, &QTcpSocket::connected, socket, send);
        // A connection the server ends (refused at the connection cap, or closed after an
        // error) counts as a failure and stops sending, instead of leaving the round waiting.
        auto done = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [done, &result, &open, &loop] {
            if (*done)
                return;
            *done = true;
            ++result.failures;
            ++result.refusals["connection closed by the server"];
            if (--open == 0)
                loop.quit();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, &result, &clock, &open, &loop] {
            if (*done)
                return;
            buffer->append(socket->readAll());
            for (;;) {
                const qsizetype length = answerLength(*buffer);
                if (length < 0)
                    return;
                if (!buffer->startsWith("HTTP/1.1 2")) {
                    ++result.failures;
                    ++result.refusals[buffer->left(buffer->indexOf("\r\n")) + ' ' + *kind];
                }
                buffer->remove(0, length);
                const qint64 now = clock.nsecsElapsed();
                result.latenciesNs.append(now - *started);
                if (now >= endNs) {
                    *done = true;
                    socket->disconnectFromHost();
                    if (--open == 0)
                        loop.quit();
                    return;
                }
                send();
            }
        });
        socket->connectToHost(QHostAddress::LocalHost, ports.at(c % ports.size()));
    }
    QTimer writeTimer;
    QTcpSocket writer;
    if (writes) {
        writer.connectToHost(QHostAddress::LocalHost, ports.first());
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(&writer, &QTcpSocket::readyRead, &writer, [&writer, pending, &result] {
            pending->append(writer.readAll());
            for (qsizetype n; (n = answerLength(*pending)) > 0;) {
                if (!pending->startsWith("HTTP/1.1 201"))
                    ++result.writeFailures;
                ++result.writes;
                pending->remove(0, n);
            }
        });
        writeTimer.setInterval(1000);
        QObject::connect(&writeTimer, &QTimer::timeout, &writer, [&writer, &writes] { writer.write(writes()); });
        writeTimer.start();
    }
    loop.exec();
    result.seconds = clock.nsecsElapsed() / 1e9;
    qDeleteAll(sockets);
    return result;
}

void report(const char *name, Result result)
{
    std::sort(result.latenciesNs.begin(), result.latenciesNs.end());
    const auto at = [&](double q) {
        return result.latenciesNs.isEmpty() ? 0.0 : result.latenciesNs.at(qsizetype(q * (result.latenciesNs.size() - 1))) / 1e6;
    };
    std::printf("%-52s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   (%lld requests, %d not 200", name,
                result.latenciesNs.size() / result.seconds, at(0.5), at(0.99), qlonglong(result.latenciesNs.size()),
                result.failures);
    if (result.writes > 0 || result.writeFailures > 0)
        std::printf("; %d writes, %d not 201", result.writes, result.writeFailures);
    std::printf(")\n");
    for (auto it = result.refusals.cbegin(); it != result.refusals.cend(); ++it)
        std::printf("    %5d x %s\n", it.value(), it.key().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Path of dorvelta-server."), QStringLiteral("path"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds per endpoint."), QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption connectionsOption(QStringLiteral("connections"), QStringLiteral("Parallel connections."), QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Clients to seed."), QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption invoicesOption(QStringLiteral("invoices"), QStringLiteral("Invoices to seed."), QStringLiteral("n"), QStringLiteral("5000"));
    const QCommandLineOption dbOption(QStringLiteral("db"), QStringLiteral("An empty PostgreSQL database, postgres://user@host:port/dbname."),
                                      QStringLiteral("address"));
    const QCommandLineOption passwordOption(QStringLiteral("db-password-file"), QStringLiteral("File holding its password."),
                                            QStringLiteral("file"));
    const QCommandLineOption processesOption(QStringLiteral("processes"), QStringLiteral("Server processes sharing the database."),
                                             QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption noCacheOption(QStringLiteral("no-read-cache"), QStringLiteral("Run the servers without their read cache."));
    const QCommandLineOption growthOption(QStringLiteral("growth"), QStringLiteral("Rounds of a mixed load that grows the data."),
                                          QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption listsOption(QStringLiteral("lists"), QStringLiteral("Time the paged, filtered and searched lists."));
    parser.addOptions({serverOption, secondsOption, connectionsOption, clientsOption, invoicesOption, dbOption, passwordOption,
                       processesOption, noCacheOption, growthOption, listsOption});
    parser.process(app);
    Target target{parser.value(dbOption), qEnvironmentVariable("PGPASSWORD")};
    QStringList serverArguments;
    if (!target.address.isEmpty())
        serverArguments << QStringLiteral("--db") << target.address;
    if (parser.isSet(passwordOption)) {
        QFile file(parser.value(passwordOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        target.password = QString::fromUtf8(file.readLine()).trimmed();
        serverArguments << QStringLiteral("--db-password-file") << file.fileName();
    }
    if (parser.isSet(noCacheOption))
        serverArguments << QStringLiteral("--no-read-cache");
    const int processes = std::max(1, parser.value(processesOption).toInt());
    if (processes > 1 && target.address.isEmpty()) {
        std::fprintf(stderr, "several processes need a PostgreSQL database (--db)\n");
        return 1;
    }
    const QString binary = parser.isSet(serverOption)
                               ? parser.value(serverOption)
                               : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dorvelta-server"));

    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("DORVELTA_LOAD_KEEP"));
    QString error;
    QElapsedTimer seeding;
    seeding.start();
    if (!seed(dir.path(), target, parser.value(clientsOption).toInt(), parser.value(invoicesOption).toInt(), &error)) {
        std::fprintf(stderr, "seeding failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("seeded %s clients and %s invoices in %.1f s\n", qPrintable(parser.value(clientsOption)),
                qPrintable(parser.value(invoicesOption)), seeding.elapsed() / 1000.0);

    // Every process shares the data folder (the outbox the sign-in reads, the media).
    std::vector<std::unique_ptr<testsupport::ServerProcess>> servers;
    QList<quint16> ports;
    QElapsedTimer starting;
    starting.start();
    for (int i = 0; i < processes; ++i) {
        auto &server = servers.emplace_back(std::make_unique<testsupport::ServerProcess>());
        server->process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(binary, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dir.path()}
                                  + serverArguments);
        if (!server->waitUntilListening(120000)) {
            std::fprintf(stderr, "the server did not start: %s\n", qPrintable(server->output()));
            return 1;
        }
        ports.append(server->port());
    }
    const quint16 port = ports.first();
    std::printf("%d server process(es) on %s%s, listening %.2f s after they were started\n", processes,
                target.address.isEmpty() ? "SQLite" : "PostgreSQL", parser.isSet(noCacheOption) ? ", no read cache" : "",
                starting.nsecsElapsed() / 1e9);
    const auto printResident = [&](const char *when) {
        for (auto &server : servers)
            std::printf("%-52s %8.1f MiB\n", (QByteArray("server resident memory, ") + when).constData(),
                        residentMiB(server->process().processId()));
    };

    // Sign in like the app: request a code, read it from the outbox, verify.
    const auto call = [&](const QByteArray &path, const QJsonObject &body) {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
        socket.write("POST " + path + " HTTP/1.1\r\nHost: load\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                     + QByteArray::number(json.size()) + "\r\n\r\n" + json);
        QByteArray answer;
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    };
    call("/api/auth/otp/request", {{QStringLiteral("email"), Email}, {QStringLiteral("purpose"), QStringLiteral("login")}});
    QString code;
    for (const QString &name : QDir(dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files, QDir::Name)) {
        QFile mail(QDir(dir.filePath(QStringLiteral("outbox"))).filePath(name));
        if (mail.open(QIODevice::ReadOnly))
            code = QRegularExpression(QStringLiteral("code: (\\d{6})")).match(QString::fromUtf8(mail.readAll())).captured(1);
    }
    const QByteArray token = call("/api/auth/otp/verify", {{QStringLiteral("email"), Email}, {QStringLiteral("code"), code},
                                                           {QStringLiteral("purpose"), QStringLiteral("login")}})
                                 .value(QStringLiteral("access_token")).toString().toLatin1();
    if (token.isEmpty()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    const int seconds = parser.value(secondsOption).toInt();
    const int connections = parser.value(connectionsOption).toInt();
    const auto get = [&](const QByteArray &path) {
        return "GET " + path + " HTTP/1.1\r\nHost: load\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    };
    const auto post = [&](const QByteArray &path, const QJsonObject &body) {
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return "POST " + path + " HTTP/1.1\r\nHost: load\r\nAuthorization: Bearer " + token
               + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" + json;
    };
    // The first second after the server listens: searches of every breadth and, beside them,
    // a request that needs nothing the searches need. None may wait on a warm-up.
    {
        int n = 0;
        const QByteArrayList first = {"/api/clients?search=iyer%20studios&limit=100", "/api/tax-rates",
                                      "/api/clients?search=a&limit=100", "/api/tax-rates",
                                      "/api/clients?search=00042&limit=100", "/api/clients?search=sh&limit=100"};
        report("first second after listening: searches, tax rates",
               hammer(ports, [&] { return get(first.at(n++ % first.size())); }, connections, 1));
    }
    printResident("after start");

    // The first reads load what the server keeps in memory; they are timed apart.
    for (const QByteArray &path : {QByteArray("/api/clients?search=a&limit=100"), QByteArray("/api/invoices?limit=100")}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
        QElapsedTimer first;
        first.start();
        const QByteArray status = roundTrip(socket, get(path));
        std::printf("%-52s %8.1f ms (%s)\n", ("first GET " + path).constData(), first.nsecsElapsed() / 1e6, status.constData());
    }

    // Writes as the app makes them: a client added, an invoice created, in turn.
    QString someClient;
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(5000);
        socket.write(get("/api/clients?limit=1"));
        QByteArray answer;
        while (answerLength(answer) < 0 && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        someClient = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4))
                         .object().value(QStringLiteral("data")).toArray().at(0).toObject().value(QStringLiteral("id")).toString();
    }
    int written = 0;
    const std::function<QByteArray()> nextWrite = [&] {
        ++written;
        if (written % 2 == 1)
            return post("/api/clients", {{QStringLiteral("name"), QStringLiteral("Added Traders %1").arg(written)},
                                         {QStringLiteral("email"), QStringLiteral("added%1@example.in").arg(written)}});
        QJsonObject line{{QStringLiteral("description"), QStringLiteral("Load work")}, {QStringLiteral("quantity"), 1},
                         {QStringLiteral("unit_price"), 1234.5}, {QStringLiteral("tax_rate"), 18}};
        return post("/api/invoices", {{QStringLiteral("client_id"), someClient}, {QStringLiteral("items"), QJsonArray{line}}});
    };

    if (parser.isSet(listsOption)) {
        const auto body = [&](const QByteArray &path) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            socket.waitForConnected(5000);
            socket.write(get(path));
            QByteArray answer;
            while (answerLength(answer) < 0 && socket.waitForReadyRead(10000))
                answer += socket.readAll();
            return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        };
        // Cursors into the middle of the list, taken from a walk of its first pages.
        QByteArrayList cursors;
        QByteArray next;
        for (int page = 0; page < 20; ++page) {
            const QJsonObject answer = body("/api/invoices?limit=100" + (next.isEmpty() ? QByteArray() : "&after=" + next));
            next = answer.value(QStringLiteral("meta")).toObject().value(QStringLiteral("next")).toString().toLatin1();
            if (next.isEmpty())
                break;
            cursors.append(next);
        }
        std::printf("%d connections, %d s per row, one write a second beside every row\n", connections, seconds);
        const auto row = [&](const char *name, const std::function<QByteArray()> &request) {
            report(name, hammer(ports, request, connections, seconds, nextWrite));
        };
        row("GET /api/invoices?limit=100 (first page)", [&] { return get("/api/invoices?limit=100"); });
        row("GET /api/invoices?limit=100&sort=-date", [&] { return get("/api/invoices?limit=100&sort=-date"); });
        row("GET /api/invoices?limit=100&status=overdue", [&] { return get("/api/invoices?limit=100&status=overdue"); });
        row("GET /api/invoices?limit=100&sort=client", [&] { return get("/api/invoices?limit=100&sort=client"); });
        int n = 0;
        row("GET /api/invoices?limit=100&after=<page 2..20>",
            [&] { return get("/api/invoices?limit=100" + (cursors.isEmpty() ? QByteArray() : "&after=" + cursors.at(n++ % cursors.size()))); });
        const int clientCount = std::max(1, parser.value(clientsOption).toInt());
        const int invoiceCount = std::max(1, parser.value(invoicesOption).toInt());
        static const QByteArrayList families = {"sharma", "patel", "gupta", "reddy", "iyer", "khan", "das", "mehta", "nair", "joshi"};
        row("search: a client's number, another each time",
            [&] { return get("/api/invoices?limit=100&q=" + QByteArray::number(100000 + (n++ * 7919) % clientCount).mid(1)); });
        row("search: a family name (a tenth of all)", [&] { return get("/api/invoices?limit=100&q=" + families.at(n++ % 10)); });
        row("search: an invoice number, another each time",
            [&] { return get("/api/invoices?limit=100&q=inv-" + QByteArray::number(1 + (n++ * 7919) % invoiceCount)); });
        row("search: an amount as typed, another each time", [&] {
            const int i = n++ % 2100;
            return get("/api/invoices?limit=100&q=%E2%82%B9" + QByteArray::number((1 + i % 7) * 2 * (99.5 + i % 300) * 1.18, 'f', 2));
        });
        row("GET /api/clients?limit=100&with=outstanding", [&] { return get("/api/clients?limit=100&with=outstanding"); });
        row("GET /api/clients?limit=100&sort=-outstanding", [&] { return get("/api/clients?limit=100&sort=-outstanding&with=outstanding"); });
        // The first page read after each write, on an idle server: no kept page helps.
        for (const QByteArray &path : {QByteArray("/api/invoices?limit=100"), QByteArray("/api/invoices?limit=100&status=overdue")})
            report(("first GET " + path + " after a write").constData(), readsAfterWrites(ports, nextWrite, get(path), 100));
        printResident("at the end");
        for (auto &server : servers)
            server->stop();
        return 0;
    }

    if (const int rounds = parser.value(growthOption).toInt(); rounds > 0) {
        // Invoices to pay against, taken in turn, so that each gets a few payments as a real
        // invoice does rather than thousands.
        QStringList payable;
        {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            socket.waitForConnected(5000);
            for (int i = 0; i < 2000; ++i) {
                QJsonObject line{{QStringLiteral("description"), QStringLiteral("Retainer")}, {QStringLiteral("quantity"), 1},
                                 {QStringLiteral("unit_price"), 10000000}, {QStringLiteral("tax_rate"), 18}};
                socket.write(post("/api/invoices", {{QStringLiteral("client_id"), someClient}, {QStringLiteral("items"), QJsonArray{line}}}));
                QByteArray answer;
                while (answerLength(answer) < 0 && socket.waitForReadyRead(5000))
                    answer += socket.readAll();
                const QString id = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object().value(QStringLiteral("id")).toString();
                socket.write(post(("/api/invoices/" + id + "/send").toLatin1(), {}));
                answer.clear();
                while (answerLength(answer) < 0 && socket.waitForReadyRead(5000))
                    answer += socket.readAll();
                payable.append(id);
            }
        }
        quint64 n = 0;
        const std::function<QByteArray()> mixed = [&]() -> QByteArray {
            const quint64 i = n++;
            switch (i % 10) {
            case 0: return get("/api/invoices?limit=100");
            case 1: return get("/api/clients?limit=100");
            case 2: return get("/api/clients?limit=100&search=" + QByteArray::number(i % 1000));
            case 3: return get("/api/dashboard/stats");
            case 4: return get(("/api/invoices/" + payable.at(int(i % payable.size()))).toLatin1());
            case 5: return get("/api/dashboard/recent");
            case 6: return get("/api/quotations?limit=100");
            case 7: {
                QJsonObject line{{QStringLiteral("description"), QStringLiteral("Load work %1").arg(i)}, {QStringLiteral("quantity"), 2},
                                 {QStringLiteral("unit_price"), 1234.5}, {QStringLiteral("tax_rate"), 18}};
                return post("/api/invoices", {{QStringLiteral("client_id"), someClient}, {QStringLiteral("items"), QJsonArray{line, line}}});
            }
            case 8:
                return post("/api/clients", {{QStringLiteral("name"), QStringLiteral("Grown Traders %1").arg(i)},
                                             {QStringLiteral("email"), QStringLiteral("grown%1@example.in").arg(i)}});
            default:
                return post(("/api/invoices/" + payable.at(int(i % payable.size())) + "/payments").toLatin1(),
                            {{QStringLiteral("amount"), 1}, {QStringLiteral("paid_at"), QDate::currentDate().toString(Qt::ISODate)}});
            }
        };
        const auto databaseBytes = [&]() -> qint64 {
            if (!target.address.isEmpty())
                return -1;
            qint64 bytes = 0;
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                bytes += QFileInfo(QDir(dir.path()).filePath(QStringLiteral("dorvelta.sqlite") + suffix)).size();
            return bytes;
        };
        std::printf("growth: %d rounds of %d s, %d connections, 70 %% reads / 30 %% writes\n", rounds, seconds, connections);
        for (int round = 1; round <= rounds; ++round) {
            const qint64 before = databaseBytes();
            const Result result = hammer(ports, mixed, connections, seconds);
            if (before >= 0)
                std::printf("round %d, database %6.1f MB -> %6.1f MB: ", round, before / 1e6, databaseBytes() / 1e6);
            else
                std::printf("round %d: ", round);
            report("", result);
            // What each kind of request costs on its own, one at a time on an idle server.
            QMap<QByteArray, QList<qint64>> alone;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            probe.waitForConnected(5000);
            QElapsedTimer each;
            for (int i = 0; i < 300; ++i) {
                const QByteArray request = mixed();
                each.start();
                roundTrip(probe, request);
                alone[kindOf(request)].append(each.nsecsElapsed());
            }
            for (auto it = alone.begin(); it != alone.end(); ++it) {
                std::sort(it->begin(), it->end());
                std::printf("    alone: %-36s p50 %6.2f ms\n", it.key().constData(), it->at(it->size() / 2) / 1e6);
            }
        }
        for (auto &server : servers)
            server->stop();
        return 0;
    }

    std::printf("%d connections, %d s per row\n", connections, seconds);
    const QByteArrayList searches = {"/api/clients?search=00042&limit=100", "/api/clients?search=iyer%20studios&limit=100",
                                     "/api/clients?search=traders&limit=100", "/api/clients?search=kumar&limit=100",
                                     "/api/clients?search=sh&limit=100", "/api/clients?search=a&limit=100"};
    for (const QByteArray &path : searches) {
        const auto same = [&] { return get(path); };
        report(("GET " + path).constData(), hammer(ports, same, connections, seconds));
        report(("GET " + path + " + 1 write/s").constData(), hammer(ports, same, connections, seconds, nextWrite));
    }
    // Terms that were not asked just before, so nothing kept from an earlier answer helps:
    // a client number each time (narrow), and two letters out of 676 (broad).
    const int clientCount = parser.value(clientsOption).toInt();
    int asked = 0;
    const auto number = [&] {
        return get("/api/clients?limit=100&search=" + QByteArray::number(100000 + (asked++ * 7919) % std::max(1, clientCount)).mid(1));
    };
    const auto letters = [&] {
        const int n = asked++;
        return get(QByteArray("/api/clients?limit=100&search=") + char('a' + n % 26) + char('a' + (n / 26) % 26));
    };
    report("GET /api/clients?search=<another number each time>", hammer(ports, number, connections, seconds));
    report("GET /api/clients?search=<another number> + 1 write/s", hammer(ports, number, connections, seconds, nextWrite));
    report("GET /api/clients?search=<another 2 letters each time>", hammer(ports, letters, connections, seconds));
    report("GET /api/clients?search=<another 2 letters> + 1 write/s", hammer(ports, letters, connections, seconds, nextWrite));

    // The first search after a write, on an idle server: no cache to rebuild. With several processes
    // the search goes to another one than the write.
    reportMedianAndMax("first search after a write",
                       readsAfterWrites(ports, nextWrite, get("/api/clients?search=iyer%20studios&limit=100"), 20));

    report("GET /api/invoices?limit=100", hammer(ports, [&] { return get("/api/invoices?limit=100"); }, connections, seconds));
    report("GET /api/invoices?limit=100 + 1 write/s", hammer(ports, [&] { return get("/api/invoices?limit=100"); }, connections, seconds, nextWrite));
    report("GET /api/dashboard/recent", hammer(ports, [&] { return get("/api/dashboard/recent"); }, connections, seconds));
    report("GET /api/dashboard/stats", hammer(ports, [&] { return get("/api/dashboard/stats"); }, connections, seconds));
    report("GET /api/dashboard/stats + 1 write/s",
           hammer(ports, [&] { return get("/api/dashboard/stats"); }, connections, seconds, nextWrite));
    // The figures' first read after each write, on an idle server: nothing kept helps it.
    reportMedianAndMax("first dashboard stats after a write", readsAfterWrites(ports, nextWrite, get("/api/dashboard/stats"), 40));
    report("GET /api/tax-rates (empty list, for scale)", hammer(ports, [&] { return get("/api/tax-rates"); }, connections, seconds));
    printResident("at the end");

    for (auto &server : servers)
        server->stop();
    return 0;
}

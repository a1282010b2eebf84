/*
 * Drives a DorveltaServer over real HTTP on loopback for the tests. start() builds the
 * configuration: a temporary data folder, port 0, mail echo off, and a clock fixed at one instant
 * plus an offset that advance() moves. Under the postgres engine, start() also takes a fresh
 * database from the shared PostgresCluster. The request helpers send through one
 * QNetworkAccessManager and spin a local event loop until the answer arrives or a timer fires.
 * signUp and logIn chain those helpers with latestCode, which reads one-time codes from the outbox
 * mails.
 */
#include "server_test_kit.h"

#include "postgres_cluster.h"

#include <QDir>
#include <algorithm>
#include <QEventLoop>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace testkit {

// Header names match regardless of case. The first match wins, and a missing header gives an empty
// array.
QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

TestServer::TestServer() = default;

TestServer::~TestServer() = default;

bool TestServer::onPostgres()
{
    // Only the exact value postgres selects PostgreSQL. Unset or any other value keeps SQLite.
    return qEnvironmentVariable("DORVELTA_TEST_ENGINE") == QLatin1String("postgres");
}

bool TestServer::start(const std::function<void(dorvelta::server::ServerConfig &)> &adjust)
{
    dorvelta::server::ServerConfig config;
    config.dataDir = m_dir.path();
    // Port 0 lets the service choose a free port, and url() and raw() later read the port it got.
    config.port = 0;
    config.echoMail = false;
    if (onPostgres()) {
        PostgresCluster &cluster = PostgresCluster::shared();
        // Each TestServer gets a new database of its own, so tests sharing the one cluster never
        // see each other's rows.
        m_databaseAddress = cluster.address(cluster.createDatabase());
        config.databaseAddress = m_databaseAddress;
        config.databasePassword = cluster.password();
    }
    // Every server starts at the same instant, so the dates a test expects are fixed.
    const QDateTime start(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    // The lambda copies the shared pointer rather than capturing this, so advance() moves the
    // clock the service holds. For example, advance(3600) turns noon into 13:00.
    auto offset = m_offset;
    config.clock = [start, offset] { return start.addSecs(*offset); };
    // adjust runs last, so it can override any value above, the clock included.
    if (adjust)
        adjust(config);
    m_server = std::make_unique<dorvelta::server::DorveltaServer>(config);
    QString error;
    if (!m_server->start(&error)) {
        qWarning() << "server did not start:" << error;
        return false;
    }
    return true;
}

bool TestServer::openOther(dorvelta::server::Database &other, QString *error) const
{
    using dorvelta::server::DatabaseTarget;
    // An empty address means SQLite, so the second connection opens the same file path the service
    // resolved.
    if (m_databaseAddress.isEmpty())
        return other.open(m_server->context().config.resolvedDatabasePath(), error);
    std::optional<DatabaseTarget> target = DatabaseTarget::fromAddress(m_databaseAddress, error);
    if (!target)
        return false;
    // The address carries no password, so it is filled in from the cluster before opening.
    target->password = PostgresCluster::shared().password();
    return other.open(*target, error);
}

QByteArray TestServer::storedBytes()
{
    QByteArray stored;
    // For SQLite, the bytes of the database file and its write-ahead log are joined. A file that
    // cannot be opened, such as an absent -wal, is skipped.
    if (m_databaseAddress.isEmpty()) {
        for (const QString &name : {QStringLiteral("dorvelta.sqlite"), QStringLiteral("dorvelta.sqlite-wal")}) {
            QFile file(QDir(m_dir.path()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                stored += file.readAll();
        }
        return stored;
    }
    // For PostgreSQL, each public table is dumped as one JSON text line per row, so a search
    // covers every column.
    const auto tables = db().select(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"));
    for (const auto &table : tables) {
        // Table names come from the catalogue, not from a caller.
        const auto rows = db().select(QStringLiteral("SELECT row_to_json(t)::text AS row FROM %1 t")
                                          .arg(table.text(QStringLiteral("tablename"))));
        for (const auto &row : rows)
            stored += row.text(QStringLiteral("row")).toUtf8() + '\n';
    }
    return stored;
}

QUrl TestServer::url(const QString &path) const
{
    return m_server->baseUrl().resolved(QUrl(path));
}

QDateTime TestServer::now() const
{
    return m_server->context().now();
}

// Keeps only mails whose first line is exactly To: followed by the address, compared
// case-sensitively. The list follows file-name order, and latestCode treats its last entry as the
// newest.
static QStringList mailsTo(const QString &outbox, const QString &email)
{
    QStringList out;
    const QDir dir(outbox);
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QStringLiteral("To: ") + email + u'\n'))
            out.append(text);
    }
    return out;
}

QString TestServer::latestCode(const QString &email) const
{
    const QStringList mails = mailsTo(m_server->context().config.outboxDir(), email);
    if (mails.isEmpty())
        return {};
    // Captures the six digits after code: in that mail. A mail with no match gives an empty
    // string.
    static const QRegularExpression code(QStringLiteral("code: (\\d{6})"));
    return code.match(mails.last()).captured(1);
}

int TestServer::mailCount(const QString &email) const
{
    return int(mailsTo(m_server->context().config.outboxDir(), email).size());
}

Reply TestServer::request(const QByteArray &method, const QString &path, const QByteArray &body,
                          const QString &token, const QByteArray &contentType, const Headers &headers)
{
    QNetworkRequest request(url(path));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // isNull separates no body from an empty one. POST, PUT and PATCH always send their body, even
    // an empty one, while other methods send none when the body is null.
    QNetworkReply *reply = body.isNull() && method != "POST" && method != "PUT" && method != "PATCH"
                               ? m_network.sendCustomRequest(request, method)
                               : m_network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Caps the wait at 15 seconds. The loop also quits as soon as the reply finishes.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // A reply that had already finished would not signal again, so without this check exec() would
    // wait the full 15 seconds.
    if (!reply->isFinished())
        loop.exec();
    Reply out;
    // An answer without an HTTP status, such as a refused connection, gives status 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    // Still unfinished here means the timer ended the wait.
    if (!reply->isFinished())
        qWarning() << "no answer for" << method << path;
    // The reply belongs to m_network, and deleteLater frees it once control returns to the event
    // loop.
    reply->deleteLater();
    return out;
}

// All count requests are queued before any event loop runs, so the service receives them together.
// A count of 0 returns an empty list at once.
QList<Reply> TestServer::postAtOnce(const QString &path, const QJsonObject &body, const QString &token, int count)
{
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QList<QNetworkReply *> replies;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        replies.append(m_network.post(request, bytes));
    }
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    for (QNetworkReply *reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop, &replies] {
            if (std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }))
                loop.quit();
        });
    if (!std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }))
        loop.exec();
    QList<Reply> out;
    // Answers come back in send order, not in the order they finished.
    for (QNetworkReply *reply : replies) {
        Reply answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
        out.append(answer);
        reply->deleteLater();
    }
    return out;
}

Reply TestServer::get(const QString &path, const QString &token)
{
    return request("GET", path, QByteArray(), token);
}

Reply TestServer::post(const QString &path, const QJsonObject &body, const QString &token)
{
    return request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

Reply TestServer::post(const QString &path, const QString &token)
{
    return request("POST", path, QByteArray(""), token);
}

Reply TestServer::put(const QString &path, const QJsonObject &body, const QString &token)
{
    return request("PUT", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

Reply TestServer::patch(const QString &path, const QJsonObject &body, const QString &token)
{
    return request("PATCH", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

Reply TestServer::del(const QString &path, const QString &token)
{
    return request("DELETE", path, QByteArray(), token);
}

QByteArray TestServer::raw(const QByteArray &request)
{
    QTcpSocket socket;
    // Connects straight to the service's port, so the bytes go out exactly as given, without
    // QNetworkAccessManager in between.
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        answer += socket.readAll();
        // One full answer is enough: headers plus the announced body.
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
        const auto match = length.match(QString::fromLatin1(answer.left(end)));
        // The answer is complete at header end plus 4 for the blank line plus Content-Length. A
        // header ending at 120 with length 15 needs 139 bytes. Without Content-Length, the loop
        // waits for the disconnect, an error or the timer.
        if (match.hasMatch() && answer.size() >= end + 4 + match.captured(1).toLongLong())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // Whatever arrived by then is returned, and it may be partial or empty.
    loop.exec();
    return answer;
}

// Requests a sign-up code, then verifies it with the code just read from the outbox. A failed
// request only logs a warning. Missing fields in the verify answer leave the matching Account
// fields empty.
Account TestServer::signUp(const QString &email, const QString &businessName, const QString &ownerName)
{
    const Reply requested = post(QStringLiteral("/api/auth/otp/request"),
                                 {{QStringLiteral("email"), email},
                                  {QStringLiteral("purpose"), QStringLiteral("signup")},
                                  {QStringLiteral("business_name"), businessName},
                                  {QStringLiteral("owner_name"), ownerName}});
    if (requested.status != 200)
        qWarning() << "sign-up code request failed:" << requested.status << requested.body;
    const Reply verified = post(QStringLiteral("/api/auth/otp/verify"),
                                {{QStringLiteral("email"), email},
                                 {QStringLiteral("code"), latestCode(email)},
                                 {QStringLiteral("purpose"), QStringLiteral("signup")}});
    const QJsonObject json = verified.json();
    const QJsonObject user = json.value(QStringLiteral("user")).toObject();
    return {email, json.value(QStringLiteral("access_token")).toString(),
            json.value(QStringLiteral("refresh_token")).toString(), user.value(QStringLiteral("id")).toString(),
            user.value(QStringLiteral("business_id")).toString()};
}

// Looks up the mail under the lowercased address, while the Account keeps the email as given. The
// answer to the code request is not checked.
Account TestServer::logIn(const QString &email)
{
    post(QStringLiteral("/api/auth/otp/request"),
         {{QStringLiteral("email"), email}, {QStringLiteral("purpose"), QStringLiteral("login")}});
    const QJsonObject json = post(QStringLiteral("/api/auth/otp/verify"),
                                  {{QStringLiteral("email"), email},
                                   {QStringLiteral("code"), latestCode(email.toLower())},
                                   {QStringLiteral("purpose"), QStringLiteral("login")}})
                                 .json();
    const QJsonObject user = json.value(QStringLiteral("user")).toObject();
    return {email, json.value(QStringLiteral("access_token")).toString(),
            json.value(QStringLiteral("refresh_token")).toString(), user.value(QStringLiteral("id")).toString(),
            user.value(QStringLiteral("business_id")).toString()};
}

QString TestServer::createClient(const Account &account, const QString &name)
{
    // An empty id, from a failed post or an answer without one, is how a failure reaches the test.
    return post(QStringLiteral("/api/clients"), {{QStringLiteral("name"), name}}, account.accessToken)
        .json()
        .value(QStringLiteral("id"))
        .toString();
}

QJsonObject TestServer::createDocument(const Account &account, const QString &kind, const QString &clientId,
                                       const QJsonArray &items, const QJsonObject &extra)
{
    QJsonObject body = extra;
    body.insert(QStringLiteral("client_id"), clientId);
    body.insert(QStringLiteral("items"), items);
    // kind is the path segment, so invoices posts to /api/invoices. client_id and items replace
    // any keys of the same name in extra.
    const Reply reply = post(QStringLiteral("/api/") + kind, body, account.accessToken);
    if (reply.status != 201)
        qWarning() << "creating" << kind << "failed:" << reply.status << reply.body;
    return reply.json();
}

QJsonObject line(const QString &description, const QJsonValue &quantity, const QJsonValue &unitPrice,
                 const QJsonValue &taxRate, const QJsonArray &components)
{
    QJsonObject item{{QStringLiteral("description"), description},
                     {QStringLiteral("quantity"), quantity},
                     {QStringLiteral("unit_price"), unitPrice},
                     {QStringLiteral("tax_rate"), taxRate}};
    // When there are no components, tax_components is left out entirely rather than sent as an
    // empty array.
    if (!components.isEmpty())
        item.insert(QStringLiteral("tax_components"), components);
    return item;
}

QStringList dropListIndexes()
{
    QStringList drops;
    // Gives one statement per name, for example DROP INDEX invoices_number. There is no IF EXISTS,
    // so each index must exist when the statement runs.
    for (const char *index : {"invoices_number", "invoices_date", "invoices_due", "invoices_amount", "invoices_balance",
                              "invoices_state", "quotations_number", "quotations_date", "quotations_due",
                              "quotations_amount", "quotations_state", "invoices_lookup", "quotations_lookup"})
        drops.append(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    return drops;
}

QJsonArray components(std::initializer_list<std::pair<const char *, double>> parts)
{
    QJsonArray out;
    // {{"state", 9}} gives [{"name": "state", "rate": 9}], with entries kept in the given order.
    for (const auto &[name, rate] : parts)
        out.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("rate"), rate}});
    return out;
}

} // namespace testkit

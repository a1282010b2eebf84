#pragma once

#include "service/dorvelta_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testkit {

// One HTTP answer, read in full.
struct Reply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString errorCode() const { return json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(); }
    QString errorMessage() const
    {
        return json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    QJsonObject errorFields() const
    {
        return json().value(QStringLiteral("error")).toObject().value(QStringLiteral("fields")).toObject();
    }
    QByteArray header(const QByteArray &name) const;
};

struct Account {
    QString email;
    QString accessToken;
    QString refreshToken;
    QString userId;
    QString businessId;
};

// The real service on a free loopback port, with a temporary data folder and a clock the
// test moves by hand (it starts at noon UTC on 15 March 2024). It keeps its data in an
// SQLite file, or, when the suite runs with DORVELTA_TEST_ENGINE=postgres, in a fresh
// database of the test program's own PostgreSQL server.
class TestServer
{
public:
    TestServer();
    ~TestServer();

    static bool onPostgres();

    // adjust, when given, changes the configuration before the service starts.
    bool start(const std::function<void(dorvelta::server::ServerConfig &)> &adjust = {});
    dorvelta::server::DorveltaServer &server() { return *m_server; }
    dorvelta::server::Database &db() { return m_server->context().db; }
    // A second connection to the same database, as another server process would have.
    bool openOther(dorvelta::server::Database &other, QString *error) const;
    // Everything the database holds, as text, to search for secrets that must not be there.
    QByteArray storedBytes();
    QString dataDir() const { return m_dir.path(); }
    QUrl url(const QString &path) const;

    QDateTime now() const;
    QDate today() const { return m_server->context().today(); }
    void advance(qint64 seconds) { *m_offset += seconds; }

    // The code in the newest mail to this address, read from the outbox folder.
    QString latestCode(const QString &email) const;
    int mailCount(const QString &email) const;

    // Plain HTTP; every call waits for the whole answer.
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    Reply request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QString &token = {}, const QByteArray &contentType = "application/json",
                  const Headers &headers = {});
    Reply get(const QString &path, const QString &token = {});
    Reply post(const QString &path, const QJsonObject &body, const QString &token = {});
    Reply post(const QString &path, const QString &token); // no body
    Reply put(const QString &path, const QJsonObject &body, const QString &token);
    Reply patch(const QString &path, const QJsonObject &body, const QString &token);
    Reply del(const QString &path, const QString &token);
    // `count` copies of one POST sent together, before any answer: the service meets them at once.
    QList<Reply> postAtOnce(const QString &path, const QJsonObject &body, const QString &token, int count);
    // Raw bytes over a socket, for requests a well-behaved client would never send.
    QByteArray raw(const QByteArray &request);

    // Sign-up through the one-time code found in the outbox.
    Account signUp(const QString &email, const QString &businessName = QStringLiteral("Acme Interiors"),
                   const QString &ownerName = QStringLiteral("Asha Rao"));
    Account logIn(const QString &email);

    // Small builders for records the tests need as a starting point; they QVERIFY-fail
    // loudly through the returned id being empty.
    QString createClient(const Account &account, const QString &name = QStringLiteral("Globex Traders"));
    QJsonObject createDocument(const Account &account, const QString &kind, const QString &clientId,
                               const QJsonArray &items, const QJsonObject &extra = {});

private:
    QTemporaryDir m_dir;
    QString m_databaseAddress;
    std::shared_ptr<qint64> m_offset = std::make_shared<qint64>(0);
    std::unique_ptr<dorvelta::server::DorveltaServer> m_server;
    QNetworkAccessManager m_network;
};

QJsonObject line(const QString &description, const QJsonValue &quantity, const QJsonValue &unitPrice,
                 const QJsonValue &taxRate = 0, const QJsonArray &components = {});
QJsonArray components(std::initializer_list<std::pair<const char *, double>> parts);
// Statements that take away the list indexes a later migration step added, for tests that put a
// database back as an older version left it.
QStringList dropListIndexes();

} // namespace testkit

/*
 * Runs the dorvelta-server binary against a private data folder and drives it the way the tests
 * need: blocking JSON calls, and sign-in by the one-time code the server writes as a mail file
 * into that folder's outbox. codeSignIn requests a code, polls the outbox until a new mail brings
 * one, verifies it and returns the access and refresh tokens. SignedInApp copies those tokens into
 * the in-memory credential store of its own provider container and waits for the auth controller
 * to report a session with a business. LiveApp builds a fresh container over the same token map,
 * makes it current and shows the app window sized and activated.
 */
#include "support/live_server.h"

#include "app_shell/router_provider.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/presentation/auth_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace testsupport {

bool LiveServer::start(const QStringList &extraArgs)
{
#ifndef DORVELTA_SERVER_BINARY
    // Without the server binary, start reports failure and no process is launched.
    return false;
#else
    // Port 0 leaves the choice of port to the system; the real address is read back once the
    // server is listening.
    m_server.start(QStringLiteral(DORVELTA_SERVER_BINARY),
                   QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("--data-dir"), m_dir.path()}
                       + extraArgs);
    if (!m_server.waitUntilListening())
        return false;
    // Every call path is appended to this base, so "/clients" goes to the server address followed
    // by "/api/clients".
    m_apiBase = m_server.address() + QStringLiteral("/api");
    return true;
#endif
}

QStringList LiveServer::mails() const
{
    // Sorted by name; codeAfter takes the last entry as the newest mail.
    return QDir(m_dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files, QDir::Name);
}

// Returns empty until the outbox holds more mails than `mailsBefore`; with 3 before and 4 now, the
// six digits after "one-time code: " in the last-named file are returned.
QString LiveServer::codeAfter(int mailsBefore) const
{
    const QStringList all = mails();
    if (all.size() <= mailsBefore)
        return {};
    QFile mail(QDir(m_dir.filePath(QStringLiteral("outbox"))).filePath(all.last()));
    if (!mail.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression code(QStringLiteral("one-time code: (\\d{6})"));
    return code.match(QString::fromUtf8(mail.readAll())).captured(1);
}

LiveServer::Reply LiveServer::call(const QByteArray &method, const QString &path, const QJsonDocument &body,
                                   const QString &token) const
{
    // Blocks on a local event loop until the reply finishes or 15 s pass; a reply that never
    // arrived reads as status 0.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_apiBase + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // A null document sends no body, which is what GET calls pass.
    const QByteArray payload = body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return out;
}

namespace {
// A sign-in (`business` empty) or a sign-up.
QJsonDocument codeRequest(const QString &email, const QString &business, const QString &owner)
{
    QJsonObject o;
    o.insert(QStringLiteral("email"), email);
    o.insert(QStringLiteral("purpose"), business.isEmpty() ? QStringLiteral("login") : QStringLiteral("signup"));
    if (!business.isEmpty()) {
        o.insert(QStringLiteral("business_name"), business);
        o.insert(QStringLiteral("owner_name"), owner);
    }
    return QJsonDocument(o);
}
QJsonDocument codeVerify(const QString &email, const QString &code, const QString &purpose)
{
    QJsonObject o;
    o.insert(QStringLiteral("email"), email);
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("purpose"), purpose);
    return QJsonDocument(o);
}
} // namespace

QMap<QString, QString> LiveServer::signUp(const QString &email, const QString &businessName, const QString &ownerName)
{
    return codeSignIn(email, businessName, ownerName);
}

QMap<QString, QString> LiveServer::logIn(const QString &email) { return codeSignIn(email, QString(), QString()); }

QMap<QString, QString> LiveServer::codeSignIn(const QString &email, const QString &businessName, const QString &ownerName)
{
    // Counted before the request, so a mail already in the outbox is never read as the new code.
    const int before = int(mails().size());
    if (call("POST", QStringLiteral("/auth/otp/request"), codeRequest(email, businessName, ownerName)).status != 200)
        return {};
    QString code;
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 10 s; qWait keeps events running while the server writes the
    // mail.
    while ((code = codeAfter(before)).isEmpty() && clock.elapsed() < 10000)
        QTest::qWait(20);
    if (code.isEmpty())
        return {};
    const QString purpose = businessName.isEmpty() ? QStringLiteral("login") : QStringLiteral("signup");
    const Reply verified = call("POST", QStringLiteral("/auth/otp/verify"), codeVerify(email, code, purpose));
    if (verified.status != 200)
        return {};
    const QJsonObject o = verified.object();
    QMap<QString, QString> tokens;
    tokens.insert(SecureStorage::accessTokenKey, o.value(QStringLiteral("access_token")).toString());
    tokens.insert(SecureStorage::refreshTokenKey, o.value(QStringLiteral("refresh_token")).toString());
    // With exactly the two token keys in the map, first() and last() are the two tokens, so either
    // one missing fails the whole sign-in.
    if (tokens.first().isEmpty() || tokens.last().isEmpty())
        return {};
    return tokens;
}

SignedInApp::SignedInApp(LiveServer &s) : server(s)
{
    // The store writes into the shared `tokens` map, which LiveApp later reads the same tokens
    // from.
    container.set(credentialStoreProvider, memoryCredentialStore(tokens));
    ApiClientOptions options = container.read(apiClientOptionsProvider);
    options.baseUrl = server.apiBase();
    container.set(apiClientOptionsProvider, options);
    state::ProviderContainer::setCurrent(&container);
}

SignedInApp::~SignedInApp()
{
    state::ProviderContainer::setCurrent(nullptr);
}

bool SignedInApp::signUp(const QString &email) { return _signIn(server.signUp(email)); }

bool SignedInApp::logIn(const QString &email) { return _signIn(server.logIn(email)); }

bool SignedInApp::_signIn(const QMap<QString, QString> &issued)
{
    // An empty map stands for a failure at any step of codeSignIn.
    if (issued.isEmpty())
        return false;
    for (auto it = issued.begin(); it != issued.end(); ++it)
        tokens->insert(it.key(), it.value());
    container.notifier(authControllerProvider);
    QElapsedTimer clock;
    clock.start();
    // Reads the auth state every 20 ms for up to 10 s; success needs both an authenticated session
    // and a business.
    while (clock.elapsed() < 10000) {
        const AuthState &s = container.read(authControllerProvider);
        if (s.isAuthenticated() && s.business)
            return true;
        QTest::qWait(20);
    }
    return false;
}

LiveApp::LiveApp(std::shared_ptr<QMap<QString, QString>> tokens, const QString &apiBase, QSize size)
    : container(new state::ProviderContainer)
{
    container->set(credentialStoreProvider, memoryCredentialStore(std::move(tokens)));
    ApiClientOptions options = container->read(apiClientOptionsProvider);
    options.baseUrl = apiBase;
    container->set(apiClientOptionsProvider, options);
    state::ProviderContainer::setCurrent(container);
    window = std::make_unique<DorveltaApp>(container);
    // The root view takes the container, as startApp gives it.
    container->setParent(window.get());
    window->resize(size);
    window->show();
    window->activateWindow();
}

LiveApp::~LiveApp()
{
    window.reset();
    state::ProviderContainer::setCurrent(nullptr);
}

Router &LiveApp::router() const { return appRouter(container); }

QString LiveApp::location() const { return router().location(); }

QWidget *LiveApp::page() const { return router().currentPage(); }

const AuthState &LiveApp::session() const { return container->notifier(authControllerProvider)->state(); }

void LiveApp::type(const char *field, const QString &text) const
{
    auto *f = find<AppTextField>(field);
    if (!f) {
        qWarning("no text field %s on the page", field);
        return;
    }
    // What is typed replaces the selection, as when a person selects a field's text and types over
    // it; no Backspace, which some key schemes read as "back".
    if (QLineEdit *line = f->lineEdit()) {
        line->selectAll();
        QTest::keyClicks(line, text);
    } else {
        // Fields without a line edit are taken as multi-line editors, whose text is likewise
        // selected and typed over.
        auto *multi = qobject_cast<QPlainTextEdit *>(f->editor());
        multi->selectAll();
        QTest::keyClicks(multi, text);
    }
}

void LiveApp::click(const char *control) const
{
    QWidget *w = find(control);
    if (!w) {
        qWarning("no control %s on the page", control);
        return;
    }
    // A left click at the centre of the control, with no modifier keys.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void typeIntoFocus(const QString &text)
{
    // One key click per character, each sent to whatever widget has the focus at that moment.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

} // namespace testsupport

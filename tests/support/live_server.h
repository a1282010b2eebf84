#pragma once

// A real dorvelta-server for end-to-end tests: started on a free loopback port with a data folder of
// its own, stopped with the object. Sign-in codes are read from its mail outbox. `SignedInApp` is a
// provider container wired to that server with a freshly signed-up account's tokens in memory, so a
// test can drive repositories and screens exactly as the app does after sign-in.

#include "core/state/provider_container.h"
#include "main.h"
#include "support/server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <QSize>

#include <memory>

class Router;
struct AuthState;

namespace testsupport {

class LiveServer {
public:
    LiveServer() = default;
    LiveServer(const LiveServer &) = delete;
    LiveServer &operator=(const LiveServer &) = delete;

    // Starts the server; `extraArgs` are passed on (for example "--seed-demo"). False when it did not
    // come up within a few seconds.
    bool start(const QStringList &extraArgs = {});

    QString apiBase() const { return m_apiBase; }
    QString dataDir() const { return m_dir.path(); }
    QString output() { return m_server.output(); }

    // Mails in the outbox, oldest first.
    QStringList mails() const;
    // The code in the newest mail, once there are more than `mailsBefore`; empty until then.
    QString codeAfter(int mailsBefore) const;

    // A blocking call to the API for test set-up (outside the app's own client); `token` is sent
    // as the bearer when given. Returns the status and the parsed body.
    struct Reply {
        int status = 0;
        QJsonDocument body;
        QJsonObject object() const { return body.object(); }
    };
    Reply call(const QByteArray &method, const QString &path, const QJsonDocument &body = {},
               const QString &token = {}) const;

    // Signs a new account up through the REST API (code from the outbox) and returns its tokens:
    // "access_token", "refresh_token". Empty when any step failed.
    QMap<QString, QString> signUp(const QString &email, const QString &businessName = QStringLiteral("Rao Interiors"),
                                  const QString &ownerName = QStringLiteral("Anil Rao"));
    // Signs an existing account in by code (purpose "login"), as signUp does for a new one.
    QMap<QString, QString> logIn(const QString &email);

private:
    QMap<QString, QString> codeSignIn(const QString &email, const QString &businessName, const QString &ownerName);

    QTemporaryDir m_dir;
    ServerProcess m_server;
    QString m_apiBase;
};

// The app's providers against a live server, signed in as a new account. The container becomes the
// current one for the lifetime of the object.
struct SignedInApp {
    LiveServer &server;
    state::ProviderContainer container;
    std::shared_ptr<QMap<QString, QString>> tokens = std::make_shared<QMap<QString, QString>>();

    explicit SignedInApp(LiveServer &server);
    ~SignedInApp();

    // Signs up `email` and waits until the session controller reports a signed-in user with a
    // business. False when sign-up or the session restore failed.
    bool signUp(const QString &email = QStringLiteral("anil@rao.in"));
    // The same for an account that exists already (such as the demo account of "--seed-demo").
    bool logIn(const QString &email);
    QString accessToken() const { return tokens->value(QStringLiteral("access_token")); }

private:
    bool _signIn(const QMap<QString, QString> &issued);
};

// One run of the whole app against a live server: the root view `DorveltaApp` in a window of its
// own, with a container of its own and the tokens in `tokens`, a store that outlives the run, so a
// second run over the same store starts as a restarted app does. Helpers find controls on the
// current page by object name and drive them with keys and clicks, as a user does.
struct LiveApp {
    state::ProviderContainer *container; // owned by the window
    std::unique_ptr<DorveltaApp> window;

    LiveApp(std::shared_ptr<QMap<QString, QString>> tokens, const QString &apiBase, QSize size = QSize(1200, 800));
    ~LiveApp();
    LiveApp(const LiveApp &) = delete;
    LiveApp &operator=(const LiveApp &) = delete;

    Router &router() const;
    QString location() const;
    QWidget *page() const;
    const AuthState &session() const;

    // A control on the current page, or anywhere in the window when `anywhere` (sheets and dialogs
    // sit above the page).
    template <class W = QWidget>
    W *find(const char *name, bool anywhere = false) const
    {
        QWidget *root = anywhere ? static_cast<QWidget *>(window.get()) : page();
        return root ? root->findChild<W *>(QString::fromLatin1(name)) : nullptr;
    }
    // Replaces the text of the named `AppTextField` on the page, key by key.
    void type(const char *field, const QString &text) const;
    // A left click in the middle of the named control on the page.
    void click(const char *control) const;
};

// Key by key into whichever control has the focus, as a person types a code.
void typeIntoFocus(const QString &text);

} // namespace testsupport

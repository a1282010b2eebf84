// The app against the real service over https: with the service's certificate in the machine's
// trust store the app's own client signs up and in; a service whose certificate is not trusted, or
// is for another address, is refused, and the sign-in screen tells why.

#include "auth_fixture.h"
#include "core/network/api_client.h"
#include "core/network/app_exception.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/login_screen.h"
#include "support/await.h"
#include "support/live_server.h"
#include "support/test_certificate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using testsupport::await;
using testsupport::LiveServer;
using testsupport::TestCertificate;

namespace {
// The message for an untrusted certificate starts with this text; the detail follows inside the
// parenthesis. Both the data row and the on-screen check use it.
const QString untrustedPrefix = QStringLiteral("The server's certificate is not trusted (");
}

// Three live servers, each with its own certificate, run for the whole case. The process-wide
// default TLS configuration is changed once in initTestCase and restored in cleanupTestCase.
class TestAuthOverTls : public QObject {
    Q_OBJECT

    QTemporaryDir m_certs;
    // The certificates are optional because making one can fail; initTestCase then skips the whole
    // case.
    std::optional<TestCertificate> m_trusted;
    std::optional<TestCertificate> m_untrusted;
    std::optional<TestCertificate> m_misnamed;
    LiveServer m_server;   // its certificate is in the trust store
    LiveServer m_stranger; // its certificate is not
    LiveServer m_impostor; // its certificate is trusted, but names another host
    // This holds the default TLS configuration as it was before the test certificates were added,
    // so it can be put back afterwards.
    QSslConfiguration m_systemDefault;

private slots:
    void initTestCase()
    {
        QString error;
        // Each certificate is made only if the one before it succeeded, so `error` describes the
        // first failure.
        m_trusted = testsupport::makeTestCertificate(m_certs.path(), QStringLiteral("trusted"), &error);
        if (m_trusted)
            m_untrusted = testsupport::makeTestCertificate(m_certs.path(), QStringLiteral("untrusted"), &error);
        // The third certificate uses an EC key and a DNS name that is not the loopback address the
        // servers use. It is trusted but does not match the host.
        if (m_untrusted)
            m_misnamed = testsupport::makeTestCertificate(m_certs.path(), QStringLiteral("misnamed"), &error,
                                                          testsupport::KeyKind::ec, QStringLiteral("DNS:books.example.in"));
        // If any certificate is missing, every test in the case is skipped.
        if (!m_trusted || !m_untrusted || !m_misnamed)
            QSKIP(qPrintable(QStringLiteral("no test certificate: ") + error));
        // This machine's trust store, as the app sees it, now also holds the test certificate. The
        // app itself has no way to trust anything else.
        m_systemDefault = QSslConfiguration::defaultConfiguration();
        // Only the trusted and misnamed certificates are added; the untrusted one never is.
        // Setting the copy as the default affects every TLS connection made afterwards.
        QSslConfiguration trusting = m_systemDefault;
        trusting.addCaCertificates(m_trusted->certificates() + m_misnamed->certificates());
        QSslConfiguration::setDefaultConfiguration(trusting);

        // This builds the server's command-line options that point it at a certificate file and
        // its key file.
        const auto tls = [](const TestCertificate &c) {
            return QStringList{QStringLiteral("--tls-cert"), c.certificateFile, QStringLiteral("--tls-key"), c.keyFile};
        };
        QVERIFY(m_server.start(tls(*m_trusted)));
        QVERIFY(m_stranger.start(tls(*m_untrusted)));
        QVERIFY(m_impostor.start(tls(*m_misnamed)));
        // The service is reached by IP over https, so the misnamed certificate's DNS name cannot
        // match it.
        QVERIFY(m_server.apiBase().startsWith(QStringLiteral("https://127.0.0.1:")));
    }

    void cleanupTestCase() { QSslConfiguration::setDefaultConfiguration(m_systemDefault); }

    // The repository is driven directly here, with no screen involved.
    void signsUpAndInOverHttps()
    {
        testsupport::SignedInApp app(m_server);
        auto repo = app.container.read(authRepositoryProvider);
        const QString email = QStringLiteral("anil@rao.in");

        // The servers are shared across tests, so mail counts are taken before each request and
        // codeAfter ignores older codes.
        int mails = int(m_server.mails().size());
        await(repo->requestOtp(email, QStringLiteral("signup"), QStringLiteral("Rao Interiors"), QStringLiteral("Anil Rao")));
        QString code;
        QTRY_VERIFY_WITH_TIMEOUT(!(code = m_server.codeAfter(mails)).isEmpty(), 10000);
        QCOMPARE(await(repo->verifyOtp(code, email, QStringLiteral("signup"))).email, email);
        QCOMPARE(await(repo->me()).business.name, QStringLiteral("Rao Interiors"));

        // Out and in again, by the sign-in code.
        await(repo->logout());
        QVERIFY(app.accessToken().isEmpty());
        mails = int(m_server.mails().size());
        await(repo->requestOtp(email, QStringLiteral("login")));
        QTRY_VERIFY_WITH_TIMEOUT(!(code = m_server.codeAfter(mails)).isEmpty(), 10000);
        await(repo->verifyOtp(code, email, QStringLiteral("login")));
        QVERIFY(!app.accessToken().isEmpty());
        QVERIFY(await(repo->hasSession()));
    }

    // Each row names which server to use, the message's opening text and a fragment the message
    // must also contain (checked case-insensitively).
    void refusesACertificateItCannotVerify_data()
    {
        QTest::addColumn<bool>("misnamed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not trusted") << false << untrustedPrefix << "self-signed";
        QTest::newRow("trusted, for another address")
            << true << "The server's certificate belongs to another address (" << "host name did not match";
    }
    void refusesACertificateItCannotVerify()
    {
        QFETCH(bool, misnamed);
        QFETCH(QString, start);
        QFETCH(QString, detail);
        // The misnamed row uses the server with the host-mismatched certificate; the other row
        // uses the untrusted one.
        LiveServer &server = misnamed ? m_impostor : m_stranger;
        testsupport::SignedInApp app(server);
        auto repo = app.container.read(authRepositoryProvider);
        try {
            await(repo->requestOtp(QStringLiteral("anil@rao.in"), QStringLiteral("login")));
            // Reaching this line means no exception was thrown, so the TLS failure was not
            // reported.
            QFAIL("the request went through");
        } catch (const AppException &e) {
            QVERIFY2(e.message.startsWith(start), qPrintable(e.message));
            QVERIFY2(e.message.contains(detail, Qt::CaseInsensitive), qPrintable(e.message));
        }
        // The server sent no mail, so the refused request never led to a code being sent.
        QVERIFY(server.mails().isEmpty());
    }

    void signInScreenShowsTheCertificateProblem()
    {
        authtest::AuthFixture f;
        // The options are copied, pointed at the untrusted server and set back before the login
        // screen is created.
        ApiClientOptions options = f.h.container.read(apiClientOptionsProvider);
        options.baseUrl = m_stranger.apiBase();
        f.h.container.set(apiClientOptionsProvider, options);
        auto *screen = f.open(QStringLiteral("/login"), new LoginScreen(*f.router));
        f.show();
        auto *email = screen->findChild<AppTextField *>(QStringLiteral("emailField"));
        QTest::keyClicks(email->lineEdit(), QStringLiteral("anil@rao.in"));
        QTest::mouseClick(screen->findChild<AppButton *>(QStringLiteral("sendCodeButton")), Qt::LeftButton);
        // The screen leaving its loading state marks the end of the failed request.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);
        const QString shown = AppSnack::currentMessage(screen);
        QVERIFY2(shown.startsWith(untrustedPrefix), qPrintable(shown));
        // The failure keeps the user on the login page.
        QCOMPARE(f.router->location(), QStringLiteral("/login"));
        QVERIFY(m_stranger.mails().isEmpty());
        // When this environment variable names a folder, a screenshot of the window is saved there
        // after the snack has appeared.
        if (const QString dir = qEnvironmentVariable("DORVELTA_PNG_DIR"); !dir.isEmpty()) {
            QTest::qWait(400); // the snack's entrance
            f.window.grab().save(QDir(dir).filePath(QStringLiteral("login_untrusted_certificate.png")));
        }
    }
};

QTEST_MAIN(TestAuthOverTls)
#include "tst_auth_over_tls.moc"

#include "http/tls_setup.h"

#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace dorvelta::server {

namespace {

bool readFile(const QString &path, const char *what, QByteArray *into, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the TLS %1 %2: %3").arg(QLatin1String(what), path, file.errorString());
        return false;
    }
    *into = file.readAll();
    return true;
}

QSslKey parseKey(const QByteArray &pem)
{
    // PEM does not say the algorithm in a form QSslKey reads, so each is tried.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return {};
}

// A full handshake against ourselves: the only check Qt offers that the key belongs to the
// certificate (and that the TLS library accepts both) before a real client finds out. The client
// half only watches the server half work; it checks nothing about who the server is.
QString handshakeProblem(const QSslConfiguration &config)
{
    QSslServer listener;
    listener.setSslConfiguration(config);
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("cannot try the certificate: %1").arg(listener.errorString());
    QEventLoop loop;
    QString problem;
    bool done = false;
    const auto finish = [&](const QString &why) {
        if (done)
            return;
        done = true;
        problem = why;
        loop.quit();
    };
    QObject::connect(&listener, &QSslServer::errorOccurred, &loop,
                     [&](QSslSocket *socket, QAbstractSocket::SocketError) { finish(socket->errorString()); });
    QObject::connect(&listener, &QSslServer::pendingConnectionAvailable, &loop, [&] { finish(QString()); });
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(&client, &QSslSocket::errorOccurred, &loop, [&] {
        // The server half's own error names the cause; give it a moment to arrive.
        QTimer::singleShot(500, &loop, [&] { finish(client.errorString()); });
    });
    QTimer::singleShot(5000, &loop, [&] { finish(QStringLiteral("the TLS handshake did not complete")); });
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
    if (!done)
        loop.exec();
    client.abort();
    return problem;
}

// On TLS 1.2 only key exchanges with forward secrecy (ECDHE) and ciphers with authenticated
// encryption (GCM, ChaCha20-Poly1305); TLS 1.3 offers nothing else anyway.
QList<QSslCipher> forwardSecretCiphers()
{
    QList<QSslCipher> kept;
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
        const QString name = cipher.name();
        const bool tls13 = cipher.protocol() == QSsl::TlsV1_3 || name.startsWith(QLatin1String("TLS_"));
        const bool aead = name.contains(QLatin1String("-GCM-")) || name.contains(QLatin1String("CHACHA20-POLY1305"));
        if (tls13 || (name.startsWith(QLatin1String("ECDHE-")) && aead))
            kept.append(cipher);
    }
    return kept;
}

} // namespace

std::optional<QSslConfiguration> loadTlsConfiguration(const QString &certificateFile, const QString &keyFile,
                                                      QString *error)
{
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS is not available: no TLS library could be loaded");
        return std::nullopt;
    }
    QByteArray certificatePem, keyPem;
    if (!readFile(certificateFile, "certificate", &certificatePem, error) || !readFile(keyFile, "key", &keyPem, error))
        return std::nullopt;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = QStringLiteral("the TLS certificate %1 holds no PEM certificate").arg(certificateFile);
        return std::nullopt;
    }
    const QSslKey key = parseKey(keyPem);
    if (key.isNull()) {
        *error = QStringLiteral("the TLS key %1 holds no PEM private key (RSA, EC or DSA, without a passphrase)")
                     .arg(keyFile);
        return std::nullopt;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Clients are not asked for certificates of their own.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setCiphers(forwardSecretCiphers());
    if (const QString problem = handshakeProblem(config); !problem.isEmpty()) {
        *error = QStringLiteral("the TLS key %1 does not fit the certificate %2: %3").arg(keyFile, certificateFile, problem);
        return std::nullopt;
    }
    return config;
}

} // namespace dorvelta::server

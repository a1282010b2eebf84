#pragma once

// A throw-away self-signed certificate for localhost and 127.0.0.1, made with the openssl
// command in a folder the test owns. Header-only, so that the server tests (which do not link
// the app) can use it too.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct TestCertificate {
    QString certificateFile;
    QString keyFile;

    QList<QSslCertificate> certificates() const { return QSslCertificate::fromPath(certificateFile); }
};

enum class KeyKind { rsa, ec };

// `name`.crt and `name`.key in `dir`, for the names in `altNames` (openssl's subjectAltName
// syntax); nullopt with `error` set when openssl is missing or fails.
inline std::optional<TestCertificate> makeTestCertificate(const QString &dir, const QString &name, QString *error,
                                                          KeyKind kind = KeyKind::rsa,
                                                          const QString &altNames = QStringLiteral("DNS:localhost,IP:127.0.0.1"))
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("the openssl command is not installed");
        return std::nullopt;
    }
    TestCertificate made{QDir(dir).filePath(name + QStringLiteral(".crt")), QDir(dir).filePath(name + QStringLiteral(".key"))};
    QStringList args{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                     QStringLiteral("subjectAltName=") + altNames, QStringLiteral("-keyout"), made.keyFile,
                     QStringLiteral("-out"), made.certificateFile};
    if (kind == KeyKind::rsa)
        args << QStringLiteral("-newkey") << QStringLiteral("rsa:2048");
    else
        args << QStringLiteral("-newkey") << QStringLiteral("ec") << QStringLiteral("-pkeyopt")
             << QStringLiteral("ec_paramgen_curve:prime256v1");
    QProcess process;
    process.start(openssl, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0 || !QFile::exists(made.keyFile)) {
        *error = QStringLiteral("openssl failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return std::nullopt;
    }
    return made;
}

} // namespace testsupport

#include "auth/mailer.h"

#include "auth/smtp_sender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace dorvelta::server {

namespace {

// A refused subject or address may hold line breaks; in the log they must not start lines.
QByteArray oneLine(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (uchar(c) < 0x20 || c == 0x7f)
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

Mailer::Mailer(QString outboxDir, Clock clock, bool echo, SmtpSettings smtp)
    : m_outboxDir(std::move(outboxDir))
    , m_clock(std::move(clock))
    , m_echo(echo)
    , m_smtp(smtp.enabled() ? std::make_unique<SmtpSender>(std::move(smtp)) : nullptr)
{
}

Mailer::~Mailer() = default;

bool Mailer::prepare(QString *error)
{
    if (m_smtp)
        return m_smtp->prepare(error);
    if (QDir().mkpath(m_outboxDir))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the outbox folder %1").arg(m_outboxDir);
    return false;
}

bool Mailer::send(const Mail &mail)
{
    if (!m_smtp)
        return writeToOutbox(mail);
    QString reason;
    const QByteArray message = composeMessage(mail, m_smtp->from(), m_clock(), &reason);
    if (!message.isEmpty() && m_smtp->send(mail.to, message, &reason))
        return true;
    std::fprintf(stderr, "dorvelta-server: mail \"%s\" to %s not sent: %s\n", oneLine(mail.subject).constData(),
                 oneLine(mail.to).constData(), oneLine(reason).constData());
    std::fflush(stderr);
    return false;
}

bool Mailer::writeToOutbox(const Mail &mail)
{
    const QDateTime now = m_clock();
    const QString text = QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\n%4\n")
                             .arg(mail.to, mail.subject, now.toString(Qt::ISODate), mail.body);
    // Named by when the file was written (not by the service clock, which tests move),
    // so that a listing sorted by name is in sending order; the process id keeps apart the
    // files of several server processes sharing the folder.
    const QString name = QStringLiteral("%1-%2-%3.txt")
                             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
                             .arg(++m_counter, 6, 10, QChar(u'0'))
                             .arg(QCoreApplication::applicationPid());
    QSaveFile file(QDir(m_outboxDir).filePath(name));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit();
    if (!written)
        std::fprintf(stderr, "dorvelta-server: could not write mail to the outbox (%s)\n",
                     qPrintable(file.errorString()));
    if (m_echo) {
        std::fprintf(stdout, "---- mail ----\n%s--------------\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
    // Echoed, the mail still reached the only reader a local server has.
    return written || m_echo;
}

} // namespace dorvelta::server

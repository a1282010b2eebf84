/*
 * Hands composed messages to a mail server through libcurl's SMTP support. prepare must succeed
 * first: it sets up libcurl once per process and parses the From mailbox. When a user is
 * configured, it also reads the password file, and it refuses to send that password unencrypted to
 * anything but a loopback host. Each send opens a fresh easy handle, sets the envelope sender and
 * one recipient, and streams the bytes through readMessage. The call blocks until the server
 * answers or a timeout ends it. The password stays in memory until the destructor overwrites it.
 */
#include "auth/smtp_sender.h"

#include <QFile>
#include <QHostAddress>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace dorvelta::server {

namespace {

struct Upload {
    // Not owned; it points at send's message argument, which outlives the blocking transfer.
    const QByteArray *data;
    qsizetype offset = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    // libcurl calls this repeatedly. Once the offset reaches the end it returns 0, which ends the
    // upload.
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype chunk = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->offset, size_t(chunk));
    upload->offset += chunk;
    return size_t(chunk);
}

bool isLoopbackHost(const QString &host)
{
    // A host name gives a null QHostAddress, so only literal loopback addresses and the name
    // localhost count; other names that resolve to loopback do not.
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

QByteArray serverUrl(const SmtpSettings &settings)
{
    QString host = settings.host;
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    // Tls means TLS from the first byte (smtps); the other modes use plain smtp, and
    // CURLOPT_USE_SSL decides on STARTTLS.
    const QString scheme = settings.security == SmtpSettings::Security::Tls ? QStringLiteral("smtps")
                                                                            : QStringLiteral("smtp");
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(settings.effectivePort()).toUtf8();
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

} // namespace

SmtpSender::SmtpSender(SmtpSettings settings) : m_settings(std::move(settings)) {}

SmtpSender::~SmtpSender()
{
    // The password bytes are zeroed before the buffer is released.
    m_password.fill('\0');
}

bool SmtpSender::prepare(QString *error)
{
    static std::once_flag curlReady;
    // call_once runs the global initialisation a single time, even when several senders are
    // prepared.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const auto from = parseMailbox(m_settings.from);
    if (!from) {
        *error = m_settings.from.isEmpty()
                     ? QStringLiteral("sending mail through SMTP needs a From address (--mail-from)")
                     : QStringLiteral("the From address is not a plain mail address: %1").arg(m_settings.from);
        return false;
    }
    m_from = *from;
    // A user and a password file must both be set or both be empty.
    if (m_settings.user.isEmpty() != m_settings.passwordFile.isEmpty()) {
        *error = QStringLiteral("an SMTP user needs a password file and a password file needs a user "
                                "(--smtp-user, --smtp-password-file)");
        return false;
    }
    if (m_settings.user.isEmpty())
        return true;
    // The password would cross the network in clear; only a server on this machine may see it so.
    if (m_settings.security == SmtpSettings::Security::None && !isLoopbackHost(m_settings.host)) {
        *error = QStringLiteral("an SMTP password is sent only over TLS to %1; use --smtp-security starttls or tls")
                     .arg(m_settings.host);
        return false;
    }
    QFile file(m_settings.passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the SMTP password file %1: %2")
                     .arg(m_settings.passwordFile, file.errorString());
        return false;
    }
    m_password = file.readAll();
    // The line break an editor leaves at the end is not part of the password.
    if (m_password.endsWith('\n'))
        m_password.chop(1);
    if (m_password.endsWith('\r'))
        m_password.chop(1);
    // A remaining newline means the file holds more than one line. The buffer is zeroed before it
    // is cleared so the rejected text does not linger.
    if (m_password.isEmpty() || m_password.contains('\n')) {
        *error = QStringLiteral("the SMTP password file %1 must hold the password on one line")
                     .arg(m_settings.passwordFile);
        m_password.fill('\0');
        m_password.clear();
        return false;
    }
    return true;
}

bool SmtpSender::send(const QString &to, const QByteArray &message, QString *error)
{
    // send accepts any string, so the recipient is checked again before it goes into RCPT TO.
    const QString recipient = plainAddress(to);
    if (recipient.isEmpty()) {
        *error = QStringLiteral("the recipient is not a plain mail address");
        return false;
    }
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        *error = QStringLiteral("libcurl could not start");
        return false;
    }
    CURL *handle = curl.get();
    // The buffer starts zeroed, so an empty first byte later means libcurl wrote no message.
    char curlError[CURL_ERROR_SIZE] = {};
    const QByteArray url = serverUrl(m_settings);
    const QByteArray mailFrom = '<' + m_from.address.toLatin1() + '>';
    // A one-element list, so exactly one RCPT TO is sent.
    CurlList recipients(curl_slist_append(nullptr, ('<' + recipient.toLatin1() + '>').constData()),
                        &curl_slist_free_all);
    Upload upload{&message};
    const QByteArray user = m_settings.user.toUtf8();

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // Redirects or odd URLs cannot switch libcurl to another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     long(m_settings.security == SmtpSettings::Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // The certificate must verify, and with level 2 its name must match the host.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        // When a user is set, prepare has already made sure the password is non-empty and on one
        // line.
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_password.constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // Requests are answered one after another on the event loop, and this call blocks it
    // until the mail server has answered: every other client waits as long as this send.
    // Hence short limits, and no signals (a name look-up is not timed by SIGALRM).
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(m_settings.sendTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_OK)
        return true;
    long reply = 0;
    // The last SMTP reply code, or 0 when the server never answered.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
    const QString detail = curlError[0] ? QString::fromUtf8(curlError) : QString::fromUtf8(curl_easy_strerror(result));
    *error = reply > 0 ? QStringLiteral("%1 (the server answered %2)").arg(detail).arg(reply) : detail;
    return false;
}

} // namespace dorvelta::server

#pragma once

#include "auth/mail_message.h"
#include "auth/smtp_settings.h"

namespace dorvelta::server {

// Hands mails to an SMTP server through libcurl. TLS (STARTTLS or implicit) always checks
// the server's certificate and name against the system's certificate store.
class SmtpSender
{
public:
    explicit SmtpSender(SmtpSettings settings);
    ~SmtpSender();
    SmtpSender(const SmtpSender &) = delete;
    SmtpSender &operator=(const SmtpSender &) = delete;

    // Checks the settings and reads the password file; false with *error when the
    // server should not start.
    bool prepare(QString *error);
    const Mailbox &from() const { return m_from; }

    // Blocks until the server took the message or refused it, at most the send time-out.
    bool send(const QString &to, const QByteArray &message, QString *error);

private:
    SmtpSettings m_settings;
    Mailbox m_from;
    QByteArray m_password;
};

} // namespace dorvelta::server

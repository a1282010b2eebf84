#pragma once

#include "auth/mail_message.h"
#include "auth/smtp_settings.h"
#include "service/clock.h"

#include <QString>

#include <memory>

namespace dorvelta::server {

class SmtpSender;

// Sends the service's mails. With an SMTP host they go to that server and nowhere else:
// a copy of a sign-in code on the console or on disk would be a secret kept in clear.
// Without one, the local stand-in: each mail is written as a text file to the outbox
// folder (names sort by time) and, unless quiet, echoed on the console so a developer
// running the server can sign in.
class Mailer
{
public:
    Mailer(QString outboxDir, Clock clock, bool echo, SmtpSettings smtp = {});
    ~Mailer();

    bool prepare(QString *error);
    // False when the mail did not go out (the reason is logged); nothing is retried.
    bool send(const Mail &mail);
    QString outboxDir() const { return m_outboxDir; }

private:
    bool writeToOutbox(const Mail &mail);

    QString m_outboxDir;
    Clock m_clock;
    bool m_echo;
    std::unique_ptr<SmtpSender> m_smtp;
    int m_counter = 0;
};

} // namespace dorvelta::server

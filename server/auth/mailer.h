#pragma once

#include "app/clock.h"

#include <QString>

namespace dorvelta::server {

struct Mail {
    QString to;
    QString subject;
    QString body;
};

// The local stand-in for a mail service: each mail is written as a text file to the
// outbox folder (names sort by time) and, unless quiet, echoed on the console so a
// developer running the server can sign in.
class Mailer
{
public:
    Mailer(QString outboxDir, Clock clock, bool echo);

    bool prepare(QString *error);
    void send(const Mail &mail);
    QString outboxDir() const { return m_outboxDir; }

private:
    QString m_outboxDir;
    Clock m_clock;
    bool m_echo;
    int m_counter = 0;
};

} // namespace dorvelta::server

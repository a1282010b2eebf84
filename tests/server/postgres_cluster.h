#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testkit {

// A throw-away PostgreSQL server from the machine's own packages: initdb into a temporary
// folder, started on a free loopback port (as the postgres user when the tests run as
// root), password sign-in over TCP, stopped and removed when the test program ends.
class PostgresCluster
{
public:
    // The one cluster of this test program, started on first use. Without PostgreSQL's
    // programs on the machine the program ends here with the skip code (77) and says why;
    // a cluster that does not start fails loudly.
    static PostgresCluster &shared();
    // Where initdb lives, or an empty text when PostgreSQL is not installed.
    static QString binDir();

    ~PostgresCluster();

    quint16 port() const { return m_port; }
    QString password() const { return QStringLiteral("cluster-secret-7Hq"); }
    QString passwordFile() const;
    // A new, empty database, and the address the server takes for it.
    QString createDatabase();
    // Ends every connection to the database, as a restart of the database server would.
    void dropConnections(const QString &database);
    static QString address(quint16 port, const QString &database);
    QString address(const QString &database) const { return address(m_port, database); }

private:
    PostgresCluster() = default;
    bool start(QString *error);
    bool run(const QStringList &command, QString *output);
    QSqlDatabase admin();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    quint16 m_port = 0;
    bool m_asPostgresUser = false;
    int m_databases = 0;
};

} // namespace testkit

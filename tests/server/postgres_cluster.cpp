/*
 * Starts one PostgreSQL server per test program from the installed binaries and hands out fresh
 * databases on it. shared() exits with code 77 when the binaries or Qt's QPSQL driver are absent,
 * then calls start(). start() makes a temporary folder, writes the password file, runs initdb,
 * then runs pg_ctl start on a newly probed loopback port. Every external program goes through
 * run(), which wraps it in runuser when the process is root. admin() keeps one named connection
 * that createDatabase() and dropConnections() share, and the destructor stops the server
 * immediately.
 */
#include "postgres_cluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace testkit {

namespace {

// Binds port 0 so the system picks an unused loopback port, then reads back its number. The probe
// closes on return, so the port is only known free at that moment.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

QString PostgresCluster::binDir()
{
    // Debian keeps each major version apart; the newest one installed is taken.
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorts numerically, newest first, so 16 comes before 9, where a string sort would put 9
    // first. A folder name that is not a number converts to 0 and sorts last.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        // A version counts only when both initdb and pg_ctl are present, since start() and the
        // destructor need both.
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    // An empty result means there is no usable install, and shared() turns that into a skip.
    return {};
}

PostgresCluster &PostgresCluster::shared()
{
    // Lives for the whole program and is reset only by the post routine registered below.
    static std::unique_ptr<PostgresCluster> cluster;
    if (cluster)
        return *cluster;
    if (binDir().isEmpty()) {
        std::fprintf(stdout, "SKIP: PostgreSQL is not installed (Debian package postgresql), so the PostgreSQL "
                             "run of this suite is skipped. scripts/setup.sh installs it.\n");
        std::fflush(stdout);
        // _Exit ends the process at once, without static destructors or atexit handlers. 77 is the
        // skip code the header describes.
        std::_Exit(77);
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        std::fprintf(stdout, "SKIP: Qt's PostgreSQL driver is not installed (Debian package libqt6sql6-psql), so "
                             "the PostgreSQL run of this suite is skipped. scripts/setup.sh installs it.\n");
        std::fflush(stdout);
        std::_Exit(77);
    }
    // Plain new is needed because the constructor is private, which std::make_unique could not
    // reach.
    cluster.reset(new PostgresCluster);
    QString error;
    if (!cluster->start(&error)) {
        std::fprintf(stderr, "FAIL: the test PostgreSQL server did not start: %s\n", qPrintable(error));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Stopped and removed while the application object still exists.
    qAddPostRoutine([] { cluster.reset(); });
    return *cluster;
}

// Needs a non-empty command, because its first entry is taken as the program name inside m_bin. As
// root, initdb -D x becomes runuser -u postgres -- <m_bin>/initdb -D x. It waits at most 60
// seconds, with stderr merged into output. It returns true only for a normal exit with code 0, so
// a timeout gives false along with whatever output arrived.
bool PostgresCluster::run(const QStringList &command, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = command;
    QString program = m_bin + u'/' + arguments.takeFirst();
    if (m_asPostgresUser) {
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + arguments;
        program = QStringLiteral("runuser");
    }
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PostgresCluster::start(QString *error)
{
    m_bin = binDir();
    // QTemporaryDir replaces XXXXXX with random characters and deletes the folder when m_dir is
    // destroyed. That happens after the destructor body has stopped the server.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dorvelta-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // initdb refuses to run as root: the cluster then belongs to the postgres user.
    if (::geteuid() == 0) {
        const passwd *postgres = ::getpwnam("postgres");
        // Hands the folder to postgres so that commands run through runuser can create data and
        // server.log inside it.
        if (!postgres || ::chown(qPrintable(m_dir->path()), postgres->pw_uid, postgres->pw_gid) != 0) {
            *error = QStringLiteral("running as root, but there is no postgres user to own the cluster");
            return false;
        }
        // From here on, run() wraps every command in runuser.
        m_asPostgresUser = true;
    }
    QFile passwordFile(this->passwordFile());
    // initdb reads the superuser password from the first line of this file, and the newline ends
    // that line.
    if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(password().toUtf8() + '\n') < 0) {
        *error = QStringLiteral("cannot write the password file");
        return false;
    }
    passwordFile.close();
    // ReadOther lets the postgres user read the file when initdb runs under runuser.
    passwordFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    const QString data = m_dir->filePath(QStringLiteral("data"));
    QString output;
    // Local socket logins are trusted, while TCP logins need this password, checked with SCRAM.
    // admin() and the service both connect over TCP. --no-sync skips flushing the new files to
    // disk.
    if (!run({QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
              QStringLiteral("--pwfile=") + this->passwordFile(), QStringLiteral("--auth-local=trust"),
              QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
             &output)) {
        *error = QStringLiteral("initdb failed: ") + output;
        return false;
    }
    // A test cluster need not survive a power cut.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freePort();
        // -k puts the Unix socket in the temporary folder, and listen_addresses keeps TCP on
        // loopback only.
        const QString settings = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                                "-c synchronous_commit=off -c full_page_writes=off -c max_connections=60")
                                     .arg(m_port)
                                     .arg(m_dir->path());
        // -w waits up to the 60 seconds given by -t until the server accepts connections, so true
        // means the server is ready.
        if (run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-o"), settings, QStringLiteral("-l"),
                 m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                 QStringLiteral("60"), QStringLiteral("start")},
                &output))
            return true;
    }
    // The server log is appended to pg_ctl's own text. If the log cannot be opened, readAll adds
    // nothing.
    QFile log(m_dir->filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    *error = QStringLiteral("pg_ctl start failed: ") + output + QString::fromLocal8Bit(log.readAll());
    return false;
}

// Immediate mode skips the shutdown checkpoint, since the folder is deleted right after. The
// result is ignored.
PostgresCluster::~PostgresCluster()
{
    QString output;
    run({QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
        &output);
}

QString PostgresCluster::passwordFile() const
{
    return m_dir->filePath(QStringLiteral("password"));
}

QString PostgresCluster::address(quint16 port, const QString &database)
{
    return QStringLiteral("postgres://postgres@127.0.0.1:%1/%2").arg(port).arg(database);
}

QSqlDatabase PostgresCluster::admin()
{
    const QString connection = QStringLiteral("cluster-admin");
    // One named connection is reused across calls. It is configured and opened only when it is not
    // yet open, and a failed open aborts the program.
    QSqlDatabase db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection)
                                                         : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    if (!db.isOpen()) {
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(m_port);
        db.setUserName(QStringLiteral("postgres"));
        db.setPassword(password());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            qFatal("cannot reach the test PostgreSQL server: %s", qPrintable(db.lastError().text()));
    }
    return db;
}

QString PostgresCluster::createDatabase()
{
    // Names count up from 1 in each run, so the first call makes dorvelta_test_1. CREATE DATABASE
    // takes no bound parameter, so the name goes into the text.
    const QString name = QStringLiteral("dorvelta_test_%1").arg(++m_databases);
    QSqlQuery query(admin());
    // The name is ours, never a caller's.
    if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
        qFatal("CREATE DATABASE failed: %s", qPrintable(query.lastError().text()));
    return name;
}

void PostgresCluster::dropConnections(const QString &database)
{
    QSqlQuery query(admin());
    // The name is bound here because it is compared as a value. admin() sits on the postgres
    // database, so its own session survives unless database is postgres.
    query.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?"));
    query.addBindValue(database);
    if (!query.exec())
        qFatal("pg_terminate_backend failed: %s", qPrintable(query.lastError().text()));
}

} // namespace testkit

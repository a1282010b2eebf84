/*
 * Creates and restores single-file archives of a server's data: its database plus the media
 * folder. backupTo stages a database copy, the media tree and a marker file in a temporary folder,
 * packs them with tar into a .part file and renames that into place. restoreFrom unpacks into a
 * temporary folder inside an empty data folder, checks the marker, then restores the database and
 * copies media. A non-empty database address selects PostgreSQL through pg_dump and pg_restore;
 * otherwise the SQLite file at the resolved path is used. Each step returns false with a message
 * in *error.
 */
#include "service/backup.h"

#include "storage/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace dorvelta::server {

namespace {

// Names inside the archive; backup and restore must agree on them, and the presence of the marker
// is what identifies an archive as one of these backups.
const QString MarkerName = QStringLiteral("dorvelta-backup");
const QString SqliteName = QStringLiteral("dorvelta.sqlite");
const QString PostgresName = QStringLiteral("dorvelta.pgdump");
const QString MediaName = QStringLiteral("media");

// Runs a tool with an argument list (never a shell) and reports its own message on failure.
bool run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment, QString *error)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Stdout and stderr share one channel, so the failure message carries whatever the tool
    // printed on either.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *error = QStringLiteral("cannot run %1: %2").arg(program, process.errorString());
        return false;
    }
    // No timeout: a large dump or archive may run as long as it needs.
    process.waitForFinished(-1);
    // A crash counts as failure even if the exit code happens to be zero.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

bool copyTree(const QString &from, const QString &to, QString *error)
{
    // A missing source folder is not an error: a server with no media yields a backup without a
    // media folder, and restoring that copies nothing.
    if (!QFileInfo(from).isDir())
        return true;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Keeps the relative layout, e.g. from/logos/a.png lands at to/logos/a.png, with the
        // parent folders made first.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) {
            *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
            return false;
        }
    }
    return true;
}

std::optional<DatabaseTarget> postgresTarget(const ServerConfig &config, QString *error)
{
    auto target = DatabaseTarget::fromAddress(config.databaseAddress, error);
    // A separately configured password takes precedence over any password in the address.
    if (target && !config.databasePassword.isEmpty())
        target->password = config.databasePassword;
    return target;
}

// libpq reads the password from the environment, so it never shows in the process list.
QStringList postgresArguments(const DatabaseTarget &target, QProcessEnvironment *environment)
{
    if (!target.password.isEmpty())
        environment->insert(QStringLiteral("PGPASSWORD"), target.password);
    QString connection = QStringLiteral("dbname=%1").arg(target.name);
    // Extra options join the libpq connection string with their semicolons turned into spaces:
    // options "sslmode=require;connect_timeout=5" with the name books give "dbname=books
    // sslmode=require connect_timeout=5".
    if (!target.options.isEmpty())
        connection += u' ' + QString(target.options).replace(u';', u' ');
    return {QStringLiteral("--host"), target.host, QStringLiteral("--port"), QString::number(target.port),
            QStringLiteral("--username"), target.user, QStringLiteral("--dbname"), connection};
}

bool copyDatabase(const ServerConfig &config, const QString &staging, QString *error)
{
    if (!config.databaseAddress.isEmpty()) {
        const auto target = postgresTarget(config, error);
        if (!target)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QStringList arguments = QStringList{QStringLiteral("--format=custom"), QStringLiteral("--no-owner"),
                                                  QStringLiteral("--file"), QDir(staging).filePath(PostgresName)}
                                      + postgresArguments(*target, &environment);
        return run(QStringLiteral("pg_dump"), arguments, environment, error);
    }
    const QString path = config.resolvedDatabasePath();
    // Checked before opening, so a wrong path is reported as missing.
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("there is no database at %1").arg(path);
        return false;
    }
    Database db;
    if (!db.open(path, error))
        return false;
    try {
        // A read transaction of its own: the copy is the database as it was at one moment,
        // whatever the server writes meanwhile. The path is bound, never put into the SQL.
        db.exec(QStringLiteral("VACUUM INTO ?"), {QDir(staging).filePath(SqliteName)});
    } catch (const DatabaseError &e) {
        *error = QStringLiteral("cannot copy the database: %1").arg(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

bool restoreDatabase(const ServerConfig &config, const QString &staging, QString *error)
{
    const QString sqliteCopy = QDir(staging).filePath(SqliteName);
    const QString postgresCopy = QDir(staging).filePath(PostgresName);
    if (!config.databaseAddress.isEmpty()) {
        // The kind of backup must match the configured database; copyDatabase writes only one of
        // the two files.
        if (!QFileInfo::exists(postgresCopy)) {
            *error = QStringLiteral("the backup holds an SQLite database; restore it without --db postgres://...");
            return false;
        }
        const auto target = postgresTarget(config, error);
        if (!target)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // --exit-on-error: a database that already holds our tables is refused, not merged.
        const QStringList arguments = QStringList{QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error")}
                                      + postgresArguments(*target, &environment) + QStringList{postgresCopy};
        return run(QStringLiteral("pg_restore"), arguments, environment, error);
    }
    if (!QFileInfo::exists(sqliteCopy)) {
        *error = QStringLiteral("the backup holds a PostgreSQL database; restore it with --db postgres://...");
        return false;
    }
    const QString path = config.resolvedDatabasePath();
    // An existing SQLite file is never overwritten.
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 exists already; restore only into an empty place").arg(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path()) || !QFile::copy(sqliteCopy, path)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool backupTo(const ServerConfig &config, const QString &file, QString *error)
{
    const QFileInfo destination(file);
    // The destination must name a file; its parent folders are created if they are absent.
    if (destination.isDir()) {
        *error = QStringLiteral("%1 is a folder; name the backup file").arg(file);
        return false;
    }
    if (!QDir().mkpath(destination.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(destination.absolutePath());
        return false;
    }
    // Staged beside the backup file, so that the copy needs no room elsewhere.
    QTemporaryDir staging(QDir(destination.absolutePath()).filePath(QStringLiteral(".dorvelta-backup-XXXXXX")));
    if (!staging.isValid()) {
        *error = QStringLiteral("cannot write in %1: %2").arg(destination.absolutePath(), staging.errorString());
        return false;
    }
    // Stops at the first failing step; the staging folder is removed on return either way, as
    // QTemporaryDir deletes it when it goes out of scope.
    if (!copyDatabase(config, staging.path(), error)
        || !copyTree(config.mediaDir(), QDir(staging.path()).filePath(MediaName), error))
        return false;
    QFile marker(QDir(staging.path()).filePath(MarkerName));
    // The marker holds two bytes, and a short write counts as failure.
    if (!marker.open(QIODevice::WriteOnly) || marker.write("1\n") != 2) {
        *error = QStringLiteral("cannot write in %1").arg(staging.path());
        return false;
    }
    marker.close();
    // Written under another name first: a backup file that exists is always whole.
    const QString partial = destination.absoluteFilePath() + QStringLiteral(".part");
    // Clears any .part left by an earlier failed run before tar writes a new one.
    QFile::remove(partial);
    // tar packs the staging folder's contents as ".", so the archive has no leading folder name
    // and unpacks straight into any directory.
    if (!run(QStringLiteral("tar"),
             {QStringLiteral("--create"), QStringLiteral("--gzip"), QStringLiteral("--file"), partial,
              QStringLiteral("--directory"), staging.path(), QStringLiteral(".")},
             QProcessEnvironment::systemEnvironment(), error))
        return false;
    // An existing backup of the same name is replaced only after the new archive is complete.
    QFile::remove(destination.absoluteFilePath());
    if (!QFile::rename(partial, destination.absoluteFilePath())) {
        *error = QStringLiteral("cannot write %1").arg(destination.absoluteFilePath());
        return false;
    }
    return true;
}

bool restoreFrom(const ServerConfig &config, const QString &file, QString *error)
{
    const QFileInfo source(file);
    if (!source.isFile()) {
        *error = QStringLiteral("there is no backup file %1").arg(file);
        return false;
    }
    const QDir dataDir(config.dataDir);
    // Hidden and system entries count too, so even a leftover dot file blocks the restore; a
    // missing folder is fine and is created next.
    if (dataDir.exists() && !dataDir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        *error = QStringLiteral("the data folder %1 is not empty; restore only into an empty or new folder").arg(config.dataDir);
        return false;
    }
    if (!QDir().mkpath(dataDir.absolutePath())) {
        *error = QStringLiteral("cannot create the data folder %1").arg(config.dataDir);
        return false;
    }
    // Unpacked inside the data folder itself: the one place the service's user may write.
    QTemporaryDir staging(dataDir.absoluteFilePath(QStringLiteral(".restore-XXXXXX")));
    if (!staging.isValid()) {
        *error = QStringLiteral("cannot unpack the backup: %1").arg(staging.errorString());
        return false;
    }
    // --no-same-owner gives the unpacked files to the user running the restore instead of the
    // owners recorded in the archive.
    if (!run(QStringLiteral("tar"),
             {QStringLiteral("--extract"), QStringLiteral("--gzip"), QStringLiteral("--no-same-owner"),
              QStringLiteral("--file"), source.absoluteFilePath(), QStringLiteral("--directory"), staging.path()},
             QProcessEnvironment::systemEnvironment(), error))
        return false;
    // An archive without the marker file at its top is refused before anything is written outside
    // the staging folder.
    if (!QFileInfo::exists(QDir(staging.path()).filePath(MarkerName))) {
        *error = QStringLiteral("%1 is not a backup of dorvelta-server").arg(file);
        return false;
    }
    // The database goes first; media are copied only if it succeeded.
    return restoreDatabase(config, staging.path(), error)
           && copyTree(QDir(staging.path()).filePath(MediaName), config.mediaDir(), error);
}

} // namespace dorvelta::server

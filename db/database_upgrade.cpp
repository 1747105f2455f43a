/*
 * Brings a database's schema up to the last of the given steps, by one of two routes. A server
 * path is upgraded in place over a live connection: the server first writes a backup on its own
 * host, and the upgrade is refused while any other connection is attached. A local file is
 * upgraded on a copy, which replaces the original by a rename only once it has reached the target
 * version. Both routes probe the path first, read the stored version, return Ok untouched when it
 * already matches, and refuse a newer one. TUpgradeResult carries the versions, the backup
 * location and the error text back; ServerBackupNotice turns a server-side backup into advice for
 * the operator.
 */
#include "db/database_upgrade.h"

#include "db/database_file.h"
#include "db/database_open.h"
#include "db/firebird_services.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <optional>

namespace {

// Reads the stored version of a file through a connection without a password. Zero means it could
// not be read, and the reason is then in `error`, filled by StoredSchemaVersion or by
// WithConnection. The callback reports success only when a version was found.
int VersionOf(const QString& path, QString* error)
{
    int version = 0;
    WithConnection(path, QString(), [&](QSqlDatabase& db) {
        version = StoredSchemaVersion(db, error);
        return version != 0;
    }, error);
    return version;
}

// Where the backup of `databaseFile` at `version` goes: next to it, named after it, the
// version and the time, to the millisecond so that no run overwrites an earlier backup.
QString BackupFileName(const QString& databaseFile, int version, const QString& extension)
{
    // The stamp has millisecond precision. For example, "data.fdb" at version 3 becomes
    // "data.fdb.v3-<yyyyMMdd-hhmmss-zzz>.bak".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    return QStringLiteral("%1.v%2-%3.%4").arg(databaseFile, QString::number(version), stamp, extension);
}

// One value read in a transaction of its own, so that the monitoring tables are read afresh.
std::optional<QVariant> ReadValue(QSqlDatabase& db, const QString& sql, QString* error)
{
    // Without an open transaction nothing is read: nullopt, with the driver's reason.
    if (!db.transaction()) {
        *error = db.lastError().text();
        return std::nullopt;
    }
    std::optional<QVariant> value;
    {
        // The query lives in its own scope so that it is finished before the commit that follows.
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
            value = query.value(0);
        else
            *error = query.lastError().text();
    }
    db.commit();
    return value;
}

// The connections to the database other than `db` itself and the engine's own workers.
std::optional<int> OtherAttachments(QSqlDatabase& db, QString* error)
{
    // CURRENT_CONNECTION is excluded, so zero means that only this connection is attached.
    const auto count = ReadValue(db,
                                 QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                                "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"),
                                 error);
    // A failed read is passed on as nullopt and is not taken as zero connections, so an unreadable
    // count never lets the upgrade go ahead.
    if (!count)
        return std::nullopt;
    return count->toInt();
}

QString InUseText(const QString& path, int others)
{
    return QStringLiteral("%1 is in use: %2 other connection(s) attached. Close the program on every workstation "
                          "(and any other tool on this database) first, then run the upgrade again; nothing was "
                          "changed")
        .arg(path, QString::number(others));
}

// The order matters: probe, read the version, check for other connections, back up, check again,
// run the steps, and confirm the version. Each refusal sets result.Error and returns false from
// the callback.
TUpgradeResult UpgradeOnServer(const QString& path, const QString& password, const std::vector<TSchemaStep>& steps)
{
    TUpgradeResult result;
    // `steps` must not be empty; UpgradeDatabase checks this before calling.
    result.ToVersion = steps.back().Version;
    const TServerPath server = SplitServerPath(path);
    // Probing as the administrator first lets a refused password get its own message, before any
    // connection is made.
    const TDatabaseOpenResult probe = ProbeDatabase(path, TDatabaseLogin{kAdministratorUser, password});
    if (probe.Kind == TDatabaseOpenKind::WrongPassword) {
        result.Error = QStringLiteral("the server of %1 did not accept the password of %2").arg(path, kAdministratorUser);
        return result;
    }
    if (probe.Kind != TDatabaseOpenKind::Opened) {
        result.Error = DatabaseOpenText(probe, path);
        return result;
    }
    QString error;
    const bool connected = WithConnection(path, password, [&](QSqlDatabase& db) {
        result.FromVersion = StoredSchemaVersion(db, &error);
        if (result.FromVersion == 0) {
            result.Error = QStringLiteral("cannot read the version of %1: %2").arg(path, error);
            return false;
        }
        // Already current: Ok with no backup and no change.
        if (result.FromVersion == result.ToVersion) {
            result.Ok = true;
            return true;
        }
        if (result.FromVersion > result.ToVersion) {
            result.Error = SchemaVersionMismatchText(path, result.FromVersion);
            return false;
        }
        // Other connections are checked before the backup, so a busy database is refused without
        // writing a backup file.
        auto others = OtherAttachments(db, &error);
        if (!others) {
            result.Error = QStringLiteral("cannot list the connections to %1: %2").arg(path, error);
            return false;
        }
        if (*others > 0) {
            result.Error = InUseText(path, *others);
            return false;
        }
        // The file as the server names it, also when the path gives an alias.
        const auto file = ReadValue(db, QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE"), &error);
        if (!file || file->toString().trimmed().isEmpty()) {
            result.Error = QStringLiteral("cannot read the file name of %1 on the server: %2").arg(path, error);
            return false;
        }
        // The name is built from the file as the server knows it, so the backup lands next to the
        // real file on the server's host even when `path` uses an alias.
        const QString backup = BackupFileName(file->toString().trimmed(), result.FromVersion, QStringLiteral("fbk"));
        if (!BackupOnServer(server.Host, password, server.Database, backup, &error)) {
            result.Error = QStringLiteral("the server could not back up %1 to %2, nothing was changed: %3")
                               .arg(path, backup, error);
            return false;
        }
        result.BackupPath = backup;
        result.BackupHost = server.Host;
        // Someone who connected while the backup ran may have written after it began.
        others = OtherAttachments(db, &error);
        if (!others || *others > 0) {
            result.Error = others ? InUseText(path, *others)
                                  : QStringLiteral("cannot list the connections to %1: %2").arg(path, error);
            return false;
        }
        if (!ApplySchemaSteps(db, steps, &error)) {
            result.Error = QStringLiteral("upgrade stopped, %1 stays at version %2 (the program keeps refusing it); "
                                          "running the upgrade again after the cause is mended finishes it: %3")
                               .arg(path, QString::number(result.FromVersion), error);
            return false;
        }
        // The version is read again after the steps, so Ok only follows when the stored version
        // row really reached the target.
        const int reached = StoredSchemaVersion(db, &error);
        if (reached != result.ToVersion) {
            result.Error = QStringLiteral("upgrade of %1 ended at version %2 instead of %3: %4")
                               .arg(path, QString::number(reached), QString::number(result.ToVersion), error);
            return false;
        }
        result.Ok = true;
        return true;
    }, &error);
    // A non-empty Error means the callback itself refused; only a failure with no message is
    // reported as a failed connection, so the more precise reason is never overwritten.
    if (!connected && result.Error.isEmpty())
        result.Error = QStringLiteral("cannot connect to %1: %2").arg(path, error);
    return result;
}

// The original file is only touched by the final rename. The backup and the work copy are both
// made from it, and every failure before the rename removes the work copy and leaves the original
// as it was.
TUpgradeResult UpgradeFile(const QString& path, const std::vector<TSchemaStep>& steps)
{
    TUpgradeResult result;
    result.ToVersion = steps.back().Version;
    // A default login; per ProbeDatabase, a file is opened as the administrator without a
    // password.
    const TDatabaseOpenResult probe = ProbeDatabase(path, TDatabaseLogin{});
    if (probe.Kind != TDatabaseOpenKind::Opened) {
        result.Error = DatabaseOpenText(probe, path);
        return result;
    }
    // VersionOf writes its reason straight into result.Error, so returning on zero already carries
    // the explanation.
    result.FromVersion = VersionOf(path, &result.Error);
    if (result.FromVersion == 0)
        return result;
    if (result.FromVersion == result.ToVersion) {
        result.Ok = true;
        return result;
    }
    if (result.FromVersion > result.ToVersion) {
        result.Error = SchemaVersionMismatchText(path, result.FromVersion);
        return result;
    }

    // The size and modification time are taken before any copying and compared just before the
    // rename.
    const QFileInfo before(path);
    result.BackupPath = BackupFileName(path, result.FromVersion, QStringLiteral("bak"));
    const QString work = path + QStringLiteral(".upgrading");
    // A work copy left from an earlier run is removed first, because QFile::copy does not
    // overwrite an existing target.
    QFile::remove(work);
    if (!QFile::copy(path, result.BackupPath)) {
        result.Error = QStringLiteral("cannot copy %1 to %2").arg(path, result.BackupPath);
        // BackupPath is cleared so the caller is not told about a backup that was never written.
        result.BackupPath.clear();
        return result;
    }
    // The backup and the work copy each hold the whole database, so both are limited to read and
    // write by the owner.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(result.BackupPath, ownerOnly);
    if (!QFile::copy(path, work)) {
        result.Error = QStringLiteral("cannot copy %1 to %2").arg(path, work);
        return result;
    }
    QFile::setPermissions(work, ownerOnly);

    QString error;
    const bool applied =
        WithConnection(work, QString(), [&](QSqlDatabase& db) { return ApplySchemaSteps(db, steps, &error); }, &error);
    // A work copy counts only if the steps succeeded and its stored version equals the target;
    // otherwise it is deleted and the original is reported unchanged.
    if (!applied || VersionOf(work, &error) != result.ToVersion) {
        QFile::remove(work);
        result.Error = QStringLiteral("upgrade failed, %1 is unchanged: %2").arg(path, error);
        return result;
    }
    // Another program that wrote to the file meanwhile would lose its work to the rename.
    const QFileInfo now(path);
    // A different size or modification time means another program wrote to the original meanwhile;
    // the rename would discard that write, so the upgrade is dropped instead.
    if (now.size() != before.size() || now.lastModified() != before.lastModified()) {
        QFile::remove(work);
        result.Error = QStringLiteral("%1 changed during the upgrade (is the program running?); it is unchanged").arg(path);
        return result;
    }
    // The upgraded copy replaces the original in one call, so the file is either wholly old or
    // wholly upgraded.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(work);
        result.Error = QStringLiteral("cannot replace %1; it is unchanged").arg(path);
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace

// Dispatches on the form of the path. `password` is used only on the server route.
TUpgradeResult UpgradeDatabase(const QString& path, const QString& password, const std::vector<TSchemaStep>& steps)
{
    // Both routes read steps.back(), so an empty list is refused here first.
    if (steps.empty()) {
        TUpgradeResult result;
        result.Error = QStringLiteral("no upgrade steps");
        return result;
    }
    return IsServerPath(path) ? UpgradeOnServer(path, password, steps) : UpgradeFile(path, steps);
}

// The file route never sets BackupHost, so only a backup made by the server yields text.
QString ServerBackupNotice(const TUpgradeResult& result)
{
    if (result.BackupHost.isEmpty() || result.BackupPath.isEmpty())
        return QString();
    QString quoted = result.BackupPath;
    // Each ' becomes '\'' so the path can sit inside single quotes in the shell command. For
    // example, o'k.fbk is printed as 'o'\''k.fbk'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("the backup was written by the server with its own file rights and may be readable by every "
                          "user of %1; restrict it on %1 with:\n    chmod 600 '%2'")
        .arg(result.BackupHost, quoted);
}

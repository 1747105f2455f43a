#include "db/database_upgrade.h"

#include "db/database_file.h"
#include "db/database_open.h"
#include "db/schema_version.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <cstdio>

namespace {

int VersionOf(const QString& path, QString* error)
{
    int version = 0;
    WithConnection(path, QString(), [&](QSqlDatabase& db) {
        version = StoredSchemaVersion(db, error);
        return version != 0;
    }, error);
    return version;
}

} // namespace

TUpgradeResult UpgradeDatabase(const QString& path)
{
    TUpgradeResult result;
    result.ToVersion = CurrentSchemaVersion();
    if (IsServerPath(path)) {
        result.Error = QStringLiteral("%1 is a server path: run the upgrade on the server's host with the file's own "
                                      "path while the server does not use it").arg(path);
        return result;
    }
    const TDatabaseOpenResult probe = ProbeDatabase(path, QString());
    if (probe.Kind != TDatabaseOpenKind::Opened) {
        result.Error = DatabaseOpenText(probe, path);
        return result;
    }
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

    const QFileInfo before(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    result.BackupPath = QStringLiteral("%1.v%2-%3.bak").arg(path).arg(result.FromVersion).arg(stamp);
    const QString work = path + QStringLiteral(".upgrading");
    QFile::remove(work);
    if (!QFile::copy(path, result.BackupPath)) {
        result.Error = QStringLiteral("cannot copy %1 to %2").arg(path, result.BackupPath);
        result.BackupPath.clear();
        return result;
    }
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(result.BackupPath, ownerOnly);
    if (!QFile::copy(path, work)) {
        result.Error = QStringLiteral("cannot copy %1 to %2").arg(path, work);
        return result;
    }
    QFile::setPermissions(work, ownerOnly);

    QString error;
    const bool applied = WithConnection(work, QString(), [&](QSqlDatabase& db) { return ApplySchemaSteps(db, &error); },
                                        &error);
    if (!applied || VersionOf(work, &error) != result.ToVersion) {
        QFile::remove(work);
        result.Error = QStringLiteral("upgrade failed, %1 is unchanged: %2").arg(path, error);
        return result;
    }
    // Another program that wrote to the file meanwhile would lose its work to the rename.
    const QFileInfo now(path);
    if (now.size() != before.size() || now.lastModified() != before.lastModified()) {
        QFile::remove(work);
        result.Error = QStringLiteral("%1 changed during the upgrade (is the program running?); it is unchanged").arg(path);
        return result;
    }
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(work);
        result.Error = QStringLiteral("cannot replace %1; it is unchanged").arg(path);
        return result;
    }
    result.Ok = true;
    return result;
}

// pelicor-initdb: the deployment tool that creates a database with the program's tables.
//
//   pelicor-initdb PATH       create a database at PATH: a file path, or host:/path on a
//                             Firebird server (the server password is the setting DBPassword)
//   pelicor-initdb --default  create the embedded database in the user's data folder when it
//                             is missing, and make it the program's database when none is
//                             configured yet
//   pelicor-initdb --upgrade PATH
//                             bring the database at PATH to the program's version of the
//                             tables. A file: a copy of it is kept next to it first. A server
//                             path: upgraded in place while the server runs, refused while any
//                             other connection is attached; the server first writes a backup
//                             next to the database on its own host. Running it on a database
//                             already up to date changes nothing.

#include "db/database_file.h"
#include "db/database_upgrade.h"
#include "model/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QTextStream& Out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The password of the database user on a server: the setting DBPassword, as the program takes it.
QString ServerPassword()
{
    return OpenSettingsFile()->value(SettingNames::DBPassword).toString();
}

int Usage()
{
    Err() << "usage: pelicor-initdb PATH | --default | --upgrade PATH\n";
    return 2;
}

bool Create(const QString& path, const QString& password)
{
    QString error;
    if (!CreateDatabaseFile(path, password, &error)) {
        Err() << "pelicor-initdb: cannot create " << path << ": " << error << Qt::endl;
        return false;
    }
    Out() << "created " << path << Qt::endl;
    return true;
}

int CreateDefault()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(folder)) {
        Err() << "pelicor-initdb: cannot create " << folder << Qt::endl;
        return 1;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("pelicor.fdb"));
    if (!QFileInfo::exists(path) && !Create(path, QString()))
        return 1;

    auto settings = OpenSettingsFile();
    const QString configured = settings->value(SettingNames::DBPath).toString();
    if (configured.isEmpty()) {
        settings->setValue(SettingNames::DBPath, path);
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            Err() << "pelicor-initdb: cannot write " << settings->fileName() << Qt::endl;
            return 1;
        }
        Out() << "database: " << path << Qt::endl;
    } else {
        Out() << "database: " << configured << " (configured)" << Qt::endl;
    }
    return 0;
}

// Where the backup is, for the operator who may need it back.
QString BackupPlace(const TUpgradeResult& result)
{
    if (result.BackupHost.isEmpty())
        return result.BackupPath;
    return QStringLiteral("%1 (on the server %2)").arg(result.BackupPath, result.BackupHost);
}

int Upgrade(const QString& path)
{
    const bool server = IsServerPath(path);
    const TUpgradeResult result = server ? UpgradeDatabase(path, ServerPassword())
                                         : UpgradeDatabase(QFileInfo(path).absoluteFilePath());
    if (!result.Ok) {
        Err() << "pelicor-initdb: " << result.Error << Qt::endl;
        if (!result.BackupPath.isEmpty())
            Err() << "backup kept: " << BackupPlace(result) << Qt::endl;
        if (const QString notice = ServerBackupNotice(result); !notice.isEmpty())
            Err() << notice << Qt::endl;
        return 1;
    }
    if (result.BackupPath.isEmpty()) {
        Out() << path << " is at version " << result.ToVersion << ", nothing to do" << Qt::endl;
    } else {
        Out() << "upgraded " << path << " from version " << result.FromVersion << " to " << result.ToVersion << Qt::endl;
        Out() << "backup: " << BackupPlace(result) << Qt::endl;
        if (const QString notice = ServerBackupNotice(result); !notice.isEmpty())
            Out() << notice << Qt::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelicor"));
    QCoreApplication::setOrganizationName(QString());
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--upgrade") && !args[1].isEmpty())
        return Upgrade(args[1]);
    if (args.size() != 1 || args[0].isEmpty())
        return Usage();
    if (args[0] == QStringLiteral("--default"))
        return CreateDefault();
    if (args[0].startsWith(QLatin1Char('-')))
        return Usage();
    const QString path = args[0];
    const QString password = IsServerPath(path) ? ServerPassword() : QString();
    return Create(IsServerPath(path) ? path : QFileInfo(path).absoluteFilePath(), password) ? 0 : 1;
}

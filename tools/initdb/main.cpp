// pelicor-initdb: the deployment tool that creates a database with the program's tables.
//
//   pelicor-initdb PATH       create a database at PATH: a file path, or host:/path on a
//                             Firebird server, with the program role and its rights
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
//   pelicor-initdb --add-user NAME PATH
//                             make the user NAME of the server (asking its password) when it is
//                             missing and give it the program's rights on the database PATH
//
// On a server every command asks the password of the server's administrator (SYSDBA): on the
// terminal without echo, otherwise from the first line of the standard input (the new user's
// password on the next). It is never taken from the command line or the settings, never stored.

#include "db/database_file.h"
#include "db/firebird_services.h"
#include "db/database_open.h"
#include "db/database_upgrade.h"
#include "db/program_rights.h"
#include "model/settings_file.h"
#include "password_prompt.h"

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

const char kUsage[] = "usage: pelicor-initdb PATH | --default | --upgrade PATH | --add-user NAME PATH | --help\n";

int Usage()
{
    Err() << kUsage;
    return 2;
}

int Help()
{
    Out() << kUsage
          << "\n"
             "  PATH                 create a database: a file path, or host:/path on a Firebird server\n"
             "  --default            create the embedded database of this user when missing and make it\n"
             "                       the program's database when none is configured\n"
             "  --upgrade PATH       bring an older database up to the program's version of the tables\n"
             "                       (a backup is made first)\n"
             "  --add-user NAME PATH make the program user NAME on the server of PATH (its password is\n"
             "                       asked) and give it the program's rights on that database; the\n"
             "                       workstations then connect with DBUser=NAME and its DBPassword\n"
             "\n"
             "On a server the password of the administrator "
          << kAdministratorUser
          << " is asked on the terminal without echo, or read from the first line of the standard input "
             "when it is no terminal (a new user's password on the next line). It is never stored.\n";
    return 0;
}

// The administrator's password for the server of `path`; nothing when none was given.
std::optional<QString> AdministratorPassword(const QString& path)
{
    const auto password =
        ReadPassword(QStringLiteral("password of %1 on %2: ").arg(kAdministratorUser, SplitServerPath(path).Host));
    if (!password)
        Err() << "pelicor-initdb: no password of " << kAdministratorUser << " given" << Qt::endl;
    return password;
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
    const std::optional<QString> password = server ? AdministratorPassword(path) : QString();
    if (!password)
        return 1;
    const TUpgradeResult result = server ? UpgradeDatabase(path, *password)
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

int CreateAt(const QString& path)
{
    if (!IsServerPath(path))
        return Create(QFileInfo(path).absoluteFilePath(), QString()) ? 0 : 1;
    const std::optional<QString> password = AdministratorPassword(path);
    if (!password || !Create(path, *password))
        return 1;
    Out() << "the workstations connect as a program user, not as " << kAdministratorUser
          << "; make one with: pelicor-initdb --add-user NAME " << path << Qt::endl;
    return 0;
}

// A new user's password: twice on a terminal, so that a typing error is caught.
std::optional<QString> NewUserPassword(const QString& user)
{
    const auto password = ReadPassword(QStringLiteral("password of the new user %1: ").arg(user));
    if (!password || password->isEmpty() || !PasswordsFromTerminal())
        return password;
    const auto again = ReadPassword(QStringLiteral("the same again: "));
    if (again != password) {
        Err() << "pelicor-initdb: the two passwords differ" << Qt::endl;
        return std::nullopt;
    }
    return password;
}

int AddUser(const QString& name, const QString& path)
{
    if (!IsServerPath(path)) {
        Err() << "pelicor-initdb: a program user is for a database on a server (host:/path); " << path
              << " is a file, opened without users" << Qt::endl;
        return 2;
    }
    if (const QString problem = ProgramUserNameProblem(name); !problem.isEmpty()) {
        Err() << "pelicor-initdb: " << problem << Qt::endl;
        return 2;
    }
    const std::optional<QString> password = AdministratorPassword(path);
    if (!password)
        return 1;
    const TDatabaseOpenResult probe = ProbeDatabase(path, TDatabaseLogin{kAdministratorUser, *password});
    if (probe.Kind == TDatabaseOpenKind::WrongPassword) {
        Err() << "pelicor-initdb: the server of " << path << " did not accept the password of " << kAdministratorUser
              << Qt::endl;
        return 1;
    }
    if (probe.Kind != TDatabaseOpenKind::Opened) {
        Err() << "pelicor-initdb: " << DatabaseOpenText(probe, path) << Qt::endl;
        return 1;
    }
    const QString user = name.toUpper();
    std::optional<QString> userPassword;
    TProgramUserKind kind = TProgramUserKind::Failed;
    QString error;
    WithConnection(path, *password, [&](QSqlDatabase& db) {
        kind = AddProgramUser(db, user, [&] { return userPassword = NewUserPassword(user); }, &error);
        return kind != TProgramUserKind::Failed;
    }, &error);
    if (kind == TProgramUserKind::Failed) {
        Err() << "pelicor-initdb: " << error << Qt::endl;
        return 1;
    }
    const QString host = SplitServerPath(path).Host;
    if (kind == TProgramUserKind::Created) {
        // The new user opens the database as a workstation will.
        const TDatabaseOpenResult check = ProbeDatabase(path, TDatabaseLogin{user, *userPassword});
        if (check.Kind != TDatabaseOpenKind::Opened) {
            Err() << "pelicor-initdb: the user " << user << " was made but cannot open " << path << ": "
                  << (check.EngineReason.isEmpty() ? DatabaseOpenText(check, path) : check.EngineReason) << Qt::endl;
            return 1;
        }
        Out() << "created the user " << user << " on the server " << host << " with the program's rights on " << path
              << Qt::endl;
    } else {
        Out() << "the user " << user << " exists on the server " << host
              << " (its password is unchanged); gave it the program's rights on " << path << Qt::endl;
    }
    Out() << "on each workstation set in " << SettingsFilePath() << ":" << Qt::endl
          << "  " << SettingNames::DBPath << "=" << path << Qt::endl
          << "  " << SettingNames::DBUser << "=" << user << Qt::endl
          << "  " << SettingNames::DBPassword << "=<the password of " << user << ">" << Qt::endl;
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
    if (args.size() == 3 && args[0] == QStringLiteral("--add-user") && !args[2].isEmpty())
        return AddUser(args[1], args[2]);
    if (args.size() != 1 || args[0].isEmpty())
        return Usage();
    if (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h"))
        return Help();
    if (args[0] == QStringLiteral("--default"))
        return CreateDefault();
    if (args[0].startsWith(QLatin1Char('-')))
        return Usage();
    return CreateAt(args[0]);
}

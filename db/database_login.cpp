/*
 * Works out who connects: the administrator test, the role a login takes, the workstation's login
 * from the settings, and whether a path names a server.
 */
#include "db/database_login.h"

#include "model/settings_file.h"

bool TDatabaseLogin::IsAdministrator() const
{
    return User.compare(kAdministratorUser, Qt::CaseInsensitive) == 0;
}

QString TDatabaseLogin::Role() const
{
    return IsAdministrator() ? QString() : kProgramRole;
}

TDatabaseLogin LoginFromSettings()
{
    const auto settings = OpenSettingsFile();
    TDatabaseLogin login;
    const QString user = settings->value(SettingNames::DBUser).toString().trimmed();
    if (!user.isEmpty())
        login.User = user;
    login.Password = settings->value(SettingNames::DBPassword).toString();
    return login;
}

// "host:/db.fdb" is a server path; "/home/db.fdb" and ":x" are not, because the colon needs at
// least one character before it.
bool IsServerPath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return false;
    const int colon = path.indexOf(QLatin1Char(':'));
    return colon > 0;
}

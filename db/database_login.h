#pragma once
// Who connects to a database and where it is: the administrator, the program role, the
// login of this workstation and whether a path names a server. Below every other part of
// db/ that connects, creates or upgrades.

#include <QString>

// The server's administrator: pelicor-initdb creates and upgrades databases and gives rights
// as this user, a database file on this computer is always opened as it, and a workstation
// whose settings name no user (DBUser) connects to a server as it.
inline const QString kAdministratorUser = QStringLiteral("SYSDBA");
// The role in each database that holds what the program may do there (db/program_rights.h);
// a program user connects in it.
inline const QString kProgramRole = QStringLiteral("PELICOR_PROGRAM");

// Who connects to a server: a user and its password. The password is never logged or shown.
struct TDatabaseLogin {
    QString User = kAdministratorUser;
    QString Password;

    bool IsAdministrator() const;
    // The role a connection takes: the program role for a program user, none for the
    // administrator, who has every right already.
    QString Role() const;
};

// The login of this workstation: the settings DBUser (the administrator when absent, as before
// the setting existed) and DBPassword.
TDatabaseLogin LoginFromSettings();

// True for "host:/path", "host/port:alias" and the like: a Firebird server is reached.
// A plain file path is opened by the embedded engine in this process.
bool IsServerPath(const QString& path);

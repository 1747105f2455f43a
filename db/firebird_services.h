#pragma once
// Work that a Firebird server does on its own files: backup and restore through the
// service manager of the client library. The files named here are paths on the server's
// host, written by the server; nothing runs a command or a shell. Only the server's
// administrator may do this work: it is asked by pelicor-initdb, never a workstation's user.

#include <QString>

// A server path split in two: "127.0.0.1/3050:/srv/lab/pelicor.fdb" gives the host
// "127.0.0.1/3050" and the database "/srv/lab/pelicor.fdb"; "host:alias" gives the alias.
struct TServerPath {
    QString Host;
    QString Database;
};

// Empty Host for a path that is no server path.
TServerPath SplitServerPath(const QString& path);

// The server `host` writes a backup of `database` (its file path or alias there) to
// `backupFile` on its own host, as the administrator with `password`. Waits until the server
// has finished. False with the server's reason in `error`.
bool BackupOnServer(const QString& host, const QString& password, const QString& database, const QString& backupFile,
                    QString* error = nullptr);

// The server `host` makes the new database `database` from `backupFile`; refuses to replace
// a database that exists.
bool RestoreOnServer(const QString& host, const QString& password, const QString& backupFile, const QString& database,
                     QString* error = nullptr);

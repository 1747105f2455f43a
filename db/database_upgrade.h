#pragma once
// Bringing a database of an older version up to the current one (pelicor-initdb --upgrade).

#include "db/schema_version.h"

#include <QString>
#include <vector>

struct TUpgradeResult {
    bool Ok = false;
    int FromVersion = 0;
    int ToVersion = 0;
    QString BackupPath;     // the backup made before anything changed; empty when none was made
    QString BackupHost;     // the server whose file BackupPath is; empty for a file on this computer
    QString Error;          // what failed, with the engine's reason
};

// A database already at the current version is left alone (Ok, no backup); one of a newer
// version is refused.
//
// A database file (embedded): refused while another program has it open. A copy of the
// file is kept as the backup, the steps run on a second copy, and only a copy that reached
// the current version replaces the file, in one rename: the file is either as it was or
// wholly upgraded.
//
// A database on a server ("host:/path", "host/port:alias"), upgraded in place while the
// server runs, as the database user with `password`: refused while any other connection
// is attached to it. The server first writes a backup next to the database file on its own
// host (named after the file, the old version and the time); then the steps run, and the
// version row is written last. A step that fails leaves the old version (the program keeps
// refusing the database) and a later run finishes the job.
//
// `steps` are the program's own; a test may pass others.
TUpgradeResult UpgradeDatabase(const QString& path, const QString& password = QString(),
                               const std::vector<TSchemaStep>& steps = SchemaSteps());

// A backup the server wrote keeps the server's file rights, which may let every user of that
// host read the whole database: the words that say so, with the command that leaves the file
// to its owner alone. Empty when no backup was made on a server.
QString ServerBackupNotice(const TUpgradeResult& result);

#pragma once
// Bringing a database of an older version up to the current one (pelicor-initdb --upgrade).

#include <QString>

struct TUpgradeResult {
    bool Ok = false;
    int FromVersion = 0;
    int ToVersion = 0;
    QString BackupPath;     // the copy made before anything changed; empty when none was needed
    QString Error;          // what failed, with the engine's reason
};

// A database file (embedded): refused while another program has it open. A copy of the
// file is kept as the backup, the steps run on a second copy, and only a copy that reached
// the current version replaces the file, in one rename: the file is either as it was or
// wholly upgraded. A database already at the current version is left alone (Ok, no backup).
// A server path is refused: the upgrade runs on the server's host with the file path.
TUpgradeResult UpgradeDatabase(const QString& path);

#pragma once
// Whether a database the operator names is one this program can work with, checked on a
// short connection of its own before the program's connection is moved there: the
// program's connection stays as it is while the operator chooses.

#include "db/database_open.h"

#include <QString>

struct TDatabaseLogin;

struct TDatabaseCheck {
    TDatabaseOpenResult Open;       // why it did not open (Kind Opened when it did)
    bool HasProgramTables = false;  // it opened and holds the program's tables
};

// Opens `path` (a server path as `login`), looks for the program's tables and closes again.
TDatabaseCheck CheckDatabase(const QString& path, const TDatabaseLogin& login);

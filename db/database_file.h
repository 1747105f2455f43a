#pragma once
// Where the database lives and how a new one is made.
//
// The program itself never creates or alters tables: the deployment tool and the tests
// create a database file with the tables of db/schema.sql (compiled in).

#include "db/database_login.h"

#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;

// Before the first connection: when FIREBIRD_LOCK is not set, points it at a folder of
// the user's own. The engine's default lock folder may belong to another user, and then
// every embedded open fails. Safe to call more than once.
void PrepareFirebirdEnvironment();

// The client library stops the embedded engine by itself on SIGINT and SIGTERM, from a
// thread of its own, even while the program is attaching or writing; that crashes the
// program or cuts a store in half. After this call the engine refuses such a stop, and the
// program ends on these signals in its own order (windows, log, then the database).
// Safe to call more than once.
void KeepEngineRunningOnTerminationSignals();

// The statements of db/schema.sql, in their order, comments removed.
QStringList SchemaStatements();

// Creates a new database at `path` (a file path, or a server path with the administrator's
// `password`) with dialect 3, default character set WIN1251, the tables of the schema and
// the program role's rights on them. Refuses a path that already exists. On failure `error` receives the engine's message and a partly made
// file is dropped.
// `version` 0 gives the current version; a smaller one stops after that version's steps
// (version 1: the tables of db/schema.sql alone), for trying upgrades.
bool CreateDatabaseFile(const QString& path, const QString& password, QString* error = nullptr, int version = 0);

// Opens a connection of its own to `path` as `login` (a file: as the administrator, without
// a password), hands it to `work` and closes it again. False when the connection cannot be
// opened (`error` gets the engine's reason) or `work` fails.
bool WithConnection(const QString& path, const TDatabaseLogin& login, const std::function<bool(QSqlDatabase&)>& work,
                    QString* error = nullptr);
// The same as the administrator with `password`.
bool WithConnection(const QString& path, const QString& password, const std::function<bool(QSqlDatabase&)>& work,
                    QString* error = nullptr);

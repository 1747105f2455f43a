#pragma once
// The version of the tables and the ordered steps that bring an older database up to it.
//
// A new database is made from db/schema.sql (the tables of version 1) followed by every
// step, so a new database and an upgraded one are the same by construction. A later change
// of the tables is one more line in the list of steps (db/schema_version.cpp).

#include <QString>
#include <QStringList>
#include <vector>

class QSqlDatabase;

struct TSchemaStep {
    int Version;            // the version a database has after this step
    QStringList Statements; // run in order, each committed on its own
};

// The version this program works with: that of the last step.
int CurrentSchemaVersion();
// Every step in order of version.
const std::vector<TSchemaStep>& SchemaSteps();

// The version of an open database: its Schema_Version row, 1 for a database made before
// versions were kept; 0 when it cannot be read (`error` gets the engine's reason).
int StoredSchemaVersion(QSqlDatabase& db, QString* error = nullptr);

// Runs the steps past the database's version, each statement committed on its own, and
// records the version after every step. False with the engine's reason in `error` at the
// first statement that fails; the database is then between versions and must be replaced
// by its copy made before (the upgrade works on a copy for this reason).
// `upTo` stops after that version (0: the current one).
bool ApplySchemaSteps(QSqlDatabase& db, QString* error = nullptr, int upTo = 0);

// The operator's text for a database of another version.
QString SchemaVersionMismatchText(const QString& path, int found);

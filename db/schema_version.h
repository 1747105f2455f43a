#pragma once
// The version of the tables and the ordered steps that bring an older database up to it.
//
// A new database is made from db/schema.sql (the tables of version 1) followed by every
// step, so a new database and an upgraded one are the same by construction. A later change
// of the tables is one more line in the list of steps (db/schema_version.cpp).
//
// Firebird cannot use a new column or table in the transaction that made it, so the
// statements of a step are committed one by one. Each may therefore run again after an
// upgrade that stopped half-way: a CREATE TABLE / CREATE INDEX / CREATE SEQUENCE, an
// ALTER TABLE ... ADD column or constraint and an ALTER TABLE ... ALTER [COLUMN] c TYPE
// BIGINT, a CREATE TRIGGER and a CREATE EXCEPTION is skipped when its object exists already (the column: has that type),
// an ALTER TABLE ... DROP column when the column is gone
// (`SchemaObjectOf` knows these forms), and a statement that changes rows must give the
// same rows when it runs twice. The version row is written last, in a transaction of its
// own, so a database is either at its old version or wholly at the new one.

#include <QString>
#include <QStringList>
#include <optional>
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
// versions were kept (or whose first upgrade stopped before it wrote a version); 0 when it
// cannot be read (`error` gets the engine's reason).
int StoredSchemaVersion(QSqlDatabase& db, QString* error = nullptr);

// The object a statement makes, for the forms that are skipped when it exists: which
// system table lists it and under which names (upper case, as the engine keeps them).
struct TSchemaObject {
    // BigIntColumn: a column widened to BIGINT, there once the column has that type.
    // DroppedColumn: an ALTER TABLE ... DROP column, done once the column is gone.
    enum class TKind { Table, Column, Constraint, Index, Sequence, BigIntColumn, Trigger, Exception, DroppedColumn } Kind;
    QString Table;   // the table, for Column, Constraint, BigIntColumn and DroppedColumn
    QString Name;    // the object's own name
};
// Nothing for a statement that changes rows (or any other form).
std::optional<TSchemaObject> SchemaObjectOf(const QString& statement);

// Runs `steps` past the database's version (up to `upTo`; 0: to the last of `steps`), each
// statement committed on its own and skipped when its object exists, then records the new
// version. Last, also when there was no step to run, gives the program role its rights on
// the tables the database has now (GrantProgramRights): every step's new tables get them. False with the engine's reason in `error` at the first statement that fails; the
// version row is then unchanged and a later run with the same steps finishes the job.
bool ApplySchemaSteps(QSqlDatabase& db, const std::vector<TSchemaStep>& steps, QString* error = nullptr, int upTo = 0);
// The same with the program's own steps.
bool ApplySchemaSteps(QSqlDatabase& db, QString* error = nullptr, int upTo = 0);

// The operator's text for a database of another version; for an older one it names the
// command that upgrades it (for a server path as well).
QString SchemaVersionMismatchText(const QString& path, int found);

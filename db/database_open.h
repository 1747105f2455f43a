#pragma once
// Why a database could not be opened, told apart for the operator.

#include <QString>

struct TDatabaseLogin;

enum class TDatabaseOpenKind {
    Opened,
    NoPath,             // no database configured
    FileMissing,        // a file path where there is no file
    NotADatabase,       // a file that is no database of this engine
    Damaged,            // a database file that cannot be read whole (cut short or spoilt)
    InUse,              // the file is open in another copy of the program
    ServerUnreachable,  // no answer from the server of a server path
    WrongPassword,      // the server refused the user and password
    OtherVersion,       // tables of another version: upgrade (or a newer program) needed
    Failed,             // anything else; the engine's reason says what
};

struct TDatabaseOpenResult {
    TDatabaseOpenKind Kind = TDatabaseOpenKind::Failed;
    QString EngineReason;   // the engine's message; never holds a password
    int FoundVersion = 0;   // with OtherVersion: the version of the database's tables
};

// Attaches to `path` as `login` (a file: as the administrator, without a password) with the
// client library and detaches again, telling the kinds apart. Does not look at the version
// of the tables (TDatabase::OpenDatabase does).
TDatabaseOpenResult ProbeDatabase(const QString& path, const TDatabaseLogin& login);

// Whether the engine's message says that pages of the file could not be read: a database
// file cut short or spoilt.
bool IsDamagedFileError(const QString& engineReason);
// The operator's words for that, without the path.
QString DamagedFileText();

// The operator's words for a result that is not Opened, naming the path; for Failed with
// the engine's reason.
QString DatabaseOpenText(const TDatabaseOpenResult& result, const QString& path);

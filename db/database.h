#pragma once
// The connection to the database and its units of work: the one place of the program that
// holds a connection. The stores (db/process_store.h, db/channel_store.h,
// db/reference_store.h, db/directory_store.h) are light objects over it, one per entity,
// made where they are needed; they keep nothing of their own. Store operations return a
// flag, an identifier or a list and never show anything; the window layer decides what the
// operator is told.
//
// Every store operation is made of statement groups. A group starts the transaction when
// it is not active, runs its statements with bound parameters, reads what it needs and
// commits; any error rolls that group back and makes it fail. Inside a unit of work (a
// TTransactionScope, one per operator action that stores) the groups are steps of the
// unit's one transaction: nothing commits before the whole unit does, and a failure in
// any step leaves the database as it was before the unit.
//
// The lists the windows show (TBrowseQuery) are read on a second connection, each opening
// in a short transaction of its own; the list objects and their cursors belong to the
// windows.
//
// A database path that is a file path ("/home/lab/pelicor.fdb") opens the file in this
// process without a server; "host:/path/file.fdb" or "host/port:alias" goes to a Firebird
// server as the workstation's user (the settings DBUser and DBPassword).

#include "db/database_file.h"
#include "db/database_open.h"
#include "db/sql_params.h"

#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TBrowseQuery;
class TDatabase;
class TParamValues;

// Prepared statements of the general-purpose connection, by their text. A prepared
// statement belongs to the transaction it was prepared in, so the set is emptied whenever
// that transaction ends.
using TPreparedStatements = std::unordered_map<QString, std::unique_ptr<QSqlQuery>>;

// The statements of one group, all in the group's transaction.
class TStatementGroup
{
public:
    TStatementGroup(TDatabase& database, const QString& connectionName, TPreparedStatements& prepared)
        : Database(database), ConnectionName(connectionName), Prepared(prepared)
    {
    }

    // Runs an INSERT, UPDATE or DELETE. `rowsAffected` receives the number of rows it touched.
    bool Exec(const QString& sql, const TSqlParams& params, int* rowsAffected = nullptr);
    // Runs a statement that returns rows (SELECT, INSERT … RETURNING) and hands each row over.
    bool Select(const QString& sql, const TSqlParams& params, const std::function<void(const QSqlQuery&)>& eachRow);
    // The first column of the first row; a null value when there is no row. Empty on error.
    std::optional<QVariant> Value(const QString& sql, const TSqlParams& params);
    // The error of the last statement that failed.
    QString LastError() const { return Error; }
    // The engine's code of that error (the SQL code as the driver gives it).
    QString LastErrorCode() const { return ErrorCode; }

private:
    QSqlQuery* Run(const QString& sql, const TSqlParams& params);
    bool Failed(QSqlQuery& query);

    TDatabase& Database;
    const QString& ConnectionName;
    TPreparedStatements& Prepared;
    QString Error;
    QString ErrorCode;
};

// One unit of work: every store operation run while a scope is open takes part in one
// transaction, which the outermost scope commits as a whole. An inner scope joins the
// unit of the outer one. The first statement that fails rolls the whole unit back; every
// later statement of the unit then fails without running, and Commit reports false. A
// scope left without Commit (an early return, an exception) rolls the unit back.
class TTransactionScope
{
public:
    explicit TTransactionScope(TDatabase& database);
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    // Outermost scope: commits the unit; inner scope: hands its part to the outer one.
    // False when any statement of the unit failed or the commit failed: nothing is stored.
    bool Commit();
    // Rolls the whole unit back, the outer scopes' part included.
    void Rollback();

private:
    TDatabase& Database;
    bool Done = false;
};

// A loader's read of a whole channel or process inside one read transaction: the groups in
// it only read, so committing once at the end changes nothing but the cost, and every row
// comes from the same snapshot. Never used around a write.
class TReadSnapshot
{
public:
    explicit TReadSnapshot(TDatabase& database);
    ~TReadSnapshot();
    TReadSnapshot(const TReadSnapshot&) = delete;
    TReadSnapshot& operator=(const TReadSnapshot&) = delete;

private:
    TDatabase& Database;
};

// Parallel lists of identifiers and display texts, in the order of the query.
struct TPickList {
    std::vector<int> Ids;
    QStringList Texts;
};

class TDatabase
{
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // ---- connection
    // Sets the database name and opens the connection. Any error gives false; nothing is shown.
    bool OpenDatabase(const QString& path);
    // Sets the database name for the next opening; refused (false) while the connection is open.
    bool SetDatabaseName(const QString& path);
    QString DatabaseName() const { return Path; }
    bool IsConnected() const;
    // Closes the connection and empties every list opened through it.
    void CloseDatabase();
    // The user and password of a server connection. When none is set, a server connection
    // takes the settings DBUser and DBPassword. A file on this computer needs none.
    void SetLogin(const TDatabaseLogin& login);
    // The same for the administrator with `password`.
    void SetPassword(const QString& password);
    // Why the last OpenDatabase failed (Opened after a success).
    const TDatabaseOpenResult& LastOpenResult() const { return LastOpen; }
    // The engine's message of the last failed statement or opening; it never holds a password.
    QString LastError() const { return LastErrorText; }
    // The last failure was a conflict with another connection (the same row written, the
    // same number taken): the unit may succeed when run again.
    bool LastFailureWasConflict() const { return LastConflict; }

    // ---- units of work
    // True while a transaction scope is open.
    bool InUnit() const { return UnitDepth > 0; }
    // Called after every statement of a unit, with the number run so far in it; the window
    // layer keeps itself responsive from here during a long store.
    void SetProgressHook(std::function<void(int statements)> hook) { ProgressHook = std::move(hook); }
    // For tests: the n-th statement from now (1-based) fails as if the engine had refused
    // it; 0 turns it off. StatementsRun counts every statement run since the connection was made.
    void FailStatementForTest(int n) { FailAtStatement = n == 0 ? 0 : StatementsRun + n; }
    long long StatementCount() const { return StatementsRun; }
    // Runs `body` as one unit of work (joining the open one, if any).
    bool AsUnit(const std::function<bool()>& body);

    // ---- statement groups on the general-purpose connection
    bool RunGroup(const std::function<bool(TStatementGroup&)>& body);
    bool Execute(const QString& sql, const TSqlParams& params, int* rowsAffected = nullptr);
    bool Select(const QString& sql, const TSqlParams& params, const std::function<void(const QSqlQuery&)>& eachRow);
    std::optional<QVariant> SelectValue(const QString& sql, const TSqlParams& params);
    // One group: an INSERT … RETURNING of one identifier; `newId` (when given) receives it.
    bool InsertReturningId(const QString& sql, const TSqlParams& params, int* newId);
    // One group: the same parameter statement for numbers 0 .. count-1.
    bool ExecuteForNumbers(const QString& sql, int count, const std::function<TSqlParams(int number)>& params);
    // The first row of a query that binds the identifier `id` as :CurrentId; an empty row
    // when there is none. False only when the query failed.
    bool FirstRow(const QString& sql, int id, QVariantMap& row);
    // Reads the values of a parameter table in the given order, at most `count`; missing
    // ones are 0. Each value passes through single precision, as the members hold them.
    bool LoadParamValues(const QString& sql, const TSqlParams& params, const QString& valueColumn, int count,
                         TParamValues& values);
    // Identifiers of `idColumn` and the texts `text` makes of each row; empty on error.
    TPickList PickList(const QString& sql, const TSqlParams& params, const QString& idColumn,
                       const std::function<QString(const QSqlQuery&)>& text);

    // ---- lists for the windows
    // Reads the rows of `sql` into `list` on the list connection, its cursor reading
    // `keyColumn` as the identifier. False when the connection is closed or the statement
    // fails (the list stays empty).
    bool OpenList(TBrowseQuery& list, const QString& sql, const TSqlParams& params, const QString& keyColumn);

private:
    friend class TTransactionScope;
    friend class TStatementGroup;
    friend class TReadSnapshot;
    // Counts a statement of the open unit; false when the test asked it to fail.
    bool CountStatement();
    // The unit's ending, by its outermost scope.
    bool EndUnit(bool commit);
    // Commits or rolls back the general-purpose transaction; the result of a commit.
    bool EndTransaction(bool commit);
    void RecordError(const QString& text);
    QString ListConnectionName() const;

    QString ConnectionName;
    QString Path;
    std::optional<TDatabaseLogin> Login;
    QString LastErrorText;
    bool LastConflict = false;
    TDatabaseOpenResult LastOpen;
    bool Connected = false;
    TPreparedStatements Prepared;
    bool TransactionActive = false;
    int ReadSnapshotDepth = 0;
    int UnitDepth = 0;
    bool UnitFailed = false;
    int UnitStatements = 0;
    long long FailAtStatement = 0;
    long long StatementsRun = 0;
    std::function<void(int)> ProgressHook;
    // The lists read through this connection, emptied when it closes.
    std::vector<QPointer<TBrowseQuery>> Lists;
};

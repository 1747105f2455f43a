/*
 * Runs every statement of the program over one Qt SQL connection per instance, with a second
 * cloned connection that serves the browse lists. Each statement passes through a TStatementGroup,
 * which prepares it once per transaction, binds its parameters and reports the engine's error.
 * RunGroup opens the transaction when none is active and decides when it ends. A standalone group
 * commits at once, a group inside a read snapshot waits for the snapshot, and a group inside a
 * TTransactionScope waits for the outermost scope. The flags TransactionActive, UnitDepth,
 * UnitFailed and ReadSnapshotDepth carry this state between the groups, the scopes and the
 * snapshots.
 */
#include "db/database.h"

#include "db/browse_query.h"

#include "db/database_file.h"
#include "db/schema_version.h"
#include "db/stored_values.h"

#include <QAtomicInt>
#include <algorithm>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Gives each instance its own connection name, "pelicor-0", "pelicor-1" and so on, so two
// instances never share a Qt connection.
QAtomicInt NextConnectionNumber;

} // namespace

// ---------------------------------------------------------------------------
// statement groups

QSqlQuery* TStatementGroup::Run(const QString& sql, const TSqlParams& params)
{
    // The statement is counted before it runs, so a statement refused for a test still moves
    // StatementsRun on.
    if (!Database.CountStatement()) {
        Error = QStringLiteral("statement refused for the test");
        return nullptr;
    }
    // operator[] creates an empty entry on a miss. A statement that fails to prepare is erased
    // again, so the next call prepares it anew instead of finding a null entry.
    auto& query = Prepared[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(ConnectionName, false));
        if (!query->prepare(sql)) {
            Failed(*query);
            Prepared.erase(sql);
            return nullptr;
        }
    }
    // Releases the previous result set of the cached statement before its parameters are bound
    // again.
    query->finish();
    BindParams(*query, params);
    if (!query->exec()) {
        Failed(*query);
        return nullptr;
    }
    return query.get();
}

// Always returns false, so a caller can return its result directly when a statement fails.
bool TStatementGroup::Failed(QSqlQuery& query)
{
    Error = query.lastError().text();
    ErrorCode = query.lastError().nativeErrorCode();
    query.finish();
    return false;
}

bool TStatementGroup::Exec(const QString& sql, const TSqlParams& params, int* rowsAffected)
{
    QSqlQuery* query = Run(sql, params);
    if (!query)
        return false;
    if (rowsAffected)
        *rowsAffected = query->numRowsAffected();
    query->finish();
    return true;
}

bool TStatementGroup::Select(const QString& sql, const TSqlParams& params,
                             const std::function<void(const QSqlQuery&)>& eachRow)
{
    QSqlQuery* query = Run(sql, params);
    if (!query)
        return false;
    // An error met while fetching rows only shows after the loop. Rows handed over before it are
    // not taken back.
    while (query->next())
        eachRow(*query);
    if (query->lastError().isValid())
        return Failed(*query);
    query->finish();
    return true;
}

std::optional<QVariant> TStatementGroup::Value(const QString& sql, const TSqlParams& params)
{
    // Only the first row counts. With no row the result is an invalid QVariant rather than an
    // empty optional, so "no row" and "error" stay distinct.
    QVariant value;
    bool first = true;
    if (!Select(sql, params, [&](const QSqlQuery& row) {
            if (first)
                value = row.value(0);
            first = false;
        }))
        return std::nullopt;
    return value;
}

// ---------------------------------------------------------------------------
// connection

TDatabase::TDatabase()
    : ConnectionName(QStringLiteral("pelicor-%1").arg(NextConnectionNumber.fetchAndAddRelaxed(1)))
{
    // When the QIBASE driver is missing, the registered connection is invalid, and OpenDatabase
    // refuses through its isValid check.
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName);
}

TDatabase::~TDatabase()
{
    // Closing first ends the transaction and drops the prepared queries, so no query still uses a
    // connection when it is removed.
    CloseDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
    QSqlDatabase::removeDatabase(ListConnectionName());
}

void TDatabase::SetLogin(const TDatabaseLogin& login)
{
    Login = login;
}

void TDatabase::SetPassword(const QString& password)
{
    // The password always goes with the administrator user. Only server connections use the stored
    // login.
    SetLogin({kAdministratorUser, password});
}

bool TDatabase::SetDatabaseName(const QString& path)
{
    if (IsConnected())
        return false;
    Path = path;
    return true;
}

bool TDatabase::IsConnected() const
{
    return QSqlDatabase::database(ConnectionName, false).isOpen();
}

bool TDatabase::OpenDatabase(const QString& path)
{
    // Reopening starts from a closed connection and an empty statement cache. Connected stays
    // false until the schema check passes.
    CloseDatabase();
    Path = path;
    if (path.isEmpty()) {
        LastOpen = {TDatabaseOpenKind::NoPath, QString(), 0};
        return false;
    }
    PrepareFirebirdEnvironment();
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isValid()) {
        RecordError(QStringLiteral("the Firebird driver of Qt SQL is missing"));
        return false;
    }
    db.setDatabaseName(path);
    TDatabaseLogin used;   // a file: the administrator, no password
    if (IsServerPath(path)) {
        // The settings are read only once, when no login was set. A later SetPassword or SetLogin
        // replaces that login.
        if (!Login)
            Login = LoginFromSettings();
        used = *Login;
    } else {
        if (!QFileInfo::exists(path)) {
            LastOpen = {TDatabaseOpenKind::FileMissing, QString(), 0};
            RecordError(DatabaseOpenText(LastOpen, path));
            return false;
        }
    }
    db.setUserName(used.User);
    db.setPassword(used.Password);
    // A program user has its rights through the program role only.
    db.setConnectOptions(used.Role().isEmpty() ? QString() : QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + used.Role());
    if (!db.open()) {
        // The engine's message alone does not tell the operator what to do: the kinds are
        // told apart by their error codes.
        const QString reason = db.lastError().text();
        // A separate probe classifies why opening failed. If the probe itself gets in, the
        // engine's message decides between Damaged and Failed.
        LastOpen = ProbeDatabase(path, used);
        if (LastOpen.Kind == TDatabaseOpenKind::Opened)
            LastOpen = {IsDamagedFileError(reason) ? TDatabaseOpenKind::Damaged : TDatabaseOpenKind::Failed, reason, 0};
        RecordError(reason);
        return false;
    }
    // Tables of another version are refused before anything reads or writes them.
    QString versionError;
    const int version = StoredSchemaVersion(db, &versionError);
    if (version != CurrentSchemaVersion()) {
        db.close();
        const TDatabaseOpenKind unread = IsDamagedFileError(versionError) ? TDatabaseOpenKind::Damaged : TDatabaseOpenKind::Failed;
        // Version 0 means the version could not be read, so the read error decides the kind. Any
        // other mismatch is reported as OtherVersion with the number found.
        LastOpen = version == 0 ? TDatabaseOpenResult{unread, versionError, 0}
                                : TDatabaseOpenResult{TDatabaseOpenKind::OtherVersion, QString(), version};
        RecordError(DatabaseOpenText(LastOpen, path));
        return false;
    }
    LastOpen = {TDatabaseOpenKind::Opened, QString(), version};
    Connected = true;
    return true;
}

void TDatabase::CloseDatabase()
{
    for (const QPointer<TBrowseQuery>& list : Lists) {
        if (list)
            list->Close();
    }
    Lists.clear();
    QSqlDatabase lists = QSqlDatabase::database(ListConnectionName(), false);
    if (lists.isValid())
        lists.close();
    // Cleared before the transaction ends, so RunGroup refuses any statement from here on.
    Connected = false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    Prepared.clear();
    if (db.isValid()) {
        if (TransactionActive)
            EndTransaction(false);
        db.close();
    }
}

void TDatabase::RecordError(const QString& text)
{
    LastErrorText = text;
    LastConflict = false;
}

// ---------------------------------------------------------------------------
// the general-purpose query

bool TDatabase::RunGroup(const std::function<bool(TStatementGroup&)>& body)
{
    if (!Connected)
        return false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen())
        return false;
    // Taken before the body runs: a group inside a snapshot must leave the transaction open for
    // the snapshot to end.
    const bool inSnapshot = ReadSnapshotDepth > 0;
    // A unit that failed runs nothing more: its transaction is gone.
    if (UnitDepth > 0 && UnitFailed)
        return false;
    // The transaction is started lazily. Inside a unit or a snapshot, later groups find it active
    // and join it.
    if (!TransactionActive) {
        if (!db.transaction()) {
            RecordError(db.lastError().text());
            if (UnitDepth > 0)
                UnitFailed = true;
            return false;
        }
        TransactionActive = true;
    }
    TStatementGroup group(*this, ConnectionName, Prepared);
    bool ok = body(group);
    if (!ok) {
        // RecordError clears LastConflict, so the conflict flag is set after it. -913 and -803 are
        // the only codes counted as a conflict.
        RecordError(group.LastError());
        // -913: a row written by another transaction meanwhile; -803: a unique value (a
        // process number) taken by another transaction meanwhile.
        LastConflict = group.LastErrorCode() == QStringLiteral("-913") || group.LastErrorCode() == QStringLiteral("-803");
    }
    if (UnitDepth > 0) {
        // A step of a unit: the unit commits or rolls back as a whole.
        if (!ok) {
            UnitFailed = true;
            // Rolls back the whole unit at once. UnitFailed then makes every later group of the
            // unit return false without running.
            EndTransaction(false);
        }
        return ok;
    }
    // Inside a read snapshot the groups only read; the snapshot commits once at its end.
    if (ok && !inSnapshot)
        ok = EndTransaction(true);
    if (!ok)
        EndTransaction(false);
    return ok;
}

bool TDatabase::AsUnit(const std::function<bool()>& body)
{
    TTransactionScope unit(*this);
    // When the body fails, Commit is skipped and the scope's destructor rolls the unit back.
    return body() && unit.Commit();
}

bool TDatabase::CountStatement()
{
    ++StatementsRun;
    if (UnitDepth > 0) {
        ++UnitStatements;
        if (ProgressHook)
            ProgressHook(UnitStatements);
    }
    // FailAtStatement is an absolute count. For example, with StatementsRun at 10,
    // FailStatementForTest(3) sets it to 13, and the third statement from now is refused.
    return FailAtStatement == 0 || StatementsRun != FailAtStatement;
}

bool TDatabase::EndUnit(bool commit)
{
    const bool failed = UnitFailed;
    UnitFailed = false;
    UnitStatements = 0;
    // With no transaction left, whether a failed step already rolled it back or nothing ran, only
    // the flags decide the result.
    if (!TransactionActive)
        return commit && !failed;
    if (!commit || failed) {
        EndTransaction(false);
        return false;
    }
    return EndTransaction(true);
}

// ---------------------------------------------------------------------------
// units of work

TTransactionScope::TTransactionScope(TDatabase& database) : Database(database)
{
    if (Database.UnitDepth++ == 0) {
        // A unit begun without a connection is marked failed from the start, so its Commit reports
        // false.
        Database.UnitFailed = !Database.Connected;
        Database.UnitStatements = 0;
        // Whatever a read left open belongs to no unit.
        if (Database.TransactionActive && Database.ReadSnapshotDepth == 0)
            Database.EndTransaction(true);
    }
}

TTransactionScope::~TTransactionScope()
{
    if (!Done)
        Rollback();
}

bool TTransactionScope::Commit()
{
    if (Done)
        return false;
    Done = true;
    // An inner scope only hands back the unit's state. The outermost scope alone ends the
    // transaction.
    if (--Database.UnitDepth > 0)
        return !Database.UnitFailed;
    return Database.EndUnit(true);
}

void TTransactionScope::Rollback()
{
    if (Done)
        return;
    Done = true;
    if (--Database.UnitDepth > 0) {
        // The outer scopes cannot keep a part of the unit: all of it goes.
        Database.UnitFailed = true;
        if (Database.TransactionActive)
            Database.EndTransaction(false);
        return;
    }
    Database.EndUnit(false);
}

bool TDatabase::EndTransaction(bool commit)
{
    // With no active transaction, a commit reports false and a rollback reports true.
    if (!TransactionActive)
        return !commit;
    TransactionActive = false;
    // Prepared statements belong to the ending transaction, so the cache is emptied on both commit
    // and rollback.
    Prepared.clear();
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!commit) {
        db.rollback();
        return false;
    }
    if (db.commit())
        return true;
    // A failed commit keeps the engine's message, then rolls back so the connection is left with
    // no transaction.
    RecordError(db.lastError().text());
    db.rollback();
    return false;
}

TReadSnapshot::TReadSnapshot(TDatabase& database) : Database(database)
{
    ++Database.ReadSnapshotDepth;
}

TReadSnapshot::~TReadSnapshot()
{
    // Inside a unit the read is a step of it; the unit ends the transaction.
    if (--Database.ReadSnapshotDepth == 0 && Database.UnitDepth == 0 && Database.TransactionActive)
        Database.EndTransaction(true);
}

bool TDatabase::Execute(const QString& sql, const TSqlParams& params, int* rowsAffected)
{
    return RunGroup([&](TStatementGroup& group) { return group.Exec(sql, params, rowsAffected); });
}

bool TDatabase::Select(const QString& sql, const TSqlParams& params,
                             const std::function<void(const QSqlQuery&)>& eachRow)
{
    return RunGroup([&](TStatementGroup& group) { return group.Select(sql, params, eachRow); });
}

std::optional<QVariant> TDatabase::SelectValue(const QString& sql, const TSqlParams& params)
{
    std::optional<QVariant> value;
    const bool ok = RunGroup([&](TStatementGroup& group) {
        value = group.Value(sql, params);
        return value.has_value();
    });
    // A failed group and a statement error both give an empty optional.
    return ok ? value : std::nullopt;
}

bool TDatabase::InsertReturningId(const QString& sql, const TSqlParams& params, int* newId)
{
    std::optional<int> id;
    // The id comes from the last row returned. A statement that returns no row makes the insert
    // fail even though it ran.
    const bool ok = Select(sql, params, [&](const QSqlQuery& row) { id = row.value(0).toInt(); });
    if (ok && id && newId)
        *newId = *id;
    return ok && id;
}

// All numbers run in one group, so they commit together. The first failure stops the loop and
// rolls back every row of the group.
bool TDatabase::ExecuteForNumbers(const QString& sql, int count, const std::function<TSqlParams(int)>& params)
{
    return RunGroup([&](TStatementGroup& group) {
        for (int number = 0; number < count; ++number) {
            if (!group.Exec(sql, params(number)))
                return false;
        }
        return true;
    });
}

bool TDatabase::LoadParamValues(const QString& sql, const TSqlParams& params, const QString& valueColumn,
                                      int count, TParamValues& values)
{
    // Missing values stay 0, and rows beyond `count` are ignored. For example, with count 10 and 7
    // rows, positions 7 to 9 remain 0.
    values.Raw.assign(static_cast<size_t>(count), 0.0);
    size_t next = 0;
    return Select(sql, params, [&](const QSqlQuery& row) {
        if (next < values.Raw.size())
            values.Raw[next++] = row.value(valueColumn).toDouble();
    });
}

bool TDatabase::FirstRow(const QString& sql, int id, QVariantMap& row)
{
    row.clear();
    bool seen = false;
    // The identifier is always bound as the parameter CurrentId. With no row, `row` stays empty
    // and the result is still true.
    return Select(sql, {{QStringLiteral("CurrentId"), id}}, [&](const QSqlQuery& q) {
        if (!seen)
            row = RowValues(q);
        seen = true;
    });
}

TPickList TDatabase::PickList(const QString& sql, const TSqlParams& params, const QString& idColumn,
                                    const std::function<QString(const QSqlQuery&)>& text)
{
    TPickList list;
    const bool ok = Select(sql, params, [&](const QSqlQuery& row) {
        list.Ids.push_back(row.value(idColumn).toInt());
        list.Texts << text(row);
    });
    // A failed query gives an empty list rather than the rows read before the error.
    return ok ? list : TPickList{};
}

// ---------------------------------------------------------------------------
// lists for the windows

QString TDatabase::ListConnectionName() const
{
    // The browse lists run on their own connection, so their open result sets are kept apart from
    // the general-purpose transactions.
    return ConnectionName + QStringLiteral("-lists");
}

bool TDatabase::OpenList(TBrowseQuery& list, const QString& sql, const TSqlParams& params, const QString& keyColumn)
{
    // Closing first means any failure below leaves the list closed rather than showing old rows.
    list.Close();
    if (!IsConnected())
        return false;
    const QString name = ListConnectionName();
    QSqlDatabase lists = QSqlDatabase::database(name, false);
    if (!lists.isValid())
        lists = QSqlDatabase::cloneDatabase(ConnectionName, name);
    if (!lists.isOpen() && !lists.open()) {
        RecordError(lists.lastError().text());
        return false;
    }
    // Each list is registered once, so CloseDatabase can close it. Lists already destroyed are
    // dropped from the register here.
    if (std::find(Lists.begin(), Lists.end(), &list) == Lists.end()) {
        std::erase_if(Lists, [](const QPointer<TBrowseQuery>& gone) { return gone.isNull(); });
        Lists.emplace_back(&list);
    }
    return list.Open(name, sql, params, keyColumn);
}

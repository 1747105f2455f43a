/*
 * Wraps one Firebird connection through Qt SQL: each module gets its own connection name, opens it
 * with a path, user and password, and runs statements in groups that share a cache of prepared
 * queries. RunGroup starts a transaction when none is open and commits it after the group, unless
 * a read snapshot or a unit of work is open. TReadSnapshot and TTransactionScope are depth
 * counters that move that commit to their outermost end, and a failure inside a unit rolls back
 * the whole unit and blocks later groups. Nine browse queries each read through their own cloned
 * connection, which is closed together with the main one.
 */
#include "db/data_module.h"

#include "db/database_file.h"
#include "model/settings_file.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Gives each module a distinct number for its connection name, so several modules can hold
// connections in Qt's global registry at once; the atomic add keeps the numbers distinct across
// threads.
QAtomicInt NextModuleNumber;

// Must match the nine queries listed in the constructor, in CloseDatabase and in
// BrowseConnectionName, whose positions 0 to 8 give the browse connection names that the
// destructor removes.
constexpr int kBrowseQueryCount = 9;

} // namespace

// ---------------------------------------------------------------------------
// statement groups

QSqlQuery* TStatementGroup::Run(const QString& sql, const TSqlParams& params)
{
    // Prepared statements are cached by SQL text in the module's shared map, so a statement
    // repeated within one transaction is prepared only once; operator[] inserts an empty slot on
    // first use.
    auto& query = Prepared[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(ConnectionName, false));
        if (!query->prepare(sql)) {
            Failed(*query);
            // A statement that failed to prepare is dropped, so no empty slot stays in the cache
            // and a later call prepares it again.
            Prepared.erase(sql);
            return nullptr;
        }
    }
    // Releases any result set left from the previous use of this cached query before new values
    // are bound.
    query->finish();
    BindParams(*query, params);
    if (!query->exec()) {
        Failed(*query);
        return nullptr;
    }
    return query.get();
}

bool TStatementGroup::Failed(QSqlQuery& query)
{
    Error = query.lastError().text();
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
    while (query->next())
        eachRow(*query);
    // A fetch error ends next() just as running out of rows does; only lastError tells the two
    // apart.
    if (query->lastError().isValid())
        return Failed(*query);
    query->finish();
    return true;
}

// Yields the first column of the first row and ignores any other rows. With no rows it returns an
// engaged but invalid QVariant; nullopt comes only from a failed statement.
std::optional<QVariant> TStatementGroup::Value(const QString& sql, const TSqlParams& params)
{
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

TDataModuleForm::TDataModuleForm()
    : ConnectionName(QStringLiteral("pelicor-%1").arg(NextModuleNumber.fetchAndAddRelaxed(1))),
      Parties(std::make_unique<TBrowseQuery>(QStringLiteral("ID"))),
      ChannelRows(std::make_unique<TBrowseQuery>(QStringLiteral("CHAN_ID"))),
      PointRows(std::make_unique<TBrowseQuery>(QStringLiteral("ID"))),
      ChannelParamRows(std::make_unique<TBrowseQuery>(QStringLiteral("PARAM_NUMBER"))),
      GenChannels(std::make_unique<TBrowseQuery>(QStringLiteral("CHAN_ID"))),
      Managers(std::make_unique<TBrowseQuery>(QStringLiteral("ID"))),
      Devices(std::make_unique<TBrowseQuery>(QStringLiteral("ID"))),
      Etrs(std::make_unique<TBrowseQuery>(QStringLiteral("ETR_TYPE_ID"))),
      Etcs(std::make_unique<TBrowseQuery>(QStringLiteral("ETC_ID")))
{
    // Registers the connection for the Firebird driver under the module's own name. When the
    // driver is absent the connection is invalid, and OpenDatabase reports that.
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName);
}

TDataModuleForm::~TDataModuleForm()
{
    CloseDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
    // The browse connection names 0 to 8 are removed whether or not they were ever cloned.
    for (int i = 0; i < kBrowseQueryCount; ++i)
        QSqlDatabase::removeDatabase(ConnectionName + QStringLiteral("-browse-%1").arg(i));
}

void TDataModuleForm::SetPassword(const QString& password)
{
    Password = password;
}

bool TDataModuleForm::SetDatabaseName(const QString& path)
{
    // Refused while connected, so Path keeps matching the open connection.
    if (IsConnected())
        return false;
    Path = path;
    return true;
}

bool TDataModuleForm::IsConnected() const
{
    return QSqlDatabase::database(ConnectionName, false).isOpen();
}

bool TDataModuleForm::OpenDatabase(const QString& path)
{
    CloseDatabase();
    Path = path;
    // The path is stored even when it is empty; an empty path leaves the module closed and returns
    // false without recording an error.
    if (path.isEmpty())
        return false;
    PrepareFirebirdEnvironment();
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isValid()) {
        RecordError(QStringLiteral("the Firebird driver of Qt SQL is missing"));
        return false;
    }
    db.setDatabaseName(path);
    db.setUserName(kDatabaseUser);
    // Only a server path gets a password. Unless SetPassword supplied one, it is read from the
    // settings file once and kept for later opens.
    if (IsServerPath(path)) {
        if (!Password)
            Password = OpenSettingsFile()->value(SettingNames::DBPassword).toString();
        db.setPassword(*Password);
    } else {
        db.setPassword(QString());
    }
    if (!db.open()) {
        RecordError(db.lastError().text());
        return false;
    }
    Connected = true;
    return true;
}

void TDataModuleForm::CloseDatabase()
{
    // Browse queries and their cloned connections are closed before the main connection.
    for (TBrowseQuery* query : {Parties.get(), ChannelRows.get(), PointRows.get(), ChannelParamRows.get(),
                                GenChannels.get(), Managers.get(), Devices.get(), Etrs.get(), Etcs.get()}) {
        query->Close();
        QSqlDatabase browse = QSqlDatabase::database(BrowseConnectionName(*query), false);
        if (browse.isValid())
            browse.close();
    }
    Connected = false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    // Cached statements are dropped before the connection closes. A transaction that is still open
    // at this point is rolled back, never committed.
    Prepared.clear();
    if (db.isValid()) {
        if (TransactionActive)
            EndTransaction(false);
        db.close();
    }
}

void TDataModuleForm::RecordError(const QString& text)
{
    LastErrorText = text;
}

// ---------------------------------------------------------------------------
// the general-purpose query

bool TDataModuleForm::RunGroup(const std::function<bool(TStatementGroup&)>& body)
{
    if (!Connected)
        return false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen())
        return false;
    // Inside a unit of work whose earlier group failed nothing more runs: the unit is
    // rolled back already and a later group must not start a transaction of its own.
    if (UnitDepth > 0 && UnitFailed)
        return false;
    // Example: a group run while a TReadSnapshot is alive leaves its transaction open for the next
    // group, while a group run outside both commits at once.
    const bool inSnapshot = ReadSnapshotDepth > 0 || UnitDepth > 0;
    if (!TransactionActive) {
        // The first group of a snapshot or unit starts the transaction, and later groups join it.
        if (!db.transaction()) {
            RecordError(db.lastError().text());
            return false;
        }
        TransactionActive = true;
    }
    TStatementGroup group(ConnectionName, Prepared);
    bool ok = body(group);
    if (!ok)
        RecordError(group.LastError());
    // Inside a read snapshot the groups only read; the snapshot commits once at its end.
    if (ok && !inSnapshot)
        ok = EndTransaction(true);
    // A failed group or a failed commit rolls back the whole transaction, including earlier groups
    // of the same snapshot or unit.
    if (!ok) {
        EndTransaction(false);
        if (UnitDepth > 0)
            UnitFailed = true;
    }
    return ok;
}

bool TDataModuleForm::EndTransaction(bool commit)
{
    // With no transaction open, a rollback request counts as success and a commit request counts
    // as failure.
    if (!TransactionActive)
        return !commit;
    TransactionActive = false;
    // Prepared statements last only as long as the transaction: the cache is emptied at each end,
    // so the next group prepares its statements again.
    Prepared.clear();
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!commit) {
        db.rollback();
        return false;
    }
    if (db.commit())
        return true;
    RecordError(db.lastError().text());
    // After a failed commit the transaction is rolled back, so no transaction stays open on the
    // connection.
    db.rollback();
    return false;
}

TDataModuleForm::TReadSnapshot::TReadSnapshot(TDataModuleForm& module) : Module(module)
{
    ++Module.ReadSnapshotDepth;
}

// Only the outermost snapshot commits, and only when no unit of work is open and some group
// actually started a transaction.
TDataModuleForm::TReadSnapshot::~TReadSnapshot()
{
    // Inside a unit of work the reads belong to the unit's transaction.
    if (--Module.ReadSnapshotDepth == 0 && Module.UnitDepth == 0 && Module.TransactionActive)
        Module.EndTransaction(true);
}

TDataModuleForm::TTransactionScope::TTransactionScope(TDataModuleForm& module) : Module(module)
{
    // Only the outermost scope resets the failure flag; nested scopes join the same unit. A
    // transaction left open by earlier reads is committed first, unless a read snapshot still
    // holds it.
    if (Module.UnitDepth++ == 0) {
        Module.UnitFailed = false;
        // Reads done before the unit began are not part of it.
        if (Module.TransactionActive && Module.ReadSnapshotDepth == 0)
            Module.EndTransaction(true);
    }
}

TDataModuleForm::TTransactionScope::~TTransactionScope()
{
    // A scope left without a Commit call marks the unit failed, so the outermost end rolls back;
    // for a nested scope this fails the whole unit.
    if (!Ended) {
        Module.UnitFailed = true;
        Commit();
    }
}

bool TDataModuleForm::TTransactionScope::Commit()
{
    if (Ended)
        return false;
    Ended = true;
    // A nested scope only reports the unit's state so far; the outermost scope decides between
    // commit and rollback.
    if (--Module.UnitDepth > 0)
        return !Module.UnitFailed;
    const bool failed = Module.UnitFailed;
    Module.UnitFailed = false;
    // When no group ran in the unit there is nothing to end, and the result reflects only the
    // failure flag.
    if (!Module.TransactionActive)
        return !failed;
    return Module.EndTransaction(!failed);
}

bool TDataModuleForm::Execute(const QString& sql, const TSqlParams& params, int* rowsAffected)
{
    return RunGroup([&](TStatementGroup& group) { return group.Exec(sql, params, rowsAffected); });
}

bool TDataModuleForm::Select(const QString& sql, const TSqlParams& params,
                             const std::function<void(const QSqlQuery&)>& eachRow)
{
    return RunGroup([&](TStatementGroup& group) { return group.Select(sql, params, eachRow); });
}

std::optional<QVariant> TDataModuleForm::SelectValue(const QString& sql, const TSqlParams& params)
{
    std::optional<QVariant> value;
    // value stays nullopt on failure, which also makes the group fail and roll back.
    const bool ok = RunGroup([&](TStatementGroup& group) {
        value = group.Value(sql, params);
        return value.has_value();
    });
    return ok ? value : std::nullopt;
}

bool TDataModuleForm::InsertReturningId(const QString& sql, const TSqlParams& params, int* newId)
{
    std::optional<int> id;
    // Each returned row overwrites id, so the first column of the last row wins; the result is
    // true only when the statement succeeded and returned at least one row.
    const bool ok = Select(sql, params, [&](const QSqlQuery& row) { id = row.value(0).toInt(); });
    if (ok && id && newId)
        *newId = *id;
    return ok && id;
}

bool TDataModuleForm::ExecuteForNumbers(const QString& sql, int count, const std::function<TSqlParams(int)>& params)
{
    // All count statements share one group and one transaction, with numbers 0 to count-1 each
    // getting their own parameters. The first failure stops the loop and rolls back the earlier
    // statements, and a count of 0 runs nothing and returns true.
    return RunGroup([&](TStatementGroup& group) {
        for (int number = 0; number < count; ++number) {
            if (!group.Exec(sql, params(number)))
                return false;
        }
        return true;
    });
}

bool TDataModuleForm::LoadParamValues(const QString& sql, const TSqlParams& params, const QString& valueColumn,
                                      int count, std::vector<float>& values)
{
    // Values are zero-filled to count first; extra rows are ignored and missing rows leave zeros.
    // Example: count 24 with 20 rows fills positions 0 to 19 and leaves 20 to 23 at 0. On failure,
    // the values read so far stay.
    values.assign(static_cast<size_t>(count), 0.0f);
    size_t next = 0;
    return Select(sql, params, [&](const QSqlQuery& row) {
        if (next < values.size())
            values[next++] = static_cast<float>(row.value(valueColumn).toDouble());
    });
}

TPickList TDataModuleForm::PickList(const QString& sql, const TSqlParams& params, const QString& idColumn,
                                    const std::function<QString(const QSqlQuery&)>& text)
{
    TPickList list;
    const bool ok = Select(sql, params, [&](const QSqlQuery& row) {
        list.Ids.push_back(row.value(idColumn).toInt());
        list.Texts << text(row);
    });
    // A failed query gives an empty list rather than the rows read before the failure; Ids and
    // Texts stay parallel by position.
    return ok ? list : TPickList{};
}

// ---------------------------------------------------------------------------
// browse queries

QString TDataModuleForm::BrowseConnectionName(const TBrowseQuery& query) const
{
    // The position of the query in this list, 0 to 8, becomes the suffix of its browse connection
    // name.
    const TBrowseQuery* all[kBrowseQueryCount] = {Parties.get(), ChannelRows.get(), PointRows.get(),
                                                  ChannelParamRows.get(), GenChannels.get(), Managers.get(),
                                                  Devices.get(), Etrs.get(), Etcs.get()};
    int index = 0;
    while (index < kBrowseQueryCount && all[index] != &query)
        ++index;
    return ConnectionName + QStringLiteral("-browse-%1").arg(index);
}

bool TDataModuleForm::OpenBrowse(TBrowseQuery& query, const QString& sql, const TSqlParams& params)
{
    // The query is closed first, so it ends up closed even when the call fails.
    query.Close();
    const QString name = BrowseConnectionName(query);
    if (!IsConnected())
        return false;
    QSqlDatabase browse = QSqlDatabase::database(name, false);
    // Each browse query gets its own clone of the main connection, made on first open and reused
    // afterwards. The clone copies the main connection's path, user and password and reads outside
    // the main connection's transaction.
    if (!browse.isValid())
        browse = QSqlDatabase::cloneDatabase(ConnectionName, name);
    if (!browse.isOpen() && !browse.open()) {
        RecordError(browse.lastError().text());
        return false;
    }
    return query.Open(name, sql, params);
}

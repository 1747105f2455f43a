#include "db/data_module.h"

#include "db/database_file.h"
#include "model/settings_file.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt NextModuleNumber;

constexpr int kBrowseQueryCount = 9;

} // namespace

// ---------------------------------------------------------------------------
// statement groups

bool TStatementGroup::Prepare(const QString& sql, const TSqlParams& params)
{
    Query.finish();
    if (!Query.prepare(sql))
        return false;
    BindParams(Query, params);
    return Query.exec();
}

bool TStatementGroup::Exec(const QString& sql, const TSqlParams& params, int* rowsAffected)
{
    if (!Prepare(sql, params))
        return false;
    if (rowsAffected)
        *rowsAffected = Query.numRowsAffected();
    Query.finish();
    return true;
}

bool TStatementGroup::Select(const QString& sql, const TSqlParams& params,
                             const std::function<void(const QSqlQuery&)>& eachRow)
{
    if (!Prepare(sql, params))
        return false;
    while (Query.next())
        eachRow(Query);
    const bool ok = !Query.lastError().isValid();
    Query.finish();
    return ok;
}

std::optional<QVariant> TStatementGroup::Value(const QString& sql, const TSqlParams& params)
{
    if (!Prepare(sql, params))
        return std::nullopt;
    QVariant value;
    if (Query.next())
        value = Query.value(0);
    else if (Query.lastError().isValid())
        return std::nullopt;
    Query.finish();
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
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), ConnectionName);
}

TDataModuleForm::~TDataModuleForm()
{
    CloseDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
    for (int i = 0; i < kBrowseQueryCount; ++i)
        QSqlDatabase::removeDatabase(ConnectionName + QStringLiteral("-browse-%1").arg(i));
}

void TDataModuleForm::SetPassword(const QString& password)
{
    Password = password;
}

bool TDataModuleForm::SetDatabaseName(const QString& path)
{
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
    StoreQuery = std::make_unique<QSqlQuery>(db);
    return true;
}

void TDataModuleForm::CloseDatabase()
{
    for (TBrowseQuery* query : {Parties.get(), ChannelRows.get(), PointRows.get(), ChannelParamRows.get(),
                                GenChannels.get(), Managers.get(), Devices.get(), Etrs.get(), Etcs.get()}) {
        query->Close();
        QSqlDatabase browse = QSqlDatabase::database(BrowseConnectionName(*query), false);
        if (browse.isValid())
            browse.close();
    }
    StoreQuery.reset();
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (db.isValid()) {
        if (db.isOpen())
            db.rollback();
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
    if (!StoreQuery)
        return false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    if (!db.isOpen())
        return false;
    if (!db.transaction()) {
        // A transaction left open would be continued; Firebird has one per connection here.
        RecordError(db.lastError().text());
        return false;
    }
    TStatementGroup group(*StoreQuery);
    bool ok = body(group);
    if (!ok)
        RecordError(StoreQuery->lastError().text());
    StoreQuery->finish();
    if (ok && !db.commit()) {
        RecordError(db.lastError().text());
        ok = false;
    }
    if (!ok)
        db.rollback();
    return ok;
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
    const bool ok = RunGroup([&](TStatementGroup& group) {
        value = group.Value(sql, params);
        return value.has_value();
    });
    return ok ? value : std::nullopt;
}

bool TDataModuleForm::ExecuteForNumbers(const QString& sql, int count, const std::function<TSqlParams(int)>& params)
{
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
    return ok ? list : TPickList{};
}

// ---------------------------------------------------------------------------
// browse queries

QString TDataModuleForm::BrowseConnectionName(const TBrowseQuery& query) const
{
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
    query.Close();
    const QString name = BrowseConnectionName(query);
    if (!IsConnected())
        return false;
    QSqlDatabase browse = QSqlDatabase::database(name, false);
    if (!browse.isValid())
        browse = QSqlDatabase::cloneDatabase(ConnectionName, name);
    if (!browse.isOpen() && !browse.open()) {
        RecordError(browse.lastError().text());
        return false;
    }
    return query.Open(name, sql, params);
}

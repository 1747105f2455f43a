#pragma once
// The database module: the one place of the program that touches the database.
//
// It holds the connection, the general-purpose query with its transaction that every store
// operation uses, and the browse queries behind the grids and pick lists. Store operations
// return a flag, an identifier or a list and never show anything; the user interface
// decides what the operator is told.
//
// Every store operation is made of statement groups. A group starts the transaction when
// it is not active, runs its statements with bound parameters, reads what it needs and
// commits; any error rolls that group back and makes it fail. Inside a unit of work (a
// TTransactionScope, one per operator action that stores) the groups are steps of the
// unit's one transaction: nothing commits before the whole unit does, and a failure in
// any step leaves the database as it was before the unit.
//
// A database path that is a file path ("/home/lab/pelicor.fdb") opens the file in this
// process without a server; "host:/path/file.fdb" or "host/port:alias" goes to a Firebird
// server, which needs the password of the connection's user (the setting DBPassword).

#include "db/browse_query.h"
#include "db/database_open.h"
#include "db/party_filter.h"
#include "db/sql_params.h"
#include "model/calibrator.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Prepared statements of the general-purpose connection, by their text. A prepared
// statement belongs to the transaction it was prepared in, so the set is emptied whenever
// that transaction ends.
using TPreparedStatements = std::unordered_map<QString, std::unique_ptr<QSqlQuery>>;

class TDataModuleForm;

// The statements of one group, all in the group's transaction.
class TStatementGroup
{
public:
    TStatementGroup(TDataModuleForm& module, const QString& connectionName, TPreparedStatements& prepared)
        : Module(module), ConnectionName(connectionName), Prepared(prepared)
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

    TDataModuleForm& Module;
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
    explicit TTransactionScope(TDataModuleForm& database);
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    // Outermost scope: commits the unit; inner scope: hands its part to the outer one.
    // False when any statement of the unit failed or the commit failed: nothing is stored.
    bool Commit();
    // Rolls the whole unit back, the outer scopes' part included.
    void Rollback();

private:
    TDataModuleForm& Database;
    bool Done = false;
};

// Parallel lists of identifiers and display texts, in the order of the query.
struct TPickList {
    std::vector<int> Ids;
    QStringList Texts;
};

// An operator's names as kept in Manager_Table.
struct TManagerNames {
    QString Family;
    QString Name;
    QString Patronymic;
};

// A calibrator unit as kept in Device_Type_Table.
struct TDeviceTexts {
    QString Serial;
    QString Commentary;
};

// Selectors of UpdatePartyColumn.
enum PartyColumn : int {
    PartyColumnDeviceType = 0,
    PartyColumnNumber = 1,
    PartyColumnDate = 2,
    PartyColumnTime = 3,
    PartyColumnCondition = 4,
    PartyColumnCommentary = 5,
    PartyColumnManager = 6,
    PartyColumnGenChannel = 7,
    PartyColumnDevice = 8,
    PartyColumnCommonEtalon = 9,
    PartyColumnProcessType = 10,
    PartyColumnProcessKind = 11,
    PartyColumnOwner = 12,
    PartyColumnProcedure = 13,
};
// The selector a whole-process save writes last.
constexpr int kLastPartyColumn = PartyColumnProcedure;

// The longest owner and procedure texts of a process the database keeps.
constexpr int kProtocolOwnerLength = 255;
constexpr int kProtocolProcedureLength = 255;
// The longest certificate number of a reference instrument the database keeps.
constexpr int kCertificateNumberLength = 50;

// Number of general-settings rows of a process and of parameter rows of a channel,
// a generation channel and a reference thermometer.
constexpr int kGeneralSettingCount = 13;
constexpr int kChannelParamCount = 24;
constexpr int kGenChannelParamCount = 10;
// Parameter numbers a reference thermocouple may have: two per certificate point.
constexpr int kEtcParamCount = 2 * kRefTcMaxPoints;

// The process-list statement for `filter` with the values it binds. With the date condition
// off, the filter's BeginDate becomes the threshold date (1 January 2012); a date before
// the threshold adds no condition.
QString PartyFilterStatement(TPartyFilter& filter, TSqlParams& params);
// 1 January 2012 as a day count: dates before it are no search condition.
TDateTime PartyFilterThresholdDate();

class TParamValues;

class TDataModuleForm
{
public:
    TDataModuleForm();
    ~TDataModuleForm();
    TDataModuleForm(const TDataModuleForm&) = delete;
    TDataModuleForm& operator=(const TDataModuleForm&) = delete;

    // ---- connection
    // Sets the database name and opens the connection. Any error gives false; nothing is shown.
    bool OpenDatabase(const QString& path);
    // Sets the database name for the next opening; refused (false) while the connection is open.
    bool SetDatabaseName(const QString& path);
    QString DatabaseName() const { return Path; }
    bool IsConnected() const;
    // Closes the browse queries and the connection.
    void CloseDatabase();
    // The server password of the connection's user. When none is set, a server connection
    // takes the setting DBPassword. Embedded access needs none.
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

    // ---- the general-purpose query: one statement group
    bool RunGroup(const std::function<bool(TStatementGroup&)>& body);
    bool Execute(const QString& sql, const TSqlParams& params, int* rowsAffected = nullptr);
    bool Select(const QString& sql, const TSqlParams& params, const std::function<void(const QSqlQuery&)>& eachRow);
    std::optional<QVariant> SelectValue(const QString& sql, const TSqlParams& params);

    // ---- processes
    bool InsertParty(TCalibrator& process);
    bool InsertPartyWithSettings(TCalibrator& process);
    bool UpdatePartyColumn(const TCalibrator& process, int selector, int partyId);
    bool LoadParty(TCalibrator& process, int partyId);
    bool PartyExists(int partyId);
    int LastPartyId(const TCalibrator& process);
    bool GenChannelMatches(const TCalibrator& process);

    bool InsertGeneralSettings(const TCalibrator& process);
    bool UpdateGeneralSettings(const TCalibrator& process);
    bool LoadGeneralSettings(TCalibrator& process);
    bool DeleteGeneralSettings(int partyId);

    bool LoadWholeProcess(TCalibrator& process, int partyId);

    // ---- protocol numbers: running numbers for the whole database, counted in a row of
    // their own, each given once (also after its process was deleted)
    // Takes the next running number; empty on error.
    std::optional<int> TakeProtocolSerial();
    // The protocol number of process `partyId` as stored (empty text: none yet); empty on error.
    std::optional<QString> StoredProtocolNumber(int partyId);
    // Whether any process, deleted ones too, has the protocol number `number`; empty on error.
    std::optional<bool> ProtocolNumberTaken(const QString& number);
    // Gives process `partyId` its protocol number unless it has one; `rowsAffected` says
    // whether it was given (1) or the process already had one (0). `serial` 0 stores none.
    bool SetProtocolNumber(int partyId, int serial, const QString& number, int* rowsAffected);
    bool DeleteProcess(int partyId);
    // Marks the process row deleted (the last step of DeleteProcess); its channels and
    // points stay.
    bool MarkPartyDeleted(int partyId);

    // The process list of the main window.
    bool ListParties(int deviceType);
    // Always reports success: a failed query leaves the list closed.
    bool ListPartiesFiltered(TPartyFilter& filter, int deviceType);
    void LocateParty(int partyId);
    int CurrentPartyId() const;

    // ---- channels
    bool ListChannels(int partyId, int stage);
    int CurrentChanId() const;
    std::vector<int> ChannelIds(int partyId, int stage);
    bool LoadChannel(TMeasureChannel& channel, const TCalibrator& process, int chanId);
    bool LoadChannels(TCalibrator& process);
    int LastChannelId(int partyId, int stage, TMeasureChannel& channel);
    bool FindChannel(TMeasureChannel& channel, const TCalibrator& process);
    // Inserts the channel row, then its parameters and measurements under the new row.
    // On success the channel's ChanId is the new row's identifier; when the channel row
    // cannot be inserted nothing else is written and the result is false.
    bool InsertChannel(TMeasureChannel& channel, const TCalibrator& process);
    bool UpdateChannel(const TMeasureChannel& channel, const TCalibrator& process);
    bool DeleteChannel(int chanId);
    bool RemoveChannelsOfParty(int partyId);
    bool ListChannelParams(int chanId);

    // ---- measurements
    int MeasureRowCount(int chanId);
    // Point positions stored for a channel: one more than the highest stored Point_Number,
    // 0 when none is stored, -1 on error.
    int StoredPointPositions(int chanId);
    bool DeleteMeasuresOfPoint(int chanId, int position);
    bool LoadMeasure(TMIRTMeasure& measure, int chanId, int position);
    bool LoadMeasures(TMeasureChannel& channel);
    bool InsertMeasure(const TMIRTMeasure& measure, int chanId, int position);
    bool SaveMeasures(const TMeasureChannel& channel);

    // ---- points
    bool ListPoints(const TCalibrator& process);
    int CurrentPointId() const;
    std::vector<int> PointIds(int partyId, int stage);
    bool LoadPoint(TTemperPointSettings& point, int pointId);
    bool LoadPoints(TCalibrator& process);
    bool PointExists(TTemperPointSettings& point, const TCalibrator& process);
    int LastPointNumber(const TCalibrator& process);
    int CountPoints(int partyId, int stage);
    int FindPointId(int partyId, int stage, int pointNumber);
    bool InsertPoint(const TTemperPointSettings& point);
    bool UpdatePoint(const TTemperPointSettings& point, int pointId);
    bool DeletePoint(int partyId, int stage, int pointNumber);
    bool DeletePointsOfParty(int partyId);

    // ---- reference thermometers ("ЭТС")
    bool ListEtrs();
    int CurrentEtrId() const;
    TPickList EtrPickList();
    int LastEtrId(TEtalon& record);
    bool LoadEtr(TEtalon& record, int etrId, const TCalibrator& process);
    // Inserts the thermometer and its seven coefficients under the new row; on success the
    // record's EtrId is the new identifier.
    bool InsertEtr(TEtalon& record);
    bool UpdateEtr(const TEtalon& record);
    bool DeleteEtr(int etrId);

    // ---- reference thermocouples ("ЭТП")
    bool ListEtcs();
    int CurrentEtcId() const;
    TPickList EtcPickList();
    int LastEtcId(TEtalon& record);
    bool LoadEtc(TEtalon& record, int etcId, const TCalibrator& process);
    // Inserts the thermocouple and its certificate values under the new row; on success the
    // record's EtcId is the new identifier.
    bool InsertEtc(TEtalon& record);
    // Updates the certificate values and adds the rows that a grown point count needs.
    bool UpdateEtc(const TEtalon& record);
    bool DeleteEtc(int etcId);

    void RefreshReferenceLists(const TCalibrator& process);

    // ---- generation channels
    bool ListGenChannels(int deviceType);
    int CurrentGenChanId() const;
    TPickList GenChannelPickList(int deviceType);
    int LastGenChanId();
    int LastGenChanIdOfDevice(TChannelGenerate& genChannel, int deviceType);
    int CountGenChannels(int deviceType);
    bool LoadGenChannel(TChannelGenerate& genChannel, int genChanId);
    // Inserts the generation channel and its ten parameters under the new row; on success
    // its GenChanId is the new identifier.
    bool InsertGenChannel(TChannelGenerate& genChannel, int deviceType);
    bool UpdateGenChannel(const TChannelGenerate& genChannel, int deviceType, int genChanId);
    bool DeleteGenChannel(int genChanId);

    // ---- operators
    bool ListManagers();
    int CurrentManagerId() const;
    TPickList ManagerPickList();
    bool LoadManager(int managerId, TManagerNames& names);
    // `newId`, when given, receives the new row's identifier from the insert itself.
    bool InsertManager(const TManagerNames& names, int* newId = nullptr);
    bool UpdateManager(const TManagerNames& names, int managerId);
    bool DeleteManager(int managerId);

    // ---- calibrator units
    bool ListDevices(int deviceType);
    int CurrentDeviceId() const;
    TPickList DevicePickList(const TCalibrator& process);
    bool LoadDevice(int deviceId, TDeviceTexts& texts);
    bool InsertDevice(const TCalibrator& process, const TDeviceTexts& texts, int* newId = nullptr);
    bool UpdateDevice(const TDeviceTexts& texts, int deviceId);
    bool DeleteDevice(int deviceId);

    // ---- the browse queries, for the grids
    TBrowseQuery& PartyList() { return *Parties; }
    TBrowseQuery& ChannelList() { return *ChannelRows; }
    TBrowseQuery& PointList() { return *PointRows; }
    TBrowseQuery& ChannelParamList() { return *ChannelParamRows; }
    TBrowseQuery& GenChannelList() { return *GenChannels; }
    TBrowseQuery& ManagerList() { return *Managers; }
    TBrowseQuery& DeviceList() { return *Devices; }
    TBrowseQuery& EtrList() { return *Etrs; }
    TBrowseQuery& EtcList() { return *Etcs; }

private:
    friend class TTransactionScope;
    friend class TStatementGroup;
    // Runs `body` as one unit of work (joining the open one, if any).
    bool AsUnit(const std::function<bool()>& body);
    // Counts a statement of the open unit; false when the test asked it to fail.
    bool CountStatement();
    // The unit's ending, by its outermost scope.
    bool EndUnit(bool commit);

    // The loaders read a whole channel or process inside one read transaction: the groups
    // in it only read, so committing once at the end changes nothing but the cost, and every
    // row comes from the same snapshot. Never used around a write.
    class TReadSnapshot
    {
    public:
        explicit TReadSnapshot(TDataModuleForm& module);
        ~TReadSnapshot();
        TReadSnapshot(const TReadSnapshot&) = delete;
        TReadSnapshot& operator=(const TReadSnapshot&) = delete;

    private:
        TDataModuleForm& Module;
    };
    // Commits or rolls back the general-purpose transaction; the result of a commit.
    bool EndTransaction(bool commit);

    // Opens `query` on a browse connection of its own.
    bool OpenBrowse(TBrowseQuery& query, const QString& sql, const TSqlParams& params);
    QString BrowseConnectionName(const TBrowseQuery& query) const;
    void RecordError(const QString& text);
    TPickList PickList(const QString& sql, const TSqlParams& params, const QString& idColumn,
                       const std::function<QString(const QSqlQuery&)>& text);
    // Reads the values of a parameter table in the given order, at most `count`; missing
    // ones are 0. Each value passes through single precision, as the members hold them.
    bool LoadParamValues(const QString& sql, const TSqlParams& params, const QString& valueColumn, int count,
                         TParamValues& values);
    // One group: an INSERT … RETURNING of one identifier; `newId` (when given) receives it.
    bool InsertReturningId(const QString& sql, const TSqlParams& params, int* newId);
    // One group: the same parameter statement for numbers 0 .. count-1.
    bool ExecuteForNumbers(const QString& sql, int count, const std::function<TSqlParams(int number)>& params);

    QString ConnectionName;
    QString Path;
    std::optional<QString> Password;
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
    std::unique_ptr<TBrowseQuery> Parties, ChannelRows, PointRows, ChannelParamRows, GenChannels, Managers,
        Devices, Etrs, Etcs;
};

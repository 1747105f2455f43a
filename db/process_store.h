#pragma once
// The store of processes: the Party_Table row, the thirteen general settings, the whole
// process, protocol numbers, deletion and the process list of the main window. A light
// object over the connection, made where it is needed: TProcessStore(db).LoadWholeProcess(…).

#include "db/database.h"
#include "db/party_filter.h"
#include "model/calibrator.h"

#include <optional>

class TBrowseQuery;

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

// Number of general-settings rows of a process.
constexpr int kGeneralSettingCount = 13;

// The process-list statement for `filter` with the values it binds. With the date condition
// off, the filter's BeginDate becomes the threshold date (1 January 2012); a date before
// the threshold adds no condition.
QString PartyFilterStatement(TPartyFilter& filter, TSqlParams& params);
// 1 January 2012 as a day count: dates before it are no search condition.
TDateTime PartyFilterThresholdDate();

class TProcessStore
{
public:
    explicit TProcessStore(TDatabase& database) : Db(database) {}

    bool InsertParty(TCalibrator& process);
    bool InsertPartyWithSettings(TCalibrator& process);
    bool UpdatePartyColumn(const TCalibrator& process, int selector, TRowId partyId);
    bool LoadParty(TCalibrator& process, TRowId partyId);
    bool PartyExists(TRowId partyId);
    TRowId LastPartyId(const TCalibrator& process);
    // The latest live process of the same device type stored before `process`; 0 when none.
    TRowId PreviousPartyId(const TCalibrator& process);
    bool GenChannelMatches(const TCalibrator& process);
    // The newest process (not deleted) stored from the same archive record or series as
    // `process`: the same device type and origin, date and time, and first channel's serial
    // (the calibrator's sensor number). `partyId` 0 when there is none; false on error.
    bool FindArchiveRecord(const TCalibrator& process, TRowId& partyId, int& partyNumber);

    bool InsertGeneralSettings(const TCalibrator& process);
    bool UpdateGeneralSettings(const TCalibrator& process);
    bool LoadGeneralSettings(TCalibrator& process);
    bool DeleteGeneralSettings(TRowId partyId);

    bool LoadWholeProcess(TCalibrator& process, TRowId partyId);

    // ---- protocol numbers: running numbers for the whole database, counted in a row of
    // their own, each given once (also after its process was deleted)
    // Takes the next running number; empty on error.
    std::optional<int> TakeProtocolSerial();
    // The protocol number of process `partyId` as stored (empty text: none yet); empty on error.
    std::optional<QString> StoredProtocolNumber(TRowId partyId);
    // Whether any process, deleted ones too, has the protocol number `number`; empty on error.
    std::optional<bool> ProtocolNumberTaken(const QString& number);
    // Gives process `partyId` its protocol number unless it has one; `rowsAffected` says
    // whether it was given (1) or the process already had one (0). `serial` 0 stores none;
    // `issued` is the date of issue (null: not known).
    bool SetProtocolNumber(TRowId partyId, int serial, const QString& number, const QDate& issued, int* rowsAffected);
    // Takes the protocol number from the process, whose issued protocol was replaced: its next
    // print gives it a new one.
    bool ClearProtocolNumber(TRowId partyId);
    // Marks the process annulled with the reason: kept, out of the default list.
    bool Annul(TRowId partyId, const QString& reason);
    bool DeleteProcess(TRowId partyId);
    // Marks the process row deleted (the last step of DeleteProcess); its channels and
    // points stay.
    bool MarkPartyDeleted(TRowId partyId);

    // The process list of the main window into `list`, newest first, annulled ones left out;
    // its key is the ID.
    bool ListParties(TBrowseQuery& list, int deviceType);
    // Always reports success: a failed query leaves the list closed.
    bool ListPartiesFiltered(TBrowseQuery& list, TPartyFilter& filter, int deviceType);

private:
    TDatabase& Db;
};

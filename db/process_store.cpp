// Processes: the Party_Table row, the thirteen general settings, the whole process and
// the process list of the main window.

#include "db/process_store.h"

#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "db/stored_values.h"

#include <QSqlQuery>
#include <array>

namespace {

// One general setting: the member it comes from and how it goes back.
std::array<double, kGeneralSettingCount> GeneralSettingValues(const TCalibrator& process)
{
    // The position of each value is the Param_Number it is written under by UpdateGeneralSettings,
    // and ApplyGeneralSettingValues reads the same positions back: 0 to 2 the air values, 3 the
    // device, 4 the sample count, 5 and 6 type and kind, 7 to 11 the uncertainties, 12 the EtrId.
    // Integer members pass through double because the rows hold one double column.
    const TGeneralSettings& g = process.General;
    return {g.AirTemperature, g.Humidity, g.Pressure, double(g.DeviceId), double(g.SampleCount),
            double(g.ProcessType), double(g.ProcessKind), g.Uncertainty[0], g.Uncertainty[1],
            g.Uncertainty[2], g.Uncertainty[3], g.Uncertainty[4], double(g.EtrId)};
}

// The inverse of GeneralSettingValues. Changing a position in one of the two without the other
// mixes the settings up on every save and load.
void ApplyGeneralSettingValues(TCalibrator& process, const TParamValues& v)
{
    TGeneralSettings& g = process.General;
    g.AirTemperature = v[0];
    g.Humidity = v[1];
    g.Pressure = v[2];
    // Identifiers come back through v.Id, and the byte-wide counts through TruncatedTo<uint8_t>,
    // because the stored values are doubles.
    g.DeviceId = v.Id(3);
    g.SampleCount = TruncatedTo<uint8_t>(v[4]);
    g.ProcessType = TruncatedTo<uint8_t>(v[5]);
    g.ProcessKind = TruncatedTo<uint8_t>(v[6]);
    // The uncertainties follow position 6 in order: uncertainty i is read from position 7 + i.
    for (int i = 0; i < kUncertaintyCount; ++i)
        g.Uncertainty[size_t(i)] = v[size_t(7 + i)];
    g.EtrId = v.Id(12);
}

} // namespace

// ---------------------------------------------------------------------------
// process rows

bool TProcessStore::InsertParty(TCalibrator& process)
{
    // Numbers run per device type and are counted in a row of their own, inside the
    // transaction that inserts the process: a second workstation waits for that row, and a
    // number once given is never given again, not even after its process was deleted. The
    // highest number stored counts too, should a row have been written past the counter.
    TTransactionScope unit(Db);
    // The device type is bound under three names, one for each place it appears in the statement.
    // Worked case: the counter row holds 41 and the highest stored Party_Number of that type is
    // 43, so the row becomes 1 + max(41, 43) = 44 and 44 is returned.
    const auto taken = Db.SelectValue(
        QStringLiteral("UPDATE OR INSERT INTO Party_Number_Table (Device_Type, Last_Number) VALUES (:Device_Type, 1 + "
                       "MAXVALUE(COALESCE((SELECT Last_Number FROM Party_Number_Table WHERE Device_Type = :Counter_Type), 0), "
                       "COALESCE((SELECT MAX(Party_Number) FROM Party_Table WHERE Device_Type = :Stored_Type), 0))) "
                       "MATCHING (Device_Type) RETURNING Last_Number"),
        {{QStringLiteral("Device_Type"), process.DeviceType},
         {QStringLiteral("Counter_Type"), process.DeviceType},
         {QStringLiteral("Stored_Type"), process.DeviceType}});
    // next is one below the number taken, so next + 1 below is that number again (44 in the case
    // above). When the counter statement fails, next is 0, but the commit check further down
    // refuses the insert anyway.
    const int next = taken ? taken->toInt() - 1 : 0;

    TRowId newId = 0;
    // The row starts with GenChan_ID and Device_ID at 0 and Deleted at 0. UpdatePartyColumn can
    // write the two identifiers later with PartyColumnGenChannel and PartyColumnDevice.
    const bool inserted = Db.RunGroup([&](TStatementGroup& group) {
        // It_Is_ArchiveData packs ArchiveKind into the high four bits and ArchiveSource into the
        // low four. For example, kind 2 and source 1 give 2 * 16 + 1 = 33 (0x21). LoadParty and
        // FindArchiveRecord use the same packing.
        return group.Select(
            QStringLiteral("INSERT INTO Party_Table (Device_Type, Party_Number, PartyDATE, PartyTime, Condition, Commentary, "
                           "Manager_ID, GenChan_ID, Device_ID, It_Is_ArchiveData, Common_Etalon, Deleted, Process_Type, "
                           "Process_Kind) VALUES (:Device_Type, :Party_Number, :PartyDATE, :PartyTime, :Condition, "
                           ":Commentary, :Manager_ID, :GenChan_ID, :Device_ID, :It_Is_ArchiveData, :Common_Etalon, "
                           ":Deleted, :Process_Type, :Process_Kind) RETURNING ID"),
            {{QStringLiteral("Device_Type"), process.DeviceType},
             {QStringLiteral("Party_Number"), next + 1},
             {QStringLiteral("PartyDATE"), StoredDate(process.PartyDateTime)},
             {QStringLiteral("PartyTime"), StoredTime(process.PartyDateTime)},
             {QStringLiteral("Condition"), process.Condition},
             {QStringLiteral("Commentary"), process.Commentary},
             {QStringLiteral("Manager_ID"), process.ManagerId},
             {QStringLiteral("GenChan_ID"), 0},
             {QStringLiteral("Device_ID"), 0},
             {QStringLiteral("It_Is_ArchiveData"), (process.General.ArchiveKind * 16 + process.ArchiveSource) & 0xFF},
             {QStringLiteral("Common_Etalon"), process.CommonEtalon},
             {QStringLiteral("Deleted"), 0},
             {QStringLiteral("Process_Type"), process.General.ProcessType},
             {QStringLiteral("Process_Kind"), process.General.ProcessKind}},
            [&](const QSqlQuery& row) { newId = row.value(0).toLongLong(); });
    });
    // The identifier comes from the insert itself: another workstation may have stored a
    // process of the same device type meanwhile. Without a stored row there is no process
    // to attach anything to.
    const bool committed = taken.has_value() && inserted && unit.Commit();
    // Only a committed insert gives the object its identifier and number. On failure PartyId is 0,
    // and PartyNumber keeps whatever it held before.
    process.PartyId = committed ? newId : 0;
    if (committed)
        process.PartyNumber = next + 1;
    return committed;
}

bool TProcessStore::InsertPartyWithSettings(TCalibrator& process)
{
    // The party row and its thirteen settings rows share one outer scope. InsertGeneralSettings
    // needs the PartyId that InsertParty has just set, so the order of the two calls cannot
    // change.
    TTransactionScope unit(Db);
    if (InsertParty(process) && InsertGeneralSettings(process) && unit.Commit())
        return true;
    process.PartyId = 0;   // the row was rolled back with the rest
    return false;
}

// selector indexes the table below, whose entries follow the PartyColumn enum: PartyColumnOwner is
// entry 12. A new column has to be added in the same place in both.
bool TProcessStore::UpdatePartyColumn(const TCalibrator& process, int selector, TRowId partyId)
{
    struct TColumnUpdate {
        const char* Statement;
        const char* Param;
        QVariant Value;
    };
    // All fourteen values are built on each call, although only the selected statement runs. Owner
    // and procedure are stored trimmed.
    const TColumnUpdate updates[] = {
        {"UPDATE Party_Table SET Device_Type=:Device_Type WHERE ID=:CurrentId", "Device_Type", process.DeviceType},
        {"UPDATE Party_Table SET Party_Number=:Party_Number WHERE ID=:CurrentId", "Party_Number", process.PartyNumber},
        {"UPDATE Party_Table SET PartyDate=:PartyDate WHERE ID=:CurrentId", "PartyDate", StoredDate(process.PartyDateTime)},
        {"UPDATE Party_Table SET PartyTime=:PartyTime WHERE ID=:CurrentId", "PartyTime", StoredTime(process.PartyDateTime)},
        {"UPDATE Party_Table SET Condition=:Condition WHERE ID=:CurrentId", "Condition", process.Condition},
        {"UPDATE Party_Table SET Commentary=:Commentary WHERE ID=:CurrentId", "Commentary", process.Commentary},
        {"UPDATE Party_Table SET Manager_ID=:Manager_ID WHERE ID=:CurrentId", "Manager_ID", process.ManagerId},
        {"UPDATE Party_Table SET GenChan_ID=:GenChan_ID WHERE ID=:CurrentId", "GenChan_ID", process.GenChannel.GenChanId},
        {"UPDATE Party_Table SET Device_ID=:Device_ID WHERE ID=:CurrentId", "Device_ID", process.General.DeviceId},
        {"UPDATE Party_Table SET Common_Etalon=:Common_Etalon WHERE ID=:CurrentId", "Common_Etalon", process.CommonEtalon},
        {"UPDATE Party_Table SET Process_Type=:Process_Type WHERE ID=:CurrentId", "Process_Type", process.General.ProcessType},
        {"UPDATE Party_Table SET Process_Kind=:Process_Kind WHERE ID=:CurrentId", "Process_Kind", process.General.ProcessKind},
        {"UPDATE Party_Table SET Instrument_Owner=:Owner WHERE ID=:CurrentId", "Owner", process.Protocol.Owner.trimmed()},
        {"UPDATE Party_Table SET Verification_Procedure=:Procedure WHERE ID=:CurrentId", "Procedure",
         process.Protocol.Procedure.trimmed()},
    };
    // A selector outside 0 to 13, for example -1 or 14, returns false without touching the
    // database.
    if (selector < 0 || selector >= int(std::size(updates)))
        return false;
    const TColumnUpdate& update = updates[selector];
    return Db.Execute(QLatin1String(update.Statement),
                   {{QLatin1String(update.Param), update.Value}, {QStringLiteral("CurrentId"), partyId}});
}

// Fills the header members of process from its Party_Table row. Channels, points and settings are
// loaded by the other methods.
bool TProcessStore::LoadParty(TCalibrator& process, TRowId partyId)
{
    bool found = false;
    QVariantMap row;
    const bool ok = Db.Select(QStringLiteral("SELECT * FROM Party_Table WHERE Id = :CurrentId"),
                           {{QStringLiteral("CurrentId"), partyId}}, [&](const QSqlQuery& q) {
                               // Only the first row returned is copied. Column keys are looked up
                               // in upper case, the form in which the database reports unquoted
                               // column names.
                               if (!found)
                                   row = RowValues(q);
                               found = true;
                           });
    // A failed query returns before any member changes. A query that found no row goes on and
    // resets the members from the empty map.
    if (!ok)
        return false;
    // A row that does not exist reads as empty fields: numbers 0, texts empty.
    process.DeviceType = uint8_t(row.value(QStringLiteral("DEVICE_TYPE")).toInt());
    process.PartyId = row.value(QStringLiteral("ID")).toLongLong();
    process.PartyNumber = row.value(QStringLiteral("PARTY_NUMBER")).toInt();
    process.PartyDateTime = JoinedDateTime(row.value(QStringLiteral("PARTYDATE")), row.value(QStringLiteral("PARTYTIME")));
    process.Condition = uint8_t(row.value(QStringLiteral("CONDITION")).toInt());
    process.Commentary = row.value(QStringLiteral("COMMENTARY")).toString();
    process.ManagerId = row.value(QStringLiteral("MANAGER_ID")).toInt();
    process.GenChannel.GenChanId = row.value(QStringLiteral("GENCHAN_ID")).toInt();
    process.General.DeviceId = row.value(QStringLiteral("DEVICE_ID")).toInt();
    // Unpacks the value written by InsertParty. 0x21 gives ArchiveSource 1 and ArchiveKind 2. Any
    // non-zero low four bits count as source 1.
    const int archive = row.value(QStringLiteral("IT_IS_ARCHIVEDATA")).toInt();
    process.ArchiveSource = (archive & 0x0F) != 0 ? 1 : 0;
    process.General.ArchiveKind = uint8_t((archive >> 4) & 0x0F);
    process.CommonEtalon = uint8_t(row.value(QStringLiteral("COMMON_ETALON")).toInt());
    process.Protocol.Number = row.value(QStringLiteral("PROTOCOL_NUMBER")).toString();
    process.Protocol.IssueDate = row.value(QStringLiteral("PROTOCOL_DATE")).toDate();
    process.Protocol.Owner = row.value(QStringLiteral("INSTRUMENT_OWNER")).toString();
    process.Protocol.Procedure = row.value(QStringLiteral("VERIFICATION_PROCEDURE")).toString();
    // A process loaded from an archive is set to Stage 6. Other loads leave Stage as it was.
    if (process.ArchiveSource == 1)
        process.General.Stage = 6;
    // Loading a process that is not there must not pass for a load: the rest of the
    // process object would keep another process's channels under an empty header.
    return found;
}

// Deleted processes do not count, annulled ones do. A failed query reads as no process.
bool TProcessStore::PartyExists(TRowId partyId)
{
    const auto count = Db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Party_Table WHERE Deleted=:Deleted AND ID=:PartyNo"),
                                   {{QStringLiteral("Deleted"), 0}, {QStringLiteral("PartyNo"), partyId}});
    return count && count->toInt() > 0;
}

// The newest process by identifier, not by Party_Number. MAX over no rows gives NULL, which reads
// as 0, as does a failed query.
TRowId TProcessStore::LastPartyId(const TCalibrator& process)
{
    const auto last = Db.SelectValue(
        QStringLiteral("SELECT MAX(ID) AS LastId FROM Party_Table WHERE Deleted=:Deleted AND Device_Type=:Device_Type"),
        {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), process.DeviceType}});
    return last ? last->toLongLong() : 0;
}

bool TProcessStore::FindArchiveRecord(const TCalibrator& process, TRowId& partyId, int& partyNumber)
{
    // The outputs are reset first, so every return path leaves defined values.
    partyId = 0;
    partyNumber = 0;
    // A process that is not from an archive, or has no channels, has nothing to look up. That is
    // success with partyId 0, not an error.
    if (!process.ArchiveSource || process.Channels.empty())
        return true;
    const TMeasureChannel& first = process.Channels.front();
    // Only the first channel is compared. Deleted is bound once but filters both the process and
    // its channel. FIRST 1 with ORDER BY p.ID DESC keeps the newest match.
    return Db.Select(
        QStringLiteral("SELECT FIRST 1 p.ID, p.Party_Number FROM Party_Table p WHERE p.Deleted=:Deleted AND "
                       "p.Device_Type=:Device_Type AND p.It_Is_ArchiveData=:It_Is_ArchiveData AND p.PartyDATE=:PartyDATE "
                       "AND p.PartyTime=:PartyTime AND EXISTS (SELECT 1 FROM Channel_Table c WHERE c.Party_ID=p.ID AND "
                       "c.Deleted=:Deleted AND c.Stage_ID=:Stage_ID AND c.Channel_Number=:Channel_Number AND "
                       "c.Serial=:Serial) ORDER BY p.ID DESC"),
        {{QStringLiteral("Deleted"), 0},
         {QStringLiteral("Device_Type"), process.DeviceType},
         {QStringLiteral("It_Is_ArchiveData"), (process.General.ArchiveKind * 16 + process.ArchiveSource) & 0xFF},
         {QStringLiteral("PartyDATE"), StoredDate(process.PartyDateTime)},
         {QStringLiteral("PartyTime"), StoredTime(process.PartyDateTime)},
         {QStringLiteral("Stage_ID"), first.Stage},
         {QStringLiteral("Channel_Number"), first.ChannelNumber},
         {QStringLiteral("Serial"), first.Serial}},
        [&](const QSqlQuery& row) {
            partyId = row.value(0).toLongLong();
            partyNumber = row.value(1).toInt();
        });
}

// The comparison is strictly below the process's own identifier. A process not stored yet has
// PartyId 0, so nothing is below it and the result is 0.
TRowId TProcessStore::PreviousPartyId(const TCalibrator& process)
{
    const auto previous = Db.SelectValue(
        QStringLiteral("SELECT MAX(ID) FROM Party_Table WHERE ID < :PartyId AND Deleted = :Deleted "
                       "AND Device_Type = :DeviceType"),
        {{QStringLiteral("PartyId"), process.PartyId}, {QStringLiteral("Deleted"), 0},
         {QStringLiteral("DeviceType"), int(process.DeviceType)}});
    return previous ? previous->toLongLong() : 0;
}

// Looks up the process by device type and Party_Number, with deleted rows included. It compares
// the GENCHAN_ID of the first row returned with the one in memory. No row, or a failed query,
// gives false.
bool TProcessStore::GenChannelMatches(const TCalibrator& process)
{
    std::optional<int> first;
    const bool ok = Db.Select(
        QStringLiteral("SELECT * FROM Party_Table WHERE Device_Type = :Device_Type AND Party_Number=:Party_Number"),
        {{QStringLiteral("Device_Type"), process.DeviceType}, {QStringLiteral("Party_Number"), process.PartyNumber}},
        [&](const QSqlQuery& row) {
            if (!first)
                first = row.value(QStringLiteral("GENCHAN_ID")).toInt();
        });
    return ok && first && *first == process.GenChannel.GenChanId;
}

// ---------------------------------------------------------------------------
// general settings

bool TProcessStore::InsertGeneralSettings(const TCalibrator& process)
{
    // The statement runs once for each of the kGeneralSettingCount numbers, which
    // UpdateGeneralSettings uses as indexes into its thirteen values. Every row starts at 0.0, and
    // the real values come with UpdateGeneralSettings. PartyId must already be set.
    return Db.ExecuteForNumbers(
        QStringLiteral("INSERT INTO General_Sett_Table (PartyID, Param_Number, Param_Value, Deleted) VALUES "
                       "(:PartyID,:Param_Number,:Param_Value, :Deleted)"),
        kGeneralSettingCount, [&](int number) {
            return TSqlParams{{QStringLiteral("PartyID"), process.PartyId},
                              {QStringLiteral("Param_Number"), number},
                              {QStringLiteral("Param_Value"), 0.0},
                              {QStringLiteral("Deleted"), 0}};
        });
}

bool TProcessStore::UpdateGeneralSettings(const TCalibrator& process)
{
    const auto values = GeneralSettingValues(process);
    // Each row is matched by PartyID and Param_Number. A settings row that was never inserted is
    // not created here.
    return Db.ExecuteForNumbers(
        QStringLiteral("UPDATE General_Sett_Table SET Param_Value=:Param_Value where PartyID = :PartyID AND Param_Number=:Param_Number"),
        kGeneralSettingCount, [&](int number) {
            return TSqlParams{{QStringLiteral("Param_Value"), values[size_t(number)]},
                              {QStringLiteral("PartyID"), process.PartyId},
                              {QStringLiteral("Param_Number"), number}};
        });
}

bool TProcessStore::LoadGeneralSettings(TCalibrator& process)
{
    // Positional: the first thirteen rows by identifier, whatever their numbers say.
    TParamValues values;
    // "+ 0": the rows are found through the owner's index and sorted, not read by walking
    // the whole primary key in order.
    if (!Db.LoadParamValues(QStringLiteral("SELECT * FROM General_Sett_Table WHERE PartyID = :PartyID ORDER BY ID + 0"),
                         {{QStringLiteral("PartyID"), process.PartyId}}, QStringLiteral("Param_Value"),
                         kGeneralSettingCount, values))
        return false;
    // Reached only when the load succeeded. On failure the settings in process keep their previous
    // values.
    ApplyGeneralSettingValues(process, values);
    return true;
}

bool TProcessStore::DeleteGeneralSettings(TRowId partyId)
{
    // Only marks the rows. They stay in the table under the party's identifier.
    return Db.ExecuteForNumbers(
        QStringLiteral("UPDATE General_Sett_Table SET Deleted=:Deleted WHERE (PartyID=:PartyID) AND (Param_Number=:Param_Number)"),
        kGeneralSettingCount, [&](int number) {
            return TSqlParams{{QStringLiteral("Deleted"), 1},
                              {QStringLiteral("PartyID"), partyId},
                              {QStringLiteral("Param_Number"), number}};
        });
}

// ---------------------------------------------------------------------------
// the whole process

bool TProcessStore::LoadWholeProcess(TCalibrator& process, TRowId partyId)
{
    // All the reads below run while snapshot is alive, and it ends when the method returns.
    TReadSnapshot snapshot(Db);
    bool ok = LoadParty(process, partyId) && LoadGeneralSettings(process);
    // ManagerId 0 means no manager, so no lookup is made. A failed lookup stops the rest of the
    // load.
    if (ok && process.ManagerId != 0) {
        TManagerNames names;
        ok = TDirectoryStore(Db).LoadManager(process.ManagerId, names);
        if (ok) {
            process.General.ManagerFamily = names.Family;
            process.General.ManagerName = names.Name;
            process.General.ManagerPatronymic = names.Patronymic;
        }
    }
    if (ok && process.General.DeviceId != 0) {
        TDeviceTexts device;
        ok = TDirectoryStore(Db).LoadDevice(process.General.DeviceId, device);
        if (ok) {
            process.General.DeviceSerial = device.Serial;
            process.General.DeviceCertificate = device.Certificate;
        }
    }
    // A process with no stored channels or points has none: those of the process opened
    // before must not show in its protocol or be saved under it.
    if (ok) {
        // The lists are emptied only after the header and settings have loaded, so that
        // LoadChannels and LoadPoints below fill empty lists.
        process.Channels.clear();
        process.Points.clear();
    }
    TChannelStore channels(Db);
    // The generator channel is loaded by the GENCHAN_ID read from the row. Channels are loaded
    // before points.
    ok = ok && TDirectoryStore(Db).LoadGenChannel(process.GenChannel, process.GenChannel.GenChanId) &&
         channels.LoadChannels(process) && channels.LoadPoints(process);

    // The reference thermometer; the reference thermocouple stays reset.
    process.Etalons.clear();
    // Etalons is emptied before the failure check. A failed load therefore never leaves the
    // previous process's reference behind.
    TEtalon etalon;
    etalon.ResetThermistor();
    etalon.ResetThermocouple();
    if (!ok)
        return false;
    // Uses the EtrId read from settings position 12.
    if (!TReferenceStore(Db).LoadEtr(etalon, process.General.EtrId, process))
        return false;
    process.Etalons.push_back(etalon);
    // Registry is reset so that nothing of the previous process carries over into the registry
    // load.
    process.Registry = TProcessRegistry();
    return TRegistryStore(Db).LoadProcessRegistry(process);
}

// ---------------------------------------------------------------------------
// protocol numbers

std::optional<int> TProcessStore::TakeProtocolSerial()
{
    // Counted like the process numbers: the counter row is held by the taking transaction
    // until it ends, and the highest running number stored counts too.
    const auto taken = Db.SelectValue(
        QStringLiteral("UPDATE OR INSERT INTO Protocol_Number_Table (Counter_ID, Last_Number) VALUES (:Counter_ID, 1 + "
                       "MAXVALUE(COALESCE((SELECT Last_Number FROM Protocol_Number_Table WHERE Counter_ID = :Own_ID), 0), "
                       "COALESCE((SELECT MAX(Protocol_Serial) FROM Party_Table), 0))) MATCHING (Counter_ID) "
                       "RETURNING Last_Number"),
        {{QStringLiteral("Counter_ID"), 1}, {QStringLiteral("Own_ID"), 1}});
    // There is one counter row for the whole database, Counter_ID 1. Worked case: counter 7 and
    // highest stored Protocol_Serial 9 give 10. A failed statement or a NULL result gives no
    // number.
    if (!taken || taken->isNull())
        return std::nullopt;
    return taken->toInt();
}

std::optional<QString> TProcessStore::StoredProtocolNumber(TRowId partyId)
{
    // A NULL column reads as empty text, which is how no number yet is reported.
    const auto number = Db.SelectValue(QStringLiteral("SELECT Protocol_Number FROM Party_Table WHERE ID = :CurrentId"),
                                    {{QStringLiteral("CurrentId"), partyId}});
    if (!number)
        return std::nullopt;
    return number->toString();
}

// Counts the number in the process rows, with deleted and annulled ones included, and in
// Issued_Protocol_Table. RDB$DATABASE has exactly one row, so the two sub-counts come back as one
// sum.
std::optional<bool> TProcessStore::ProtocolNumberTaken(const QString& number)
{
    // A number once issued stays taken, also after its protocol was replaced.
    const auto count = Db.SelectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM Party_Table WHERE Protocol_Number = "
                                                     ":Number) + (SELECT COUNT(*) FROM Issued_Protocol_Table WHERE "
                                                     "Protocol_Number = :Issued) FROM RDB$DATABASE"),
                                   {{QStringLiteral("Number"), number}, {QStringLiteral("Issued"), number}});
    if (!count)
        return std::nullopt;
    return count->toInt() > 0;
}

bool TProcessStore::SetProtocolNumber(TRowId partyId, int serial, const QString& number, const QDate& issued,
                                      int* rowsAffected)
{
    // The WHERE clause keeps an existing number. A second call for the same process succeeds with
    // rowsAffected 0 and changes nothing. The typed null QVariants bind a NULL date or serial: a
    // date that is not valid or a serial of 0 or less stores NULL.
    return Db.Execute(QStringLiteral("UPDATE Party_Table SET Protocol_Number = :Number, Protocol_Serial = :Serial, "
                                  "Protocol_Date = :Issued WHERE ID = :CurrentId AND (Protocol_Number IS NULL OR "
                                  "Protocol_Number = '')"),
                   {{QStringLiteral("Number"), number},
                    {QStringLiteral("Issued"), issued.isValid() ? QVariant(issued) : QVariant(QMetaType(QMetaType::QDate))},
                    {QStringLiteral("Serial"), serial > 0 ? QVariant(serial) : QVariant(QMetaType(QMetaType::Int))},
                    {QStringLiteral("CurrentId"), partyId}},
                   rowsAffected);
}

bool TProcessStore::ClearProtocolNumber(TRowId partyId)
{
    int rows = 0;
    // Protocol_Date is left as it is. Success needs exactly one updated row, so an unknown
    // identifier gives false.
    return Db.Execute(QStringLiteral("UPDATE Party_Table SET Protocol_Number = NULL, Protocol_Serial = NULL WHERE ID = "
                                     ":CurrentId"),
                      {{QStringLiteral("CurrentId"), partyId}}, &rows) &&
           rows == 1;
}

bool TProcessStore::Annul(TRowId partyId, const QString& reason)
{
    int rows = 0;
    // Annulled = 0 in the WHERE clause makes a second annul update no row and return false. The
    // first reason is kept.
    return Db.Execute(QStringLiteral("UPDATE Party_Table SET Annulled = 1, Annul_Reason = :Reason WHERE ID = :CurrentId "
                                     "AND Annulled = 0"),
                      {{QStringLiteral("Reason"), reason}, {QStringLiteral("CurrentId"), partyId}}, &rows) &&
           rows == 1;
}

bool TProcessStore::DeleteProcess(TRowId partyId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // The process row and its settings are only marked; channels and points go for good.
        TChannelStore channels(Db);
        // && stops at the first step that fails. The process row is marked last, after its
        // settings, channels and points have been handled.
        return DeleteGeneralSettings(partyId) && channels.RemoveChannelsOfParty(partyId) && channels.DeletePointsOfParty(partyId) &&
               MarkPartyDeleted(partyId);
    });
}

bool TProcessStore::MarkPartyDeleted(TRowId partyId)
{
    // Sets only the Deleted mark. The row and its protocol number stay, so ProtocolNumberTaken
    // still finds the number.
    return Db.Execute(QStringLiteral("UPDATE Party_Table SET Deleted=:Deleted WHERE ID=:PartyNo"),
                   {{QStringLiteral("Deleted"), 1}, {QStringLiteral("PartyNo"), partyId}});
}

// ---------------------------------------------------------------------------
// the process list

TDateTime PartyFilterThresholdDate()
{
    // Parsed with an explicit format, so the result does not depend on the locale.
    return ToDayCount(QDate::fromString(QStringLiteral("01.01.2012"), QStringLiteral("dd.MM.yyyy")));
}

QString PartyFilterStatement(TPartyFilter& filter, TSqlParams& params)
{
    // Only fixed fragments make up the text; every value is bound.
    QString sql = QStringLiteral("SELECT * from PARTY_TABLE where Deleted=:Deleted AND Annulled = 0 AND DEVICE_TYPE=:Device_Type");
    // PartyNumber 0 adds no condition.
    if (filter.PartyNumber != 0) {
        sql += QStringLiteral(" AND Party_Number=:Party_Number");
        params.push_back({QStringLiteral("Party_Number"), filter.PartyNumber});
    }
    const TDateTime threshold = PartyFilterThresholdDate();
    // Each bound is added only when its date is on or after the threshold. Worked case: BeginDate
    // 1 March 2011 and EndDate 1 March 2015 give only PARTYDATE <= 2015-03-01.
    if (filter.ByDate) {
        if (filter.BeginDate >= threshold) {
            sql += QStringLiteral(" AND PARTYDATE >=:Begin_Date");
            params.push_back({QStringLiteral("Begin_Date"), FromDayCount(filter.BeginDate)});
        }
        if (filter.EndDate >= threshold) {
            sql += QStringLiteral(" AND PARTYDATE <=:End_Date");
            params.push_back({QStringLiteral("End_Date"), FromDayCount(filter.EndDate)});
        }
    } else {
        // filter is passed by reference, so with the date condition off the caller's BeginDate is
        // overwritten with the threshold.
        filter.BeginDate = threshold;
    }
    if (filter.ByProcess) {
        // Values of 0 or less add no condition, even with ByProcess on.
        if (filter.ProcessType > 0) {
            sql += QStringLiteral(" AND PROCESS_TYPE =:Process_Type");
            params.push_back({QStringLiteral("Process_Type"), int(filter.ProcessType)});
        }
        if (filter.ProcessKind > 0) {
            sql += QStringLiteral(" AND PROCESS_KIND =:Process_Kind");
            params.push_back({QStringLiteral("Process_Kind"), int(filter.ProcessKind)});
        }
    }
    switch (filter.Order) {
    case 0: sql += QStringLiteral(" ORDER BY ID"); break;
    case 1: sql += QStringLiteral(" ORDER BY ID DESC"); break;
    case 2: sql += QStringLiteral(" ORDER BY PARTYDATE, PARTYTIME"); break;
    case 3: sql += QStringLiteral(" ORDER BY PARTYDATE DESC, PARTYTIME DESC"); break;
    // An Order outside 0 to 3 adds no ORDER BY, and the rows come in the database's own order.
    default: break;
    }
    return sql;
}

bool TProcessStore::ListParties(TBrowseQuery& list, int deviceType)
{
    // Sorted newest first by identifier. ID is passed to OpenList as the key column.
    return Db.OpenList(list,
                      QStringLiteral("select * from PARTY_TABLE where Deleted=:Deleted AND Annulled = 0 AND "
                                     "DEVICE_TYPE=:Device_Type ORDER BY ID DESC"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), deviceType}}, QStringLiteral("ID"));
}

bool TProcessStore::ListPartiesFiltered(TBrowseQuery& list, TPartyFilter& filter, int deviceType)
{
    // These two values must be bound before PartyFilterStatement appends its own, because the base
    // text always uses them.
    TSqlParams params{{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), deviceType}};
    const QString sql = PartyFilterStatement(filter, params);
    Db.OpenList(list, sql, params, QStringLiteral("ID"));   // a failed query leaves the list closed; reported as done
    return true;
}

/*
 * Stores a process read from a file: ImportProcess adds it as a new process, UpdateProcess writes
 * the parts of the file the operator may change over a stored process, and StoreRegistryParts
 * writes the registry-of-verifications details that both of them need. Operators, units, reference
 * thermometers, thermocouple certificates and shared generation channels named by the file are
 * matched to directory entries by value, and a new entry is added when none matches. Both actions
 * first refuse a file the program cannot hold (DocumentRefusal). They then do all their writing
 * inside one RunStoreUnit body, so an attempt that fails leaves no rows behind. The update also
 * reads and checks the stored process inside that body.
 */
#include "process/process_document.h"

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "evaluation/channel_data.h"
#include "process/process_history.h"

#include <set>

namespace {

// Two thermometer records match on name, coefficients and certificate only. A file that differs
// only in other fields, such as its registry details, reuses the directory entry;
// StoreRegistryParts writes those details to that entry's id.
bool SameThermometer(const TRefThermistorRec& a, const TRefThermistorRec& b)
{
    return a.Name == b.Name && a.Coeffs == b.Coeffs && a.Certificate == b.Certificate;
}

bool SameThermocouple(const TRefThermocoupleCertRec& a, const TRefThermocoupleCertRec& b)
{
    if (a.Type != b.Type || a.Serial != b.Serial || a.PointCount != b.PointCount || !(a.Certificate == b.Certificate))
        return false;
    // Only the first PointCount table entries are compared, and never more than kRefTcMaxPoints,
    // so values past the count cannot make two certificates differ. For example, with PointCount 3
    // only entries 0, 1 and 2 count.
    for (int k = 0; k < a.PointCount && k < kRefTcMaxPoints; ++k)
        if (a.Table[size_t(k)] != b.Table[size_t(k)])
            return false;
    return true;
}

bool SameGenChannel(const TChannelGenerate& a, const TChannelGenerate& b)
{
    // Matches by the listed fields only. GenChanId and Registry are not compared, so a stored row
    // with another id and other registry details still counts as the same channel.
    return a.ChannelType == b.ChannelType && a.Signal == b.Signal && a.Serial == b.Serial && a.VoltRange == b.VoltRange
        && a.CurrentType == b.CurrentType && a.ResistRange == b.ResistRange && a.RtdType == b.RtdType
        && a.RtdNominal == b.RtdNominal && a.TcType == b.TcType && a.TcjChannel == b.TcjChannel
        && a.GenValue == b.GenValue && a.Certificate == b.Certificate;
}

bool SameMeasures(const TMIRTMeasureVector& a, const TMIRTMeasureVector& b)
{
    // Readings match when each point has the same number of samples, the same sample values, cold
    // junction and maximum deviation. UpdateProcess uses this to refuse a file that would change
    // the readings.
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].Samples.size() != b[k].Samples.size() || a[k].ColdJunction != b[k].ColdJunction
            || a[k].MaxDeviation != b[k].MaxDeviation)
            return false;
        for (size_t s = 0; s < a[k].Samples.size(); ++s)
            if (a[k].Samples[s].Value != b[k].Samples[s].Value)
                return false;
    }
    return true;
}

// Directory entries are found by value and added when the database has none like them.
// 0 when the database failed.
int OperatorId(TDatabase& db, const TManagerNames& names)
{
    // Scans the whole pick list and loads each entry. An entry that fails to load is skipped; it
    // does not fail the search.
    for (int id : TDirectoryStore(db).ManagerPickList().Ids) {
        TManagerNames stored;
        if (TDirectoryStore(db).LoadManager(id, stored) && stored.Family == names.Family && stored.Name == names.Name
            && stored.Patronymic == names.Patronymic)
            return id;
    }
    // No entry matched, so the names are added as a new entry and InsertManager fills in its id.
    // The result is 0 only when the insert failed.
    int id = 0;
    return TDirectoryStore(db).InsertManager(names, &id) ? id : 0;
}

int UnitId(TDatabase& db, const TCalibrator& process, const TDeviceTexts& texts)
{
    // Same pattern as OperatorId: the pick list is the one for this process, and an entry matches
    // on serial, commentary and certificate.
    for (int id : TDirectoryStore(db).DevicePickList(process).Ids) {
        TDeviceTexts stored;
        if (TDirectoryStore(db).LoadDevice(id, stored) && stored.Serial == texts.Serial && stored.Commentary == texts.Commentary &&
            stored.Certificate == texts.Certificate)
            return id;
    }
    int id = 0;
    return TDirectoryStore(db).InsertDevice(process, texts, &id) ? id : 0;
}

int ThermometerId(TDatabase& db, const TCalibrator& process, const TRefThermistorRec& thermometer)
{
    for (int id : TReferenceStore(db).EtrPickList().Ids) {
        TEtalon stored;
        if (TReferenceStore(db).LoadEtr(stored, id, process) && SameThermometer(stored.Thermistor, thermometer))
            return id;
    }
    TEtalon record;
    record.Thermistor = thermometer;
    // InsertEtr fills record.EtrId, which is returned as the new entry's id.
    return TReferenceStore(db).InsertEtr(record) ? record.EtrId : 0;
}

int ThermocoupleId(TDatabase& db, const TCalibrator& process, const TRefThermocoupleCertRec& thermocouple)
{
    for (int id : TReferenceStore(db).EtcPickList().Ids) {
        TEtalon stored;
        if (TReferenceStore(db).LoadEtc(stored, id, process) && SameThermocouple(stored.Thermocouple, thermocouple))
            return id;
    }
    TEtalon record;
    record.Thermocouple = thermocouple;
    // InsertEtc fills record.EtcId, which is returned as the new entry's id.
    return TReferenceStore(db).InsertEtc(record) ? record.EtcId : 0;
}

int GenChannelId(TDatabase& db, TCalibrator& process)
{
    // Only channels listed for the process's DeviceType are candidates.
    for (int id : TDirectoryStore(db).GenChannelPickList(process.DeviceType).Ids) {
        TChannelGenerate stored;
        if (TDirectoryStore(db).LoadGenChannel(stored, id) && SameGenChannel(stored, process.GenChannel))
            return id;
    }
    // On insert, the new id is written into process.GenChannel.GenChanId, and that field is what
    // is returned.
    return TDirectoryStore(db).InsertGenChannel(process.GenChannel, process.DeviceType) ? process.GenChannel.GenChanId : 0;
}

// The first thing of a read document the program cannot hold or tell apart, as the
// operator's message naming the limit; empty when the document fits. Checked before
// anything is stored.
QString DocumentRefusal(const TCalibrator& p)
{
    // Checks run in a fixed order and the first failure is reported: channel count, point count,
    // then each channel in turn, then point numbers.
    if (p.Channels.size() > size_t(kMaxResultChannels))
        return QStringLiteral("в файле %1 каналов, программа обрабатывает не более %2 каналов процесса")
            .arg(p.Channels.size())
            .arg(kMaxResultChannels);
    if (p.Points.size() > size_t(kMaxResultPoints))
        return QStringLiteral("в файле %1 точек, программа обрабатывает не более %2 точек процесса")
            .arg(p.Points.size())
            .arg(kMaxResultPoints);
    std::set<int> channelNumbers;
    for (size_t i = 0; i < p.Channels.size(); ++i) {
        const TMeasureChannel& c = p.Channels[i];
        // std::set::insert fails on a repeat. For example, channels numbered 1, 2, 1 are refused
        // at index 2, naming number 1.
        if (!channelNumbers.insert(c.ChannelNumber).second)
            return QStringLiteral("поле process.channels[%1].number: номер канала %2 уже есть в процессе, номера каналов "
                                  "не повторяются")
                .arg(i)
                .arg(c.ChannelNumber);
        if (c.Measures.size() > size_t(kMaxResultPoints))
            return QStringLiteral("поле process.channels[%1].measurements: %2 точек, программа обрабатывает не более %3 "
                                  "точек процесса")
                .arg(i)
                .arg(c.Measures.size())
                .arg(kMaxResultPoints);
        for (size_t k = 0; k < c.Measures.size(); ++k)
            if (c.Measures[k].Samples.size() > size_t(kMaxPointReadings))
                return QStringLiteral("поле process.channels[%1].measurements[%2].samples: %3 отсчетов, в точке не более "
                                      "%4 отсчетов")
                    .arg(i)
                    .arg(k)
                    .arg(c.Measures[k].Samples.size())
                    .arg(kMaxPointReadings);
    }
    std::set<int> pointNumbers;
    // Point numbers must be unique just as channel numbers are: the file's second point with a
    // number already seen is named.
    for (size_t k = 0; k < p.Points.size(); ++k)
        if (!pointNumbers.insert(p.Points[k].PointNumber).second)
            return QStringLiteral("поле process.points[%1].number: номер точки %2 уже есть в процессе, номера точек не "
                                  "повторяются")
                .arg(k)
                .arg(p.Points[k].PointNumber);
    return QString();
}


// The directory references of the channels, by value.
bool ResolveChannelReferences(TDatabase& db, TCalibrator& process, const TProcessRelations& relations)
{
    // Relations are paired with channels by index, and the relation vectors may be shorter than
    // Channels; a missing or null entry means the channel has no reference.
    for (size_t i = 0; i < process.Channels.size(); ++i) {
        TMeasureChannel& c = process.Channels[i];
        // Both references are cleared first, so a channel keeps no identifier it had before
        // resolution.
        c.EtalonRef = 0;
        c.EtalonNumber = 0;
        if (i < relations.ChannelThermometers.size() && relations.ChannelThermometers[i]) {
            const int id = ThermometerId(db, process, *relations.ChannelThermometers[i]);
            // Stops at the first lookup that fails. Channels after this one keep their old
            // references, so the caller must discard the process state.
            if (id == 0)
                return false;
            c.EtalonRef = id;
        }
        if (i < relations.ChannelThermocouples.size() && relations.ChannelThermocouples[i]) {
            const int id = ThermocoupleId(db, process, *relations.ChannelThermocouples[i]);
            if (id == 0)
                return false;
            c.EtalonNumber = id;
        }
    }
    return true;
}

bool ResolveOperatorAndUnit(TDatabase& db, TCalibrator& process, const TProcessRelations& relations)
{
    // Both identifiers are cleared first, so a relation the file leaves out leaves the process
    // with no operator or no unit.
    process.ManagerId = 0;
    process.General.DeviceId = 0;
    if (relations.Operator) {
        const int id = OperatorId(db, *relations.Operator);
        if (id == 0)
            return false;
        process.ManagerId = id;
    }
    if (relations.Unit) {
        const int id = UnitId(db, process, *relations.Unit);
        if (id == 0)
            return false;
        process.General.DeviceId = id;
    }
    return true;
}

TStoreOutcome Refusal(const QString& text)
{
    // A refusal has no engine reason: nothing was tried in the database.
    TStoreOutcome outcome;
    outcome.What = text;
    outcome.Refused = true;
    return outcome;
}

TStoreOutcome Failure(const TDatabase& database, const QString& what)
{
    TStoreOutcome outcome;
    outcome.What = what;
    // A failure carries the engine's last message for the operator and the log; Refused stays
    // false.
    outcome.EngineReason = database.LastError();
    return outcome;
}

// The first thing of the document that does not describe stored process `stored` (whose
// generation channel is in the store when `storedHasGenChannel`), as "поле …: why"; empty
// when the document describes it.
QString DocumentMismatch(const TCalibrator& stored, bool storedHasGenChannel, const TCalibrator& document,
                         const TProcessRelations& relations)
{
    auto mismatch = [](const QString& field, const QString& why) { return QStringLiteral("поле %1: %2").arg(field, why); };
    // The checks run in order and the first one that fails is named: device type, origin, counts,
    // each channel's number and readings, point numbers, generation channel, then the process's
    // own thermometer copy.
    if (document.DeviceType != stored.DeviceType)
        return mismatch(QStringLiteral("process.device_type"), QStringLiteral("тип прибора процесса не меняется"));
    if (document.ArchiveSource != stored.ArchiveSource || document.General.ArchiveKind != stored.General.ArchiveKind)
        return mismatch(QStringLiteral("process.archive_source"), QStringLiteral("происхождение процесса не меняется"));
    // The counts must match because TakeOverEditable and WriteUpdated pair the file's channels and
    // points with the stored ones by index.
    if (document.Channels.size() != stored.Channels.size())
        return mismatch(QStringLiteral("process.channels"), QStringLiteral("в процессе %1 каналов, в файле %2")
                                                                .arg(stored.Channels.size())
                                                                .arg(document.Channels.size()));
    if (document.Points.size() != stored.Points.size())
        return mismatch(QStringLiteral("process.points"), QStringLiteral("в процессе %1 точек, в файле %2")
                                                              .arg(stored.Points.size())
                                                              .arg(document.Points.size()));
    for (size_t i = 0; i < stored.Channels.size(); ++i) {
        const QString field = QStringLiteral("process.channels[%1]").arg(i);
        if (document.Channels[i].ChannelNumber != stored.Channels[i].ChannelNumber)
            return mismatch(field + QStringLiteral(".number"), QStringLiteral("номер канала не меняется"));
        if (!SameMeasures(document.Channels[i].Measures, stored.Channels[i].Measures))
            return mismatch(field + QStringLiteral(".measurements"),
                            QStringLiteral("показания прибора не меняются командой update"));
    }
    for (size_t k = 0; k < stored.Points.size(); ++k)
        if (document.Points[k].PointNumber != stored.Points[k].PointNumber)
            return mismatch(QStringLiteral("process.points[%1].number").arg(k), QStringLiteral("номер точки не меняется"));
    // Only a process that owns a stored generation channel may change its values.
    const bool ownsGen = OwnsGenChannel(stored) && stored.GenChannel.GenChanId != 0;
    // A shared channel cannot be added, removed or given other values by an update.
    if (!ownsGen && relations.HasGenChannel != storedHasGenChannel)
        return mismatch(QStringLiteral("process.generation_channel"), QStringLiteral("общий канал генерации не меняется"));
    if (!ownsGen && relations.HasGenChannel && !SameGenChannel(document.GenChannel, stored.GenChannel))
        return mismatch(QStringLiteral("process.generation_channel"), QStringLiteral("общий канал генерации не меняется"));
    // An owned generation channel cannot be dropped; the file must give one.
    if (ownsGen && !relations.HasGenChannel)
        return mismatch(QStringLiteral("process.generation_channel"), QStringLiteral("у процесса есть свой канал генерации"));
    // When the process has its own stored copy, the file must name a thermometer. WriteUpdated
    // relies on this to dereference relations.Thermometer.
    if (OwnsReferenceCopy(stored) && stored.General.EtrId != 0 && !stored.Etalons.empty() && !relations.Thermometer)
        return mismatch(QStringLiteral("process.reference_thermometer"),
                        QStringLiteral("у процесса есть своя копия эталонного термометра"));
    return QString();
}

// What the operator may change, taken over from the document onto the stored process; the
// identifiers, stages and readings stay the stored ones.
void TakeOverEditable(TCalibrator& stored, const TCalibrator& document)
{
    // Protocol.Number is not taken over, so a number in the file never reaches the store;
    // UpdateProcess only warns about it.
    stored.Commentary = document.Commentary;
    stored.PartyDateTime = document.PartyDateTime;
    stored.Protocol.Owner = document.Protocol.Owner;
    stored.Protocol.Procedure = document.Protocol.Procedure;
    stored.CommonEtalon = document.CommonEtalon;
    TGeneralSettings& g = stored.General;
    const TGeneralSettings& d = document.General;
    g.ProcessType = d.ProcessType;
    g.ProcessKind = d.ProcessKind;
    g.AirTemperature = d.AirTemperature;
    g.Humidity = d.Humidity;
    g.Pressure = d.Pressure;
    g.SampleCount = d.SampleCount;
    g.Uncertainty = d.Uncertainty;
    // How the registry knows the unit and the generation channel: a type number the
    // document leaves out is not written (StoreRegistryParts), so the stored one stays.
    g.DeviceRegistry = d.DeviceRegistry;
    stored.GenChannel.Registry = document.GenChannel.Registry;
    // Precondition: the file has as many channels and points as the stored process. Each channel
    // is taken whole from the file, references and settings included, except its ChanId, Stage and
    // readings.
    for (size_t i = 0; i < stored.Channels.size(); ++i) {
        TMeasureChannel replaced = document.Channels[i];
        replaced.ChanId = stored.Channels[i].ChanId;
        replaced.Stage = stored.Channels[i].Stage;
        replaced.Measures = stored.Channels[i].Measures;
        stored.Channels[i] = std::move(replaced);
    }
    for (size_t k = 0; k < stored.Points.size(); ++k) {
        // A point keeps its own row id, process and stage, so UpdatePoint writes over the same
        // row.
        TTemperPointSettings replaced = document.Points[k];
        replaced.Id = stored.Points[k].Id;
        replaced.PartyId = stored.Points[k].PartyId;
        replaced.Stage = stored.Points[k].Stage;
        stored.Points[k] = replaced;
    }
}

// The directory entries, the process's own generation channel and reference thermometer,
// channels, points, general settings and the process row of `stored` written over what is
// stored, inside the caller's unit. `ownedThermometer`: the process had a reference
// thermometer copy of its own before the document changed its type or kind.
bool WriteUpdated(TDatabase& database, TCalibrator& stored, const TCalibrator& document, const TProcessRelations& relations,
                  bool ownedThermometer)
{
    TGeneralSettings& g = stored.General;
    // Computed before any field of stored changes.
    const bool ownsGen = OwnsGenChannel(stored) && stored.GenChannel.GenChanId != 0;
    bool ok = ResolveOperatorAndUnit(database, stored, relations) && ResolveChannelReferences(database, stored, relations);
    // The owned channel takes the file's values under its existing id, so the process row's
    // reference to it stays valid.
    if (ok && ownsGen) {
        const int32_t id = stored.GenChannel.GenChanId;
        stored.GenChannel = document.GenChannel;
        stored.GenChannel.GenChanId = id;
        ok = TDirectoryStore(database).UpdateGenChannel(stored.GenChannel, stored.DeviceType, id);
    }
    // Here Etalons is not empty and relations.Thermometer is set: UpdateProcess computes
    // ownedThermometer with the same condition DocumentMismatch checks.
    if (ok && ownedThermometer) {
        // The process's own copy changes in place; no other process uses it.
        stored.Etalons.front().Thermistor = *relations.Thermometer;
        ok = TReferenceStore(database).UpdateEtr(stored.Etalons.front());
    } else if (ok) {
        // Otherwise the reference is resolved afresh; a file without a thermometer leaves the
        // process with none.
        g.EtrId = 0;
        if (relations.Thermometer && OwnsReferenceCopy(stored)) {
            // A process that keeps a copy of its own gets one, never a directory entry:
            // the copy goes with the process when it is deleted.
            TEtalon copy;
            copy.Thermistor = *relations.Thermometer;
            ok = TReferenceStore(database).InsertEtr(copy);
            g.EtrId = copy.EtrId;
        } else if (relations.Thermometer) {
            const int id = ThermometerId(database, stored, *relations.Thermometer);
            ok = id != 0;
            g.EtrId = id;
        }
    }
    // The ok && chain stops writing after the first failure, and the caller's unit then stores
    // nothing.
    for (const TMeasureChannel& channel : stored.Channels)
        ok = ok && TChannelStore(database).UpdateChannel(channel, stored);
    for (const TTemperPointSettings& point : stored.Points)
        ok = ok && TChannelStore(database).UpdatePoint(point, point.Id);
    ok = ok && TProcessStore(database).UpdateGeneralSettings(stored);
    // Only these process row columns are rewritten. The generation channel column is not among
    // them: a shared channel cannot change here, and an owned one keeps its id.
    for (int column : {PartyColumnDate, PartyColumnTime, PartyColumnCommentary, PartyColumnManager, PartyColumnDevice,
                       PartyColumnCommonEtalon, PartyColumnProcessType, PartyColumnProcessKind, PartyColumnOwner,
                       PartyColumnProcedure})
        ok = ok && TProcessStore(database).UpdatePartyColumn(stored, column, stored.PartyId);
    // The registry kind and marks come from the file and are written by StoreRegistryParts
    // together with the other registry details.
    stored.Registry = document.Registry;
    return ok && StoreRegistryParts(database, stored, relations);
}

} // namespace

TStoreOutcome ImportProcess(TDatabase& database, TCalibrator& process, const TProcessRelations& relations,
                            QStringList& warnings)
{
    // Refused before any unit runs, so nothing is written for a file the program cannot hold.
    if (const QString refusal = DocumentRefusal(process); !refusal.isEmpty())
        return Refusal(refusal);
    // Every attempt starts from the document as read: an attempt that lost a conflict with
    // another workstation leaves nothing of itself in the process.
    const TCalibrator document = process;
    QStringList noted;
    // No process is passed to RunStoreUnit; the body itself restores the process from the file
    // copy on each attempt.
    const bool stored = RunStoreUnit(database, nullptr, [&] {
        process = document;
        // Notes from a failed attempt are dropped, so only the notes of the stored attempt reach
        // the operator.
        noted.clear();
        // The process row is inserted before the column writes below, which use process.PartyId.
        bool ok = ResolveOperatorAndUnit(database, process, relations) && ResolveChannelReferences(database, process, relations)
               && TProcessStore(database).InsertPartyWithSettings(process);
        if (ok) {
            ok = TProcessStore(database).UpdatePartyColumn(process, PartyColumnDevice, process.PartyId) &&
                 TProcessStore(database).UpdatePartyColumn(process, PartyColumnOwner, process.PartyId) &&
                 TProcessStore(database).UpdatePartyColumn(process, PartyColumnProcedure, process.PartyId);
        }
        // A protocol printed elsewhere keeps its number, unless this database gave that number
        // to another protocol: then the process is numbered anew at its first print here.
        if (ok && !process.Protocol.Number.isEmpty()) {
            // An empty optional is a database error and fails the unit; true means another process
            // already holds that number.
            const auto taken = TProcessStore(database).ProtocolNumberTaken(process.Protocol.Number);
            ok = taken.has_value();
            if (ok && *taken) {
                noted << QStringLiteral("номер протокола %1 уже выдан в этой базе; процессу будет присвоен новый номер "
                                        "при первой печати")
                             .arg(process.Protocol.Number);
                process.Protocol.Number.clear();
            } else if (ok) {
                // Exactly one row must take the number; any other row count fails the unit.
                int rows = 0;
                ok = TProcessStore(database).SetProtocolNumber(process.PartyId, 0, process.Protocol.Number,
                                                                    process.Protocol.IssueDate, &rows) && rows == 1;
            }
        }
        if (ok && relations.HasGenChannel) {
            // An owned generation channel is always inserted as a new row. A shared one is found
            // by value, or added when none matches.
            const int id = OwnsGenChannel(process) ? (TDirectoryStore(database).InsertGenChannel(process.GenChannel, process.DeviceType)
                                                          ? process.GenChannel.GenChanId
                                                          : 0)
                                                   : GenChannelId(database, process);
            ok = id != 0;
            if (ok) {
                process.GenChannel.GenChanId = id;
                ok = TProcessStore(database).UpdatePartyColumn(process, PartyColumnGenChannel, process.PartyId);
            }
        }
        // Cleared before the thermometer step, so the process holds only the reference that this
        // attempt stores.
        process.Etalons.clear();
        process.General.EtrId = 0;
        if (ok && relations.Thermometer) {
            TEtalon record;
            record.Thermistor = *relations.Thermometer;
            int id = 0;
            // An owned copy is always a new row and never a directory entry. Otherwise the
            // directory is searched by value.
            if (OwnsReferenceCopy(process))
                id = TReferenceStore(database).InsertEtr(record) ? record.EtrId : 0;
            else
                id = ThermometerId(database, process, *relations.Thermometer);
            ok = id != 0;
            if (ok) {
                process.General.EtrId = id;
                // The record is given the stored id, so Etalons matches the row the process refers
                // to.
                record.EtrId = process.General.EtrId;
                process.Etalons = {record};
            }
        }
        // Readings are inserted only after the channel references are resolved. General settings
        // are written after EtrId is set, and the history row is written last, with no earlier
        // state to compare against.
        return ok && InsertReadings(database, process) && TProcessStore(database).UpdateGeneralSettings(process) &&
               StoreRegistryParts(database, process, relations) &&
               WriteProcessHistory(database, HistoryAction::ImportJson, process, ProcessChanges(nullptr, process));
    });
    if (!stored) {
        // The process returns to the file's values, so it keeps no identifiers of rows the failed
        // unit did not store.
        process = document;
        return Failure(database, QStringLiteral("Процесс не записан в базу данных"));
    }
    // Notes are passed on only after the unit is stored.
    warnings << noted;
    TStoreOutcome outcome;
    outcome.Stored = true;
    return outcome;
}

TStoreOutcome UpdateProcess(TDatabase& database, TRowId partyId, const TCalibrator& document,
                            const TProcessRelations& relations, const QString& reason, QStringList& warnings)
{
    if (const QString refusal = DocumentRefusal(document); !refusal.isEmpty())
        return Refusal(refusal);
    // The stored process is read and checked inside the unit: what another workstation
    // stored meanwhile is what the document is checked against.
    std::optional<TStoreOutcome> refused;
    TCalibrator stored;
    QString numberBefore;   // an amendment takes the number from the process
    const bool updated = RunStoreUnit(database, nullptr, [&] {
        // Each attempt starts empty, so a refusal or a load from an earlier attempt cannot leak
        // into this one.
        refused.reset();
        stored = TCalibrator();
        const TStoreOutcome loaded = LoadProcess(database, stored, partyId);
        // A process that is missing or deleted becomes the outcome. Any other load failure is a
        // database failure and is reported below.
        if (!loaded) {
            if (loaded.NotFound)
                refused = loaded;
            return false;
        }
        // The stored process has a generation channel in the store when its GenChanId is not 0.
        if (const QString mismatch = DocumentMismatch(stored, stored.GenChannel.GenChanId != 0, document, relations);
            !mismatch.isEmpty()) {
            refused = Refusal(mismatch);
            return false;
        }
        // The state before the file is applied is kept so that ProcessChanges can list what the
        // update alters.
        const TCalibrator before = stored;
        // Captured before AmendIssuedProtocol, which may take the number from the process.
        numberBefore = stored.Protocol.Number;
        // Decided before TakeOverEditable changes the process type and kind; WriteUpdated needs to
        // know what the process owned before that change.
        const bool ownedThermometer = OwnsReferenceCopy(stored) && stored.General.EtrId != 0 && !stored.Etalons.empty();
        TakeOverEditable(stored, document);
        if (!WriteUpdated(database, stored, document, relations, ownedThermometer))
            return false;
        const std::vector<THistoryChange> changes = ProcessChanges(&before, stored);
        QString issued;
        if (!AmendIssuedProtocol(database, stored, changes, reason, issued)) {
            // A non-empty number means the change alters an issued protocol and no reason was
            // given. The outcome is then a refusal naming the protocol; an empty number means a
            // database error.
            if (!issued.isEmpty()) {
                TStoreOutcome needsReason;
                needsReason.Refused = true;
                needsReason.ReasonNeededFor = issued;
                refused = needsReason;
            }
            return false;
        }
        // No history row is written when nothing changed.
        return changes.empty() || WriteProcessHistory(database, HistoryAction::Update, stored, changes, reason);
    });
    // A refusal is reported in place of the generic failure, since it tells the operator what to
    // change.
    if (refused)
        return *refused;
    if (!updated)
        return Failure(database, QStringLiteral("Процесс не изменен"));
    // A protocol number is given once, on the first print, and is not changed here.
    if (!document.Protocol.Number.isEmpty() && document.Protocol.Number != numberBefore)
        warnings << QStringLiteral("номер протокола не меняется: у процесса %1")
                        .arg(numberBefore.isEmpty() ? QStringLiteral("нет номера") : QStringLiteral("номер ") + numberBefore);
    TStoreOutcome outcome;
    outcome.Stored = true;
    return outcome;
}

bool StoreRegistryParts(TDatabase& database, TCalibrator& process, const TProcessRelations& relations)
{
    TRegistryStore store(database);
    // The kind and marks are written only when the process's Registry is marked Stored.
    if (process.Registry.Stored && !store.SaveKindAndMarks(process))
        return false;
    for (TMeasureChannel& channel : process.Channels) {
        // A channel with no instrument type name has no registry details to write.
        if (channel.Registry.Type.Name.isEmpty())
            continue;
        // The instrument type is found or added first, then the channel's registry details are
        // saved.
        if (!store.FindOrAddInstrumentType(channel.Registry.Type) || !store.SaveChannelRegistry(channel))
            return false;
    }
    const auto save = [&store](TRegistryReferenceKind kind, int id, const TReferenceRegistry& registry) {
        // Nothing is written when there is no row (id 0 or less) or the type number is blank after
        // trimming. For example, "  " trims to empty, so the stored details stay.
        return id <= 0 || registry.TypeNumber.trimmed().isEmpty() || store.SaveReferenceRegistry(kind, id, registry);
    };
    bool ok = true;
    // The process's own thermometer is written under General.EtrId.
    if (relations.Thermometer)
        ok = save(TRegistryReferenceKind::Thermometer, process.General.EtrId, relations.Thermometer->Registry);
    // Relations are paired with channels by index, as in ResolveChannelReferences; the loop stops
    // at the first failed write.
    for (size_t i = 0; ok && i < process.Channels.size(); ++i) {
        if (i < relations.ChannelThermometers.size() && relations.ChannelThermometers[i])
            ok = save(TRegistryReferenceKind::Thermometer, process.Channels[i].EtalonRef, relations.ChannelThermometers[i]->Registry);
        if (ok && i < relations.ChannelThermocouples.size() && relations.ChannelThermocouples[i])
            ok = save(TRegistryReferenceKind::Thermocouple, process.Channels[i].EtalonNumber, relations.ChannelThermocouples[i]->Registry);
    }
    // The generation channel's and the unit's registry details are written last, under their own
    // row ids.
    return ok && save(TRegistryReferenceKind::GenerationChannel, process.GenChannel.GenChanId, process.GenChannel.Registry) &&
           save(TRegistryReferenceKind::CalibratorUnit, process.General.DeviceId, process.General.DeviceRegistry);
}

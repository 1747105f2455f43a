/*
 * Stores each change to a directory record (reference thermometers and thermocouples, measuring
 * and generation channels, points, operators, calibrator units, a process's general settings and
 * instrument types) in one database unit, together with its history entry. Every write action
 * passes Store a body that writes through the store classes and fills the record's field lists
 * before and after. Store compares those lists with FieldChanges and appends one history entry.
 * When a standard is edited, Store also amends the issued protocols whose process used it, which
 * needs a reason. Once the unit has stored, the action updates the caller's in-memory process and
 * announces the change; on failure it restores any id the attempt had written into the caller's
 * record.
 */
#include "process/record_actions.h"

#include "db/channel_store.h"
#include "db/database.h"
#include "db/history_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "evaluation/point_evaluation.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/process_actions.h"
#include "process/process_history.h"

#include <algorithm>

namespace {

// A record with both its thermistor and its thermocouple part reset. Loads and new records start
// from this, so any field the store does not fill is empty rather than a leftover.
TEtalon EmptyEtalon()
{
    TEtalon record;
    record.ResetThermistor();
    record.ResetThermocouple();
    return record;
}

// Position of the process channel stored under `chanId`; -1 when the process holds none.
int ChannelPosition(const TCalibrator& process, TRowId chanId)
{
    // Matches on the stored row id, not the channel number; the first match wins.
    const auto found = std::find_if(process.Channels.begin(), process.Channels.end(),
                                    [chanId](const TMeasureChannel& channel) { return channel.ChanId == chanId; });
    return found == process.Channels.end() ? -1 : int(found - process.Channels.begin());
}

// The number of the type of a reference instrument as a measuring instrument ("12345-06"),
// kept beside the instrument by the registry store; empty when none is stored.
QString StoredTypeNumber(TDatabase& database, TRegistryReferenceKind kind, int id)
{
    // Nothing stored and a registry entry with an empty type number both give an empty string.
    const auto registry = TRegistryStore(database).ReferenceRegistry(kind, id);
    return registry ? registry->TypeNumber : QString();
}

// Writes the type number of a reference instrument inside the caller's unit; whatever else
// the registry keeps of the instrument stays as it is. An instrument with no type number
// stored and none given gets no row.
bool SaveTypeNumber(TDatabase& database, TRegistryReferenceKind kind, int id, const QString& typeNumber)
{
    TRegistryStore store(database);
    // The type number is kept in the registry entry of the instrument, beside the instrument's
    // other registry data, which is loaded and written back whole.
    auto registry = store.ReferenceRegistry(kind, id);
    // A lookup that yields nothing makes the caller's unit fail.
    if (!registry)
        return false;
    // Compared after trimming, so a stored "12345-06" and a given " 12345-06 " write nothing and
    // succeed.
    if (registry->TypeNumber == typeNumber.trimmed())
        return true;
    registry->TypeNumber = typeNumber.trimmed();
    return store.SaveReferenceRegistry(kind, id, *registry);
}

// A channel's fields as the history keeps them, with the instrument type and modification
// the registry keeps apart from the channel's own row.
TFieldValues ChannelRecordFields(const TMeasureChannel& channel)
{
    // The registry values come after the channel's own fields, so their history rows follow the
    // channel's rows.
    TFieldValues fields = ChannelFields(channel);
    fields.emplace_back(QStringLiteral("InstrumentType"), channel.Registry.Type.Name);
    fields.emplace_back(QStringLiteral("Modification"), channel.Registry.Modification);
    return fields;
}

// A standard's fields as the history keeps them, with its type number, which the registry
// keeps apart from the instrument's own row.
TFieldValues WithTypeNumber(TFieldValues fields, const QString& typeNumber)
{
    // Trimmed in the same way SaveTypeNumber trims, so a value that differs only in surrounding
    // spaces gives no history row.
    fields.emplace_back(QStringLiteral("TypeNumber"), typeNumber.trimmed());
    return fields;
}

} // namespace

// `notices` may be null; Store then announces nothing.
TRecordActions::TRecordActions(TDatabase& database, TChangeNotices* notices)
    : Database(database), Notices(notices)
{
}

namespace {

// The record and what happened to it as the history keeps them: stable keys, like the field
// names of a process's history.
QString RecordKindKey(TRecordKind kind)
{
    // Store joins the key with the record's id into the history record name, e.g. a channel with
    // row 17 becomes "Channel 17".
    switch (kind) {
    case TRecordKind::Channel: return QStringLiteral("Channel");
    case TRecordKind::Point: return QStringLiteral("Point");
    case TRecordKind::Thermometer: return QStringLiteral("ReferenceThermometer");
    case TRecordKind::Thermocouple: return QStringLiteral("ReferenceThermocouple");
    case TRecordKind::GenChannel: return QStringLiteral("GenerationChannel");
    case TRecordKind::Manager: return QStringLiteral("Operator");
    case TRecordKind::Device: return QStringLiteral("CalibratorUnit");
    case TRecordKind::GeneralSettings: return QStringLiteral("GeneralSettings");
    case TRecordKind::InstrumentType: return QStringLiteral("InstrumentType");
    case TRecordKind::Process: return QStringLiteral("Process");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

// The change kind written in the record's own history row, ahead of its field rows.
QString ChangeKindKey(TChangeKind kind)
{
    switch (kind) {
    case TChangeKind::Added: return QStringLiteral("added");
    case TChangeKind::Edited: return QStringLiteral("edited");
    case TChangeKind::Deleted: return QStringLiteral("deleted");
    }
    return QString();
}

// Whether a process's points used the standard `record` (a reference thermometer or
// thermocouple, generation channel or calibrator unit) of row `id`: the calibrator when its
// generation channel is a point's reference, a reference instrument when the measuring
// channel carrying it is. The same choice names the standards on the protocol.
bool PointsUseStandard(const TCalibrator& process, TRecordKind record, int id)
{
    // Each point is checked in turn and the first point that uses the standard decides the answer;
    // a process with no points uses none.
    for (size_t k = 0; k < process.Points.size(); ++k) {
        switch (PointReferenceKind(process, int(k))) {
        case TReferenceKind::Generation:
            // A generation point uses two standards at once, the process's generation channel and
            // its calibrator unit, so an edit of either one counts.
            if ((record == TRecordKind::GenChannel && process.GenChannel.GenChanId == id) ||
                (record == TRecordKind::Device && process.General.DeviceId == id))
                return true;
            break;
        case TReferenceKind::Measuring: {
            // EtalonChannel is a position in Channels. A position past the end names no channel
            // and is skipped rather than failing.
            const size_t position = process.Points[k].EtalonChannel;
            if (position >= process.Channels.size())
                break;
            const TMeasureChannel& channel = process.Channels[position];
            const TSignalKind kind = process.KindOf(channel);
            // The signal kind has to match as well: a channel whose EtalonRef equals `id` but is
            // not a reference RTD does not count. Thermometers are matched by EtalonRef and
            // thermocouples by EtalonNumber.
            if ((record == TRecordKind::Thermometer && kind == TSignalKind::RefRtd && channel.EtalonRef == id) ||
                (record == TRecordKind::Thermocouple && kind == TSignalKind::RefTc && channel.EtalonNumber == id))
                return true;
            break;
        }
        default: break;
        }
    }
    return false;
}

// The fields of a reference thermometer (`kind` Thermometer) or thermocouple.
TFieldValues ReferenceFields(TRecordKind kind, const TEtalon& record)
{
    // Any kind other than Thermometer gives thermocouple fields; the callers here pass only these
    // two kinds.
    return kind == TRecordKind::Thermometer ? ThermometerFields(record.Thermistor) : ThermocoupleFields(record.Thermocouple);
}

// The kinds whose edits can change what an issued protocol shows. Store sends only edits of these
// kinds through AmendProtocolsNaming.
bool IsStandard(TRecordKind record)
{
    return record == TRecordKind::Thermometer || record == TRecordKind::Thermocouple ||
           record == TRecordKind::GenChannel || record == TRecordKind::Device;
}

// Inside a unit: the issued, not replaced protocols whose process used the standard are
// marked replaced with `reason`, as a change of their process would be. False with
// `needsReasonFor` naming them when there is no reason; false on a database error.
bool AmendProtocolsNaming(TDatabase& database, const TRecordChange& change, const std::vector<THistoryChange>& changes,
                          const QString& reason, QString& needsReasonFor)
{
    std::vector<TIssuedProtocol> issued;
    // A failed read fails the whole unit.
    if (!THistoryStore(database).CurrentlyIssued(issued))
        return false;
    QStringList numbers;
    std::vector<TCalibrator> naming;
    for (const TIssuedProtocol& protocol : issued) {
        TCalibrator process;
        // A protocol whose process is no longer found is passed over; any other load error fails
        // the unit.
        const TStoreOutcome loaded = LoadProcess(database, process, protocol.PartyId);
        if (!loaded) {
            if (loaded.NotFound)
                continue;
            return false;
        }
        // change.Id is a row id, narrowed to int to compare with the standard ids
        // PointsUseStandard reads from the process.
        if (PointsUseStandard(process, change.Record, int(change.Id))) {
            numbers << protocol.Number;
            naming.push_back(std::move(process));
        }
    }
    // When no issued protocol used the standard, there is nothing to amend and no reason is
    // needed.
    if (naming.empty())
        return true;
    // A reason made only of spaces counts as none. needsReasonFor gets the numbers, e.g. "12, 15",
    // and Store reports kMsgStandardNeedsReason instead of a store error.
    if (reason.trimmed().isEmpty()) {
        needsReasonFor = numbers.join(QStringLiteral(", "));
        return false;
    }
    QString unused;
    // All matching processes are loaded before any amendment. Each one is amended with the same
    // field rows of the standard and the same reason.
    for (TCalibrator& process : naming) {
        if (!AmendIssuedProtocol(database, process, changes, reason, unused))
            return false;
    }
    return true;
}

} // namespace

QString TRecordOutcome::Message() const
{
    // With protocol numbers, the message text is used as a format and the numbers are put in its
    // %1.
    return ReasonNeededFor.isEmpty() ? StringText(MessageId) : StringText(MessageId).arg(ReasonNeededFor);
}

TRecordOutcome TRecordActions::Store(TRecordChange change, const std::function<bool(TRecordChange&, TFields&)>& body,
                                     const QString& reason)
{
    TRecordOutcome outcome;
    QString needsReasonFor;
    // Every record change leaves its history rows in the same unit: which record, what
    // happened to it, then each field that changed with its old and new value.
    outcome.Stored = RunStoreUnit(Database, nullptr, [&] {
        // Starts empty on each run of the unit, so a failure is reported as a store error unless
        // AmendProtocolsNaming names protocols.
        needsReasonFor.clear();
        TFields fields;
        if (!body(change, fields))
            return false;
        // For an add, the body has already set change.Id, so the new row's id goes into the name,
        // e.g. "ReferenceThermometer 7".
        const QString record = QStringLiteral("%1 %2").arg(RecordKindKey(change.Record)).arg(change.Id);
        // An add leaves Before empty, so every field shows as changed from empty. A delete leaves
        // After empty, so every field shows as cleared.
        std::vector<THistoryChange> changes = FieldChanges(record, fields.Before, fields.After);
        bool amended = false;
        // An edit of a standard that changes no field needs no reason and touches no protocol.
        if (change.Kind == TChangeKind::Edited && IsStandard(change.Record) && !changes.empty()) {
            if (!AmendProtocolsNaming(Database, change, changes, reason, needsReasonFor))
                return false;
            // A reason that was given is recorded even when no protocol used the standard, because
            // AmendProtocolsNaming returns true in that case as well.
            amended = !reason.trimmed().isEmpty();
        }
        THistoryEntry entry;
        entry.Action = HistoryAction::Directory;
        // Only general settings belong to a process, whose PartyId is the change's id; every other
        // record is kept with 0.
        entry.PartyId = change.Record == TRecordKind::GeneralSettings ? change.Id : 0;
        entry.Reason = amended ? reason.trimmed() : QString();
        // The first row names the record and carries the change kind, with empty old and new
        // values; the field rows follow it.
        entry.Changes = {{record, QString(), QString(), ChangeKindKey(change.Kind)}};
        entry.Changes.insert(entry.Changes.end(), changes.begin(), changes.end());
        return THistoryStore(Database).Append(entry);
    });
    // Set whatever the result; for an add it is whatever id the body reached before it returned.
    outcome.Id = change.Id;
    if (!outcome.Stored) {
        outcome.ReasonNeededFor = needsReasonFor;
        // When protocol numbers are present, the failure is a missing reason rather than a
        // database failure, so no engine error is attached.
        outcome.MessageId = needsReasonFor.isEmpty() ? StringId::kMsgStoreFailed : StringId::kMsgStandardNeedsReason;
        if (needsReasonFor.isEmpty())
            outcome.EngineReason = Database.LastError();
        return outcome;
    }
    // The change is announced only after the unit has stored.
    if (Notices)
        Notices->Announce(change);
    return outcome;
}

// ---------------------------------------------------------------------------
// reference thermometers and thermocouples

TEtalon TRecordActions::NewThermometer(const TCalibrator& process)
{
    // Starts from the last stored thermometer. When LastEtrId gives 0, there is none and the
    // record stays empty.
    TEtalon record = EmptyEtalon();
    if (const int last = TReferenceStore(Database).LastEtrId(record)) {
        TReferenceStore(Database).LoadEtr(record, last, process);
        record.Thermistor.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::Thermometer, last);
    }
    // The type and coefficients may serve as a start; a certificate belongs to one instrument.
    record.Thermistor.Certificate = TReferenceCertificate();
    // EtrId 0 marks the record as not yet stored; AddThermometer takes the new id from InsertEtr.
    record.EtrId = 0;
    return record;
}

bool TRecordActions::LoadThermometer(int id, const TCalibrator& process, TEtalon& record)
{
    // Reset first, so a load fills a clean record and does not mix into the caller's previous one.
    record = EmptyEtalon();
    if (!TReferenceStore(Database).LoadEtr(record, id, process))
        return false;
    // The type number is kept by the registry store, not by the thermometer row, and is read
    // separately.
    record.Thermistor.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::Thermometer, id);
    return true;
}

TRecordOutcome TRecordActions::AddThermometer(TEtalon& record)
{
    // InsertEtr writes the new id into `record`. If a later step fails, the caller's previous id
    // is put back.
    const int before = record.EtrId;
    const TRecordOutcome outcome = Store({TRecordKind::Thermometer, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        if (!TReferenceStore(Database).InsertEtr(record))
            return false;
        change.Id = record.EtrId;
        // No Before list: every field of the new thermometer, its type number included, is
        // recorded as changed from empty.
        fields.After = WithTypeNumber(ThermometerFields(record.Thermistor), record.Thermistor.Registry.TypeNumber);
        // Saving the type number is part of the same unit, so failing to save it fails the add.
        return SaveTypeNumber(Database, TRegistryReferenceKind::Thermometer, record.EtrId,
                              record.Thermistor.Registry.TypeNumber);
    });
    if (!outcome)
        record.EtrId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditThermometer(const TEtalon& record, const QString& reason)
{
    // A thermometer is a standard: when the edit changes a field that an issued protocol shows,
    // `reason` is required.
    return EditReference(TRecordKind::Thermometer, record, reason);
}

TRecordOutcome TRecordActions::DeleteThermometer(int id)
{
    // Deletes are not checked against issued protocols; Store amends protocols only for Edited
    // changes.
    return DeleteReference(TRecordKind::Thermometer, id);
}

TEtalon TRecordActions::NewThermocouple(const TCalibrator& process)
{
    TEtalon record = EmptyEtalon();
    // Follows the same pattern as NewThermometer: the last stored thermocouple, if there is one,
    // is the starting point.
    if (const int last = TReferenceStore(Database).LastEtcId(record)) {
        TReferenceStore(Database).LoadEtc(record, last, process);
        record.Thermocouple.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::Thermocouple, last);
    }
    record.Thermocouple.Certificate = TReferenceCertificate();
    // EtcId 0 makes AddThermocouple insert a new row.
    record.EtcId = 0;
    return record;
}

bool TRecordActions::LoadThermocouple(int id, const TCalibrator& process, TEtalon& record)
{
    record = EmptyEtalon();
    if (!TReferenceStore(Database).LoadEtc(record, id, process))
        return false;
    record.Thermocouple.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::Thermocouple, id);
    return true;
}

TRecordOutcome TRecordActions::AddThermocouple(TEtalon& record)
{
    // InsertEtc writes the new id into `record`; it is restored when the unit fails.
    const int before = record.EtcId;
    const TRecordOutcome outcome = Store({TRecordKind::Thermocouple, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        if (!TReferenceStore(Database).InsertEtc(record))
            return false;
        change.Id = record.EtcId;
        fields.After = WithTypeNumber(ThermocoupleFields(record.Thermocouple), record.Thermocouple.Registry.TypeNumber);
        return SaveTypeNumber(Database, TRegistryReferenceKind::Thermocouple, record.EtcId,
                              record.Thermocouple.Registry.TypeNumber);
    });
    if (!outcome)
        record.EtcId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditThermocouple(const TEtalon& record, const QString& reason)
{
    // A thermocouple is a standard, so a changed field shown on an issued protocol needs `reason`.
    return EditReference(TRecordKind::Thermocouple, record, reason);
}

TRecordOutcome TRecordActions::DeleteThermocouple(int id)
{
    return DeleteReference(TRecordKind::Thermocouple, id);
}

// A reference thermometer (`kind` Thermometer) or thermocouple as stored.
bool TRecordActions::LoadStoredReference(TRecordKind kind, int id, TEtalon& stored)
{
    stored = EmptyEtalon();
    // Loaded with a default TCalibrator, so EditReference and DeleteReference need no process from
    // their callers.
    return kind == TRecordKind::Thermometer ? TReferenceStore(Database).LoadEtr(stored, id, TCalibrator())
                                            : TReferenceStore(Database).LoadEtc(stored, id, TCalibrator());
}

TRecordOutcome TRecordActions::EditReference(TRecordKind kind, const TEtalon& record, const QString& reason)
{
    const bool thermometer = kind == TRecordKind::Thermometer;
    // The id comes from the edited record itself; an id with no stored row fails the load and so
    // the edit.
    const int id = thermometer ? record.EtrId : record.EtcId;
    return Store(
        {kind, TChangeKind::Edited, id},
        [&](TRecordChange&, TFields& fields) {
            TEtalon stored;
            if (!LoadStoredReference(kind, id, stored))
                return false;
            const TRegistryReferenceKind registryKind =
                thermometer ? TRegistryReferenceKind::Thermometer : TRegistryReferenceKind::Thermocouple;
            const QString& typeNumber =
                thermometer ? record.Thermistor.Registry.TypeNumber : record.Thermocouple.Registry.TypeNumber;
            // The stored type number is read before SaveTypeNumber writes the new one. Reading it
            // afterwards would make both sides equal and lose the row.
            fields.Before = WithTypeNumber(ReferenceFields(kind, stored), StoredTypeNumber(Database, registryKind, id));
            fields.After = WithTypeNumber(ReferenceFields(kind, record), typeNumber);
            // The type number is saved only when the instrument row updated; either failure fails
            // the unit.
            return (thermometer ? TReferenceStore(Database).UpdateEtr(record) : TReferenceStore(Database).UpdateEtc(record))
                && SaveTypeNumber(Database, registryKind, id, typeNumber);
        },
        reason);
}

TRecordOutcome TRecordActions::DeleteReference(TRecordKind kind, int id)
{
    return Store({kind, TChangeKind::Deleted, id}, [&](TRecordChange&, TFields& fields) {
        TEtalon stored;
        if (!LoadStoredReference(kind, id, stored))
            return false;
        // Before holds the instrument's fields without its type number, and the registry entry is
        // not written here.
        fields.Before = ReferenceFields(kind, stored);
        return kind == TRecordKind::Thermometer ? TReferenceStore(Database).DeleteEtr(id)
                                                : TReferenceStore(Database).DeleteEtc(id);
    });
}

// ---------------------------------------------------------------------------
// channels

TMeasureChannel TRecordActions::NewChannel(const TCalibrator& process)
{
    TMeasureChannel channel;
    // The template is the last channel stored for the process at its stage. When there is none,
    // the channel keeps its default values.
    if (const TRowId templateId = TChannelStore(Database).LastChannelId(process.PartyId, process.General.Stage, channel))
        TChannelStore(Database).LoadChannel(channel, process, templateId);
    // A new channel made from a stored one carries its parameters, never the readings of
    // the other sensor.
    channel.Measures.clear();
    // The number goes up by one from the template's, e.g. 7 gives 8, and stops at 255: a template
    // numbered 255 gives 255.
    if (channel.ChannelNumber < 255)
        ++channel.ChannelNumber;
    return channel;
}

bool TRecordActions::LoadChannel(TRowId chanId, const TCalibrator& process, TMeasureChannel& channel, bool withoutReadings)
{
    channel = TMeasureChannel();
    // Both the channel row and its registry part have to load.
    if (!TChannelStore(Database).LoadChannel(channel, process, chanId) || !TRegistryStore(Database).LoadChannelRegistry(channel))
        return false;
    // `withoutReadings` gives a copy to be stored as another channel.
    if (withoutReadings) {
        channel.Measures.clear();
        // A copy is another instrument: it keeps the type, never the export of the original.
        channel.Registry.ExportedOn = QDate();
        channel.Registry.ExportFile.clear();
    }
    return true;
}

std::optional<std::vector<TInstrumentType>> TRecordActions::InstrumentTypes()
{
    return TRegistryStore(Database).InstrumentTypes();
}

TChannelRegistry TRecordActions::ProposedRegistry(const TCalibrator& process, uint8_t signalType)
{
    TCalibrator previous;
    // The previous process is looked up for the same device type and stage. A PartyId of 0 or any
    // failed load gives an empty registry, not an error.
    previous.PartyId = TProcessStore(Database).PreviousPartyId(process);
    previous.DeviceType = process.DeviceType;
    previous.General.Stage = process.General.Stage;
    if (previous.PartyId == 0 || !TChannelStore(Database).LoadChannels(previous) ||
        !TRegistryStore(Database).LoadProcessRegistry(previous))
        return TChannelRegistry();
    // Proposes from that process's channels and registry for the given signal type.
    return ProposedChannelRegistry(previous, signalType);
}

bool TRecordActions::LoadChannels(TCalibrator& process)
{
    return TChannelStore(Database).LoadChannels(process);
}

TRecordOutcome TRecordActions::AddChannel(TCalibrator& process, TMeasureChannel& channel)
{
    const TRowId before = channel.ChanId;
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        // InsertChannel writes the new ChanId into `channel`; the channel's registry part is saved
        // in the same unit.
        if (!TChannelStore(Database).InsertChannel(channel, process))
            return false;
        change.Id = channel.ChanId;
        fields.After = ChannelRecordFields(channel);
        return TRegistryStore(Database).SaveChannelRegistry(channel);
    });
    // The process's channel list grows only after the unit stored; on failure the caller's ChanId
    // is put back.
    if (outcome)
        process.Channels.push_back(channel);
    else
        channel.ChanId = before;
    return outcome;
}

TRecordOutcome TRecordActions::ReplaceChannel(TCalibrator& process, TMeasureChannel& channel, TRowId replaced)
{
    // The caller's values are kept aside: each run of the body starts from them, and a failure
    // restores them.
    const TMeasureChannel copied = channel;
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Edited, replaced}, [&](TRecordChange&, TFields& fields) {
        TMeasureChannel existing;
        if (!TChannelStore(Database).LoadChannel(existing, process, replaced)
            || !TRegistryStore(Database).LoadChannelRegistry(existing))
            return false;
        channel = copied;
        // Only the parameters are replaced: the stored row id, readings and channel time stay,
        // e.g. a channel with ten readings keeps those ten.
        channel.ChanId = replaced;
        channel.Measures = existing.Measures;
        channel.ChanDateTime = existing.ChanDateTime;
        // Both sides include the registry, so a changed instrument type or modification is
        // recorded.
        fields.Before = ChannelRecordFields(existing);
        fields.After = ChannelRecordFields(channel);
        return TChannelStore(Database).UpdateChannel(channel, process) &&
               TRegistryStore(Database).SaveChannelRegistry(channel);
    });
    if (!outcome) {
        channel = copied;
        return outcome;
    }
    // The process's copy is replaced in place, or appended when the process did not hold that
    // channel.
    const int position = ChannelPosition(process, replaced);
    if (position >= 0)
        process.Channels[size_t(position)] = channel;
    else
        process.Channels.push_back(channel);
    return outcome;
}

TRecordOutcome TRecordActions::EditChannel(TCalibrator& process, const TMeasureChannel& channel)
{
    // A channel is not a standard, so no protocol is checked and no reason is needed.
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Edited, channel.ChanId}, [&](TRecordChange&, TFields& fields) {
        TMeasureChannel stored;
        // The stored side includes its registry part, so changes to the instrument type and
        // modification show in the history.
        if (!TChannelStore(Database).LoadChannel(stored, process, channel.ChanId)
            || !TRegistryStore(Database).LoadChannelRegistry(stored))
            return false;
        fields.Before = ChannelRecordFields(stored);
        fields.After = ChannelRecordFields(channel);
        return TChannelStore(Database).UpdateChannel(channel, process) && TRegistryStore(Database).SaveChannelRegistry(channel);
    });
    // Only the process's own copy of that channel follows; no other channel is touched.
    const int position = ChannelPosition(process, channel.ChanId);
    if (outcome && position >= 0)
        process.Channels[size_t(position)] = channel;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteChannel(TCalibrator& process, TRowId chanId)
{
    // Before uses ChannelFields, so the delete's history has no instrument type, modification or
    // readings.
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Deleted, chanId}, [&](TRecordChange&, TFields& fields) {
        TMeasureChannel stored;
        if (!TChannelStore(Database).LoadChannel(stored, process, chanId))
            return false;
        fields.Before = ChannelFields(stored);
        return TChannelStore(Database).DeleteChannel(chanId);
    });
    // The in-memory list changes only after the unit stored and only when the process holds the
    // channel.
    const int position = ChannelPosition(process, chanId);
    if (outcome && position >= 0) {
        process.Channels[size_t(position)].Keep = 0;
        RemoveChannel(process.Channels, size_t(position));
    }
    return outcome;
}

// ---------------------------------------------------------------------------
// generation channels

TChannelGenerate TRecordActions::NewGenChannel(const TCalibrator& process)
{
    // Starts from the process's generation channel, overlaid by the last one stored for the device
    // type when there is one.
    TChannelGenerate genChannel = process.GenChannel;
    if (const int last = TDirectoryStore(Database).LastGenChanIdOfDevice(genChannel, process.DeviceType)) {
        TDirectoryStore(Database).LoadGenChannel(genChannel, last);
        genChannel.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::GenerationChannel, last);
    }
    genChannel.Certificate = TReferenceCertificate();
    return genChannel;
}

bool TRecordActions::LoadGenChannel(int id, const TCalibrator& process, TChannelGenerate& genChannel)
{
    // Fields that LoadGenChannel does not fill keep the process's values.
    genChannel = process.GenChannel;
    if (!TDirectoryStore(Database).LoadGenChannel(genChannel, id))
        return false;
    genChannel.Registry.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::GenerationChannel, id);
    return true;
}

TRecordOutcome TRecordActions::AddGenChannel(const TCalibrator& process, TChannelGenerate& genChannel)
{
    const int before = genChannel.GenChanId;
    const TRecordOutcome outcome = Store({TRecordKind::GenChannel, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        // InsertGenChannel writes the new GenChanId into `genChannel`; the caller's id is put back
        // when the unit fails.
        if (!TDirectoryStore(Database).InsertGenChannel(genChannel, process.DeviceType))
            return false;
        change.Id = genChannel.GenChanId;
        fields.After = WithTypeNumber(GenChannelFields(genChannel), genChannel.Registry.TypeNumber);
        return SaveTypeNumber(Database, TRegistryReferenceKind::GenerationChannel, genChannel.GenChanId,
                              genChannel.Registry.TypeNumber);
    });
    if (!outcome)
        genChannel.GenChanId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditGenChannel(TCalibrator& process, const TChannelGenerate& genChannel, int id,
                                              const QString& reason)
{
    const TRecordOutcome outcome = Store(
        {TRecordKind::GenChannel, TChangeKind::Edited, id},
        [&](TRecordChange&, TFields& fields) {
            // Seeded with the edited values, so fields that LoadGenChannel does not fill are equal
            // on both sides and give no row.
            TChannelGenerate stored = genChannel;
            if (!TDirectoryStore(Database).LoadGenChannel(stored, id))
                return false;
            fields.Before = WithTypeNumber(GenChannelFields(stored),
                                           StoredTypeNumber(Database, TRegistryReferenceKind::GenerationChannel, id));
            fields.After = WithTypeNumber(GenChannelFields(genChannel), genChannel.Registry.TypeNumber);
            // The row is updated under `id`, not under the GenChanId the edited values carry.
            return TDirectoryStore(Database).UpdateGenChannel(genChannel, process.DeviceType, id)
                && SaveTypeNumber(Database, TRegistryReferenceKind::GenerationChannel, id, genChannel.Registry.TypeNumber);
        },
        reason);
    // The process's copy follows only when the edited row is the process's own generation channel.
    if (outcome && id == process.GenChannel.GenChanId)
        process.GenChannel = genChannel;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteGenChannel(int id)
{
    return Store({TRecordKind::GenChannel, TChangeKind::Deleted, id}, [&](TRecordChange&, TFields& fields) {
        TChannelGenerate stored;
        // Here the stored side starts default-constructed, unlike in the edit.
        if (!TDirectoryStore(Database).LoadGenChannel(stored, id))
            return false;
        fields.Before = GenChannelFields(stored);
        return TDirectoryStore(Database).DeleteGenChannel(id);
    });
}

// ---------------------------------------------------------------------------
// points

TTemperPointSettings TRecordActions::NewPoint(const TCalibrator& process)
{
    const int stage = process.General.Stage;
    // The new point gets number count + 1 and the settings of the stage's last point, e.g. three
    // points give point 4 with point 3's settings.
    const int count = TChannelStore(Database).CountPoints(process.PartyId, stage);
    // A new point starts from the last one of the stage.
    TTemperPointSettings point;
    if (count > 0) {
        const TRowId last = TChannelStore(Database).FindPointId(process.PartyId, stage,
                                                                TChannelStore(Database).LastPointNumber(process));
        // When no id is found, the point keeps its defaults apart from the number, party and
        // stage.
        if (last != 0)
            TChannelStore(Database).LoadPoint(point, last);
    }
    point.PointNumber = int16_t(count + 1);
    point.PartyId = process.PartyId;
    point.Stage = uint8_t(stage);
    return point;
}

bool TRecordActions::LoadPoint(TRowId pointId, TTemperPointSettings& point)
{
    point = TTemperPointSettings();
    return TChannelStore(Database).LoadPoint(point, pointId);
}

TRowId TRecordActions::LastPointId(const TCalibrator& process)
{
    const int stage = process.General.Stage;
    // The count is used as the last point's number, so points are expected to be numbered 1 to
    // count.
    const int last = TChannelStore(Database).CountPoints(process.PartyId, stage);
    return TChannelStore(Database).FindPointId(process.PartyId, stage, last);
}

TRecordOutcome TRecordActions::AddPoint(TCalibrator& process, TTemperPointSettings& point)
{
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        if (!TChannelStore(Database).InsertPoint(point))
            return false;
        // InsertPoint gives no id, so the new row is found by party, stage and number.
        change.Id = TChannelStore(Database).FindPointId(point.PartyId, point.Stage, point.PointNumber);
        fields.After = PointFields(point);
        // Points have no registry part and no type number to save.
        return true;
    });
    if (outcome)
        process.Points.push_back(point);
    return outcome;
}

TRecordOutcome TRecordActions::EditPoint(TCalibrator& process, const TTemperPointSettings& point, TRowId pointId)
{
    // A point is not a standard, so no protocol is checked.
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Edited, pointId}, [&](TRecordChange&, TFields& fields) {
        TTemperPointSettings stored;
        if (!TChannelStore(Database).LoadPoint(stored, pointId))
            return false;
        fields.Before = PointFields(stored);
        fields.After = PointFields(point);
        return TChannelStore(Database).UpdatePoint(point, pointId);
    });
    // PointNumber is 1-based: point 3 replaces Points[2]. A number of 0 or one past the list
    // leaves the process as it is.
    const size_t position = size_t(std::max(0, point.PointNumber - 1));
    if (outcome && point.PointNumber >= 1 && position < process.Points.size())
        process.Points[position] = point;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteLastPoint(TCalibrator& process)
{
    const int stage = process.General.Stage;
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Deleted, 0}, [&](TRecordChange& change, TFields& fields) {
        // The last point is the one numbered with the stage's count; with no points the id is 0
        // and the delete fails.
        const int last = TChannelStore(Database).CountPoints(process.PartyId, stage);
        change.Id = TChannelStore(Database).FindPointId(process.PartyId, stage, last);
        TTemperPointSettings stored;
        if (change.Id == 0 || !TChannelStore(Database).LoadPoint(stored, change.Id))
            return false;
        fields.Before = PointFields(stored);
        return TChannelStore(Database).DeletePoint(process.PartyId, stage, last);
    });
    // The in-memory list drops its last element, matching the stored point that was removed.
    if (outcome && !process.Points.empty())
        process.Points.pop_back();
    return outcome;
}

// ---------------------------------------------------------------------------
// operators and calibrator units

bool TRecordActions::LoadManager(int id, TManagerNames& names)
{
    return TDirectoryStore(Database).LoadManager(id, names);
}

TRecordOutcome TRecordActions::AddManager(const TManagerNames& names)
{
    return Store({TRecordKind::Manager, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        int id = 0;
        // InsertManager reports the new id through the pointer. The fields are filled either way,
        // and the insert's result decides the unit.
        const bool stored = TDirectoryStore(Database).InsertManager(names, &id);
        change.Id = id;
        fields.After = ManagerFields(names);
        return stored;
    });
}

TRecordOutcome TRecordActions::EditManager(const TManagerNames& names, int id)
{
    return Store({TRecordKind::Manager, TChangeKind::Edited, id}, [&](TRecordChange&, TFields& fields) {
        TManagerNames stored;
        if (!TDirectoryStore(Database).LoadManager(id, stored))
            return false;
        fields.Before = ManagerFields(stored);
        fields.After = ManagerFields(names);
        return TDirectoryStore(Database).UpdateManager(names, id);
    });
}

TRecordOutcome TRecordActions::DeleteManager(int id)
{
    return Store({TRecordKind::Manager, TChangeKind::Deleted, id}, [&](TRecordChange&, TFields& fields) {
        TManagerNames stored;
        if (!TDirectoryStore(Database).LoadManager(id, stored))
            return false;
        fields.Before = ManagerFields(stored);
        return TDirectoryStore(Database).DeleteManager(id);
    });
}

bool TRecordActions::LoadDevice(int id, TDeviceTexts& texts)
{
    // A failed row load returns false before the type number is read.
    if (!TDirectoryStore(Database).LoadDevice(id, texts))
        return false;
    texts.TypeNumber = StoredTypeNumber(Database, TRegistryReferenceKind::CalibratorUnit, id);
    return true;
}

TRecordOutcome TRecordActions::AddDevice(const TCalibrator& process, const TDeviceTexts& texts)
{
    return Store({TRecordKind::Device, TChangeKind::Added, 0}, [&](TRecordChange& change, TFields& fields) {
        int id = 0;
        // The type number is saved only when the insert succeeded, under the id it gave.
        const bool stored = TDirectoryStore(Database).InsertDevice(process, texts, &id);
        change.Id = id;
        fields.After = WithTypeNumber(DeviceFields(texts), texts.TypeNumber);
        return stored && SaveTypeNumber(Database, TRegistryReferenceKind::CalibratorUnit, id, texts.TypeNumber);
    });
}

TRecordOutcome TRecordActions::EditDevice(const TDeviceTexts& texts, int id, const QString& reason)
{
    // A calibrator unit is a standard: protocols whose generation points name it through
    // General.DeviceId need `reason` when a field changes.
    return Store(
        {TRecordKind::Device, TChangeKind::Edited, id},
        [&](TRecordChange&, TFields& fields) {
            TDeviceTexts stored;
            if (!TDirectoryStore(Database).LoadDevice(id, stored))
                return false;
            fields.Before = WithTypeNumber(DeviceFields(stored),
                                           StoredTypeNumber(Database, TRegistryReferenceKind::CalibratorUnit, id));
            fields.After = WithTypeNumber(DeviceFields(texts), texts.TypeNumber);
            return TDirectoryStore(Database).UpdateDevice(texts, id)
                && SaveTypeNumber(Database, TRegistryReferenceKind::CalibratorUnit, id, texts.TypeNumber);
        },
        reason);
}

TRecordOutcome TRecordActions::DeleteDevice(int id)
{
    // Before holds no type number, and the registry entry is not written.
    return Store({TRecordKind::Device, TChangeKind::Deleted, id}, [&](TRecordChange&, TFields& fields) {
        TDeviceTexts stored;
        if (!TDirectoryStore(Database).LoadDevice(id, stored))
            return false;
        fields.Before = DeviceFields(stored);
        return TDirectoryStore(Database).DeleteDevice(id);
    });
}

// ---------------------------------------------------------------------------
// general settings

TRecordOutcome TRecordActions::StoreGeneralSettings(const TCalibrator& process)
{
    // The process's PartyId is the record id and also the history entry's PartyId. General
    // settings are not a standard, so no protocol is checked.
    return Store({TRecordKind::GeneralSettings, TChangeKind::Edited, process.PartyId}, [&](TRecordChange&, TFields& fields) {
        // What the settings were, read over a copy: what they do not hold stays as it is.
        TCalibrator stored = process;
        if (!TProcessStore(Database).LoadGeneralSettings(stored))
            return false;
        fields.Before = GeneralSettingsFields(stored);
        fields.After = GeneralSettingsFields(process);
        // the kind of verification and its marks, once the process has its own, go with them
        return TProcessStore(Database).UpdateGeneralSettings(process)
            && (!process.Registry.Stored || TRegistryStore(Database).SaveKindAndMarks(process));
    });
}

// ---------------------------------------------------------------------------
// types of measuring instruments

TRecordOutcome TRecordActions::SaveInstrumentType(TInstrumentType& type)
{
    const int32_t before = type.Id;
    // Id 0 means a new type and is recorded as Added; any other id is an edit.
    const TChangeKind kind = type.Id == 0 ? TChangeKind::Added : TChangeKind::Edited;
    const TRecordOutcome outcome = Store({TRecordKind::InstrumentType, kind, type.Id}, [&](TRecordChange& change, TFields& fields) {
        // SaveInstrumentType may write an id into `type`, so each run of the body starts again
        // from the caller's id.
        type.Id = before;
        if (before != 0) {
            const auto stored = TRegistryStore(Database).InstrumentType(before);
            if (!stored)
                return false;
            // A new type has no Before list, so each of its fields is recorded as changed from
            // empty.
            fields.Before = InstrumentTypeFields(*stored);
        }
        if (!TRegistryStore(Database).SaveInstrumentType(type))
            return false;
        // For a new type, the id the store gave goes into the record name, e.g. "InstrumentType
        // 9".
        change.Id = type.Id;
        fields.After = InstrumentTypeFields(type);
        return true;
    });
    if (!outcome)
        type.Id = before;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteInstrumentType(int32_t id)
{
    return Store({TRecordKind::InstrumentType, TChangeKind::Deleted, id}, [&](TRecordChange&, TFields& fields) {
        // A type that cannot be read fails the delete before anything is written.
        const auto stored = TRegistryStore(Database).InstrumentType(id);
        if (!stored)
            return false;
        fields.Before = InstrumentTypeFields(*stored);
        return TRegistryStore(Database).DeleteInstrumentType(id);
    });
}

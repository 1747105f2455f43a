#include "process/record_actions.h"

#include "db/history_store.h"

#include "db/channel_store.h"
#include "db/database.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "model/string_ids.h"
#include "process/process_actions.h"

#include <algorithm>

namespace {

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
    const auto found = std::find_if(process.Channels.begin(), process.Channels.end(),
                                    [chanId](const TMeasureChannel& channel) { return channel.ChanId == chanId; });
    return found == process.Channels.end() ? -1 : int(found - process.Channels.begin());
}

} // namespace

TRecordActions::TRecordActions(TDatabase& database, TChangeNotices* notices)
    : Database(database), Notices(notices)
{
}

namespace {

// The record and what happened to it as the history keeps them: stable keys, like the field
// names of a process's history.
QString RecordKindKey(TRecordKind kind)
{
    switch (kind) {
    case TRecordKind::Channel: return QStringLiteral("Channel");
    case TRecordKind::Point: return QStringLiteral("Point");
    case TRecordKind::Thermometer: return QStringLiteral("ReferenceThermometer");
    case TRecordKind::Thermocouple: return QStringLiteral("ReferenceThermocouple");
    case TRecordKind::GenChannel: return QStringLiteral("GenerationChannel");
    case TRecordKind::Manager: return QStringLiteral("Operator");
    case TRecordKind::Device: return QStringLiteral("CalibratorUnit");
    case TRecordKind::GeneralSettings: return QStringLiteral("GeneralSettings");
    }
    return QString();
}

QString ChangeKindKey(TChangeKind kind)
{
    switch (kind) {
    case TChangeKind::Added: return QStringLiteral("added");
    case TChangeKind::Edited: return QStringLiteral("edited");
    case TChangeKind::Deleted: return QStringLiteral("deleted");
    }
    return QString();
}

} // namespace

TRecordOutcome TRecordActions::Store(TRecordChange change, const std::function<bool(TRecordChange&)>& body)
{
    TRecordOutcome outcome;
    // Every record change leaves its history row in the same unit: which record, what
    // happened to it.
    outcome.Stored = RunStoreUnit(Database, nullptr, [&] {
        if (!body(change))
            return false;
        THistoryEntry entry;
        entry.Action = HistoryAction::Directory;
        entry.PartyId = change.Record == TRecordKind::GeneralSettings ? change.Id : 0;
        entry.Changes = {{QStringLiteral("%1 %2").arg(RecordKindKey(change.Record)).arg(change.Id), QString(), QString(),
                          ChangeKindKey(change.Kind)}};
        return THistoryStore(Database).Append(entry);
    });
    outcome.Id = change.Id;
    if (!outcome.Stored) {
        outcome.MessageId = StringId::kMsgStoreFailed;
        outcome.EngineReason = Database.LastError();
        return outcome;
    }
    if (Notices)
        Notices->Announce(change);
    return outcome;
}

// ---------------------------------------------------------------------------
// reference thermometers and thermocouples

TEtalon TRecordActions::NewThermometer(const TCalibrator& process)
{
    TEtalon record = EmptyEtalon();
    if (const int last = TReferenceStore(Database).LastEtrId(record))
        TReferenceStore(Database).LoadEtr(record, last, process);
    record.EtrId = 0;
    return record;
}

bool TRecordActions::LoadThermometer(int id, const TCalibrator& process, TEtalon& record)
{
    record = EmptyEtalon();
    return TReferenceStore(Database).LoadEtr(record, id, process);
}

TRecordOutcome TRecordActions::AddThermometer(TEtalon& record)
{
    const int before = record.EtrId;
    const TRecordOutcome outcome = Store({TRecordKind::Thermometer, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        if (!TReferenceStore(Database).InsertEtr(record))
            return false;
        change.Id = record.EtrId;
        return true;
    });
    if (!outcome)
        record.EtrId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditThermometer(const TEtalon& record)
{
    return Store({TRecordKind::Thermometer, TChangeKind::Edited, record.EtrId},
                 [&](TRecordChange&) { return TReferenceStore(Database).UpdateEtr(record); });
}

TRecordOutcome TRecordActions::DeleteThermometer(int id)
{
    return Store({TRecordKind::Thermometer, TChangeKind::Deleted, id},
                 [&](TRecordChange&) { return TReferenceStore(Database).DeleteEtr(id); });
}

TEtalon TRecordActions::NewThermocouple(const TCalibrator& process)
{
    TEtalon record = EmptyEtalon();
    if (const int last = TReferenceStore(Database).LastEtcId(record))
        TReferenceStore(Database).LoadEtc(record, last, process);
    record.EtcId = 0;
    return record;
}

bool TRecordActions::LoadThermocouple(int id, const TCalibrator& process, TEtalon& record)
{
    record = EmptyEtalon();
    return TReferenceStore(Database).LoadEtc(record, id, process);
}

TRecordOutcome TRecordActions::AddThermocouple(TEtalon& record)
{
    const int before = record.EtcId;
    const TRecordOutcome outcome = Store({TRecordKind::Thermocouple, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        if (!TReferenceStore(Database).InsertEtc(record))
            return false;
        change.Id = record.EtcId;
        return true;
    });
    if (!outcome)
        record.EtcId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditThermocouple(const TEtalon& record)
{
    return Store({TRecordKind::Thermocouple, TChangeKind::Edited, record.EtcId},
                 [&](TRecordChange&) { return TReferenceStore(Database).UpdateEtc(record); });
}

TRecordOutcome TRecordActions::DeleteThermocouple(int id)
{
    return Store({TRecordKind::Thermocouple, TChangeKind::Deleted, id},
                 [&](TRecordChange&) { return TReferenceStore(Database).DeleteEtc(id); });
}

// ---------------------------------------------------------------------------
// channels

TMeasureChannel TRecordActions::NewChannel(const TCalibrator& process)
{
    TMeasureChannel channel;
    if (const TRowId templateId = TChannelStore(Database).LastChannelId(process.PartyId, process.General.Stage, channel))
        TChannelStore(Database).LoadChannel(channel, process, templateId);
    // A new channel made from a stored one carries its parameters, never the readings of
    // the other sensor.
    channel.Measures.clear();
    if (channel.ChannelNumber < 255)
        ++channel.ChannelNumber;
    return channel;
}

bool TRecordActions::LoadChannel(TRowId chanId, const TCalibrator& process, TMeasureChannel& channel, bool withoutReadings)
{
    channel = TMeasureChannel();
    if (!TChannelStore(Database).LoadChannel(channel, process, chanId) || !TRegistryStore(Database).LoadChannelRegistry(channel))
        return false;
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
    previous.PartyId = TProcessStore(Database).PreviousPartyId(process);
    previous.DeviceType = process.DeviceType;
    previous.General.Stage = process.General.Stage;
    if (previous.PartyId == 0 || !TChannelStore(Database).LoadChannels(previous) ||
        !TRegistryStore(Database).LoadProcessRegistry(previous))
        return TChannelRegistry();
    return ProposedChannelRegistry(previous, signalType);
}

bool TRecordActions::LoadChannels(TCalibrator& process)
{
    return TChannelStore(Database).LoadChannels(process);
}

TRecordOutcome TRecordActions::AddChannel(TCalibrator& process, TMeasureChannel& channel)
{
    const TRowId before = channel.ChanId;
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        if (!TChannelStore(Database).InsertChannel(channel, process))
            return false;
        change.Id = channel.ChanId;
        return TRegistryStore(Database).SaveChannelRegistry(channel);
    });
    if (outcome)
        process.Channels.push_back(channel);
    else
        channel.ChanId = before;
    return outcome;
}

TRecordOutcome TRecordActions::ReplaceChannel(TCalibrator& process, TMeasureChannel& channel, TRowId replaced)
{
    const TMeasureChannel copied = channel;
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Edited, replaced}, [&](TRecordChange&) {
        TMeasureChannel existing;
        if (!TChannelStore(Database).LoadChannel(existing, process, replaced))
            return false;
        channel = copied;
        channel.ChanId = replaced;
        channel.Measures = existing.Measures;
        channel.ChanDateTime = existing.ChanDateTime;
        return TChannelStore(Database).UpdateChannel(channel, process) &&
               TRegistryStore(Database).SaveChannelRegistry(channel);
    });
    if (!outcome) {
        channel = copied;
        return outcome;
    }
    const int position = ChannelPosition(process, replaced);
    if (position >= 0)
        process.Channels[size_t(position)] = channel;
    else
        process.Channels.push_back(channel);
    return outcome;
}

TRecordOutcome TRecordActions::EditChannel(TCalibrator& process, const TMeasureChannel& channel)
{
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Edited, channel.ChanId}, [&](TRecordChange&) {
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
    const TRecordOutcome outcome = Store({TRecordKind::Channel, TChangeKind::Deleted, chanId},
                                         [&](TRecordChange&) { return TChannelStore(Database).DeleteChannel(chanId); });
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
    TChannelGenerate genChannel = process.GenChannel;
    if (const int last = TDirectoryStore(Database).LastGenChanIdOfDevice(genChannel, process.DeviceType))
        TDirectoryStore(Database).LoadGenChannel(genChannel, last);
    return genChannel;
}

bool TRecordActions::LoadGenChannel(int id, const TCalibrator& process, TChannelGenerate& genChannel)
{
    genChannel = process.GenChannel;
    return TDirectoryStore(Database).LoadGenChannel(genChannel, id);
}

TRecordOutcome TRecordActions::AddGenChannel(const TCalibrator& process, TChannelGenerate& genChannel)
{
    const int before = genChannel.GenChanId;
    const TRecordOutcome outcome = Store({TRecordKind::GenChannel, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        if (!TDirectoryStore(Database).InsertGenChannel(genChannel, process.DeviceType))
            return false;
        change.Id = genChannel.GenChanId;
        return true;
    });
    if (!outcome)
        genChannel.GenChanId = before;
    return outcome;
}

TRecordOutcome TRecordActions::EditGenChannel(TCalibrator& process, const TChannelGenerate& genChannel, int id)
{
    const TRecordOutcome outcome = Store({TRecordKind::GenChannel, TChangeKind::Edited, id}, [&](TRecordChange&) {
        return TDirectoryStore(Database).UpdateGenChannel(genChannel, process.DeviceType, id);
    });
    if (outcome && id == process.GenChannel.GenChanId)
        process.GenChannel = genChannel;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteGenChannel(int id)
{
    return Store({TRecordKind::GenChannel, TChangeKind::Deleted, id},
                 [&](TRecordChange&) { return TDirectoryStore(Database).DeleteGenChannel(id); });
}

// ---------------------------------------------------------------------------
// points

TTemperPointSettings TRecordActions::NewPoint(const TCalibrator& process)
{
    const int stage = process.General.Stage;
    const int count = TChannelStore(Database).CountPoints(process.PartyId, stage);
    // A new point starts from the last one of the stage.
    TTemperPointSettings point;
    if (count > 0) {
        const TRowId last = TChannelStore(Database).FindPointId(process.PartyId, stage,
                                                                TChannelStore(Database).LastPointNumber(process));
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
    const int last = TChannelStore(Database).CountPoints(process.PartyId, stage);
    return TChannelStore(Database).FindPointId(process.PartyId, stage, last);
}

TRecordOutcome TRecordActions::AddPoint(TCalibrator& process, TTemperPointSettings& point)
{
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        if (!TChannelStore(Database).InsertPoint(point))
            return false;
        change.Id = TChannelStore(Database).FindPointId(point.PartyId, point.Stage, point.PointNumber);
        return true;
    });
    if (outcome)
        process.Points.push_back(point);
    return outcome;
}

TRecordOutcome TRecordActions::EditPoint(TCalibrator& process, const TTemperPointSettings& point, TRowId pointId)
{
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Edited, pointId},
                                         [&](TRecordChange&) { return TChannelStore(Database).UpdatePoint(point, pointId); });
    const size_t position = size_t(std::max(0, point.PointNumber - 1));
    if (outcome && point.PointNumber >= 1 && position < process.Points.size())
        process.Points[position] = point;
    return outcome;
}

TRecordOutcome TRecordActions::DeleteLastPoint(TCalibrator& process)
{
    const int stage = process.General.Stage;
    const TRecordOutcome outcome = Store({TRecordKind::Point, TChangeKind::Deleted, 0}, [&](TRecordChange& change) {
        const int last = TChannelStore(Database).CountPoints(process.PartyId, stage);
        change.Id = TChannelStore(Database).FindPointId(process.PartyId, stage, last);
        return change.Id != 0 && TChannelStore(Database).DeletePoint(process.PartyId, stage, last);
    });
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
    return Store({TRecordKind::Manager, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        int id = 0;
        const bool stored = TDirectoryStore(Database).InsertManager(names, &id);
        change.Id = id;
        return stored;
    });
}

TRecordOutcome TRecordActions::EditManager(const TManagerNames& names, int id)
{
    return Store({TRecordKind::Manager, TChangeKind::Edited, id},
                 [&](TRecordChange&) { return TDirectoryStore(Database).UpdateManager(names, id); });
}

TRecordOutcome TRecordActions::DeleteManager(int id)
{
    return Store({TRecordKind::Manager, TChangeKind::Deleted, id},
                 [&](TRecordChange&) { return TDirectoryStore(Database).DeleteManager(id); });
}

bool TRecordActions::LoadDevice(int id, TDeviceTexts& texts)
{
    return TDirectoryStore(Database).LoadDevice(id, texts);
}

TRecordOutcome TRecordActions::AddDevice(const TCalibrator& process, const TDeviceTexts& texts)
{
    return Store({TRecordKind::Device, TChangeKind::Added, 0}, [&](TRecordChange& change) {
        int id = 0;
        const bool stored = TDirectoryStore(Database).InsertDevice(process, texts, &id);
        change.Id = id;
        return stored;
    });
}

TRecordOutcome TRecordActions::EditDevice(const TDeviceTexts& texts, int id)
{
    return Store({TRecordKind::Device, TChangeKind::Edited, id},
                 [&](TRecordChange&) { return TDirectoryStore(Database).UpdateDevice(texts, id); });
}

TRecordOutcome TRecordActions::DeleteDevice(int id)
{
    return Store({TRecordKind::Device, TChangeKind::Deleted, id},
                 [&](TRecordChange&) { return TDirectoryStore(Database).DeleteDevice(id); });
}

// ---------------------------------------------------------------------------
// general settings

TRecordOutcome TRecordActions::StoreGeneralSettings(const TCalibrator& process)
{
    return Store({TRecordKind::GeneralSettings, TChangeKind::Edited, process.PartyId},
                 [&](TRecordChange&) { return TProcessStore(Database).UpdateGeneralSettings(process); });
}

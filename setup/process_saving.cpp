/*
 * Moves a calibration process between memory and the database through TDataModuleForm. It rebuilds
 * the point list and the reference instruments from stored records, saves every part of the
 * process, and deletes it. Each function returns false when a database call fails. RebuildPoints
 * and CollectReferenceInstruments carry on past a failure, while SaveWholeProcess stops at the
 * first one. The in-memory lists are cleared first, so after a failure they hold only what loaded.
 */
#include "setup/process_saving.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "setup/signal_kinds.h"

namespace {

// Condition written when a save completes the process.
constexpr uint8_t kCompleted = 2;     // "Завершен"

} // namespace

bool RebuildPoints(TDataModuleForm& database, TCalibrator& process)
{
    process.Points.clear();
    // Points are numbered from 1 within the party and its current stage.
    const int stage = process.General.Stage;
    const int count = database.CountPoints(process.PartyId, stage);
    bool ok = true;
    for (int number = 1; number <= count; ++number) {
        const int id = database.FindPointId(process.PartyId, stage, number);
        TTemperPointSettings point;
        // An id of 0 or a failed load drops that point, and the remaining points still load.
        if (id == 0 || !database.LoadPoint(point, id)) {
            ok = false;
            continue;
        }
        // With a common reference, each point is given that reference and its record is rewritten,
        // so the stored points agree with the process setting.
        if (process.CommonEtalon != Codes::EtalonPerPoint) {
            point.EtalonType = process.CommonEtalon;
            point.EtalonChannel = process.CommonEtalonChannel;
            // The update runs whatever ok was, and && ok keeps any earlier failure.
            ok = database.UpdatePoint(point, id) && ok;
        }
        process.Points.push_back(point);
    }
    return ok;
}

bool CollectReferenceInstruments(TDataModuleForm& database, TCalibrator& process)
{
    process.Etalons.clear();
    bool ok = true;
    for (const TMeasureChannel& channel : process.Channels) {
        // Only kept channels with a reference signal contribute, so Etalons follow the order of
        // those channels. The parameter form reads front() as the reference thermometer.
        if (!channel.Keep)
            continue;
        const TSignalKind kind = SignalKindOf(process.DeviceType, process.SignalType(channel));
        if (!IsReferenceSignal(kind))
            continue;
        TEtalon etalon;
        etalon.ResetThermistor();
        etalon.ResetThermocouple();
        // Reference thermocouples load by EtalonNumber; every other reference kind loads by
        // EtalonRef.
        const bool loaded = kind == TSignalKind::RefTc ? database.LoadEtc(etalon, channel.EtalonNumber, process)
                                                       : database.LoadEtr(etalon, channel.EtalonRef, process);
        if (loaded)
            process.Etalons.push_back(etalon);
        // A failed load is skipped but the loop goes on, and ok stays false from then on.
        ok = ok && loaded;
    }
    return ok;
}

bool SaveWholeProcess(TDataModuleForm& database, TCalibrator& process, bool complete)
{
    if (!database.UpdateGeneralSettings(process))
        return false;
    if (!database.UpdateGenChannel(process.GenChannel, process.DeviceType, process.GenChannel.GenChanId))
        return false;
    for (TMeasureChannel& channel : process.Channels) {
        const bool stored = database.FindChannel(channel, process) ? database.UpdateChannel(channel, process)
                                                                   : database.InsertChannel(channel, process);
        if (!stored)
            return false;
    }
    for (TTemperPointSettings& point : process.Points) {
        bool stored = false;
        if (database.PointExists(point, process)) {
            // Existing points are updated by their stored Id; new ones take the process's party id
            // before insertion.
            stored = database.UpdatePoint(point, point.Id);
        } else {
            if (point.PartyId != int16_t(process.PartyId))
                point.PartyId = int16_t(process.PartyId);
            stored = database.InsertPoint(point);
        }
        if (!stored)
            return false;
    }
    // Only a 2009-standard verification saves its thermometer, which is the first reference
    // instrument.
    if (process.General.ProcessType == Codes::Verification && process.General.ProcessKind == Codes::Rtd2009
        && !process.Etalons.empty() && !database.UpdateEtr(process.Etalons.front()))
        return false;

    // The old condition is kept so that a failed column update restores it. The parts saved before
    // that point stay saved.
    const uint8_t condition = process.Condition;
    if (complete)
        process.Condition = kCompleted;
    const bool genChannelStored = database.GenChannelMatches(process);
    // Columns are written one selector at a time, from PartyColumnDeviceType to
    // PartyColumnProcessKind. The generation-channel column is skipped when the stored one already
    // matches.
    for (int selector = PartyColumnDeviceType; selector <= PartyColumnProcessKind; ++selector) {
        if (selector == PartyColumnGenChannel && genChannelStored)
            continue;
        if (!database.UpdatePartyColumn(process, selector, process.PartyId)) {
            process.Condition = condition;
            return false;
        }
    }
    return true;
}

bool DiscardProcess(TDataModuleForm& database, const TCalibrator& process)
{
    // Only a process read from a verification record has a generation channel of its own
    // (and, for a 2009-standard thermometer verification, its own thermometer copy); the
    // identifiers of any other process may name records that other processes use.
    const bool ownsGenChannel = process.ArchiveSource && process.General.ArchiveKind == 0;
    const bool ownsThermometer = ownsGenChannel && process.General.ProcessType == Codes::Verification
                              && process.General.ProcessKind == Codes::Rtd2009;
    // && stops at the first failed deletion and leaves the later records in place. The thermometer
    // goes first, and the party is marked deleted last.
    return (!ownsThermometer || database.DeleteEtr(process.General.EtrId))
        && database.DeleteGeneralSettings(process.PartyId)
        && (!ownsGenChannel || database.DeleteGenChannel(process.GenChannel.GenChanId))
        && database.MarkPartyDeleted(process.PartyId);
}

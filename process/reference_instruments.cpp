/*
 * Fills a process's list of reference instruments from the store for its kept channels whose
 * signal is a reference thermometer or thermocouple. CollectReferenceInstruments rebuilds the list
 * from scratch, one entry per such channel. LoadNamedReferenceInstruments only adds what the list
 * lacks, filling the empty half of the first entry before appending. Both read through
 * TReferenceStore with the process passed along.
 */
#include "process/reference_instruments.h"

#include "db/reference_store.h"
#include "metrology/reference_texts.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/signal_kinds.h"

bool CollectReferenceInstruments(TDatabase& database, TCalibrator& process)
{
    // The list is cleared first, so an instrument that fails to load leaves no stale entry behind.
    // The loop still goes on to the remaining channels.
    process.Etalons.clear();
    bool ok = true;
    for (const TMeasureChannel& channel : process.Channels) {
        if (!channel.Keep)
            continue;
        const TSignalKind kind = SignalKindOf(process.DeviceType, process.SignalType(channel));
        if (!IsReferenceSignal(kind))
            continue;
        TEtalon etalon;
        // Both halves are reset before loading, so the half that is not loaded keeps its reset
        // values.
        etalon.ResetThermistor();
        etalon.ResetThermocouple();
        // A RefTc channel is looked up by EtalonNumber, a RefRtd channel by EtalonRef.
        const bool loaded = kind == TSignalKind::RefTc ? TReferenceStore(database).LoadEtc(etalon, channel.EtalonNumber, process)
                                                       : TReferenceStore(database).LoadEtr(etalon, channel.EtalonRef, process);
        if (loaded)
            process.Etalons.push_back(etalon);
        // Once one read fails, `ok` stays false for the rest of the loop.
        ok = ok && loaded;
    }
    return ok;
}

void LoadNamedReferenceInstruments(TDatabase& db, TCalibrator& process)
{
    for (const TMeasureChannel& channel : process.Channels) {
        if (!channel.Keep)
            continue;
        const bool thermometer = process.KindOf(channel) == TSignalKind::RefRtd;
        const bool thermocouple = process.KindOf(channel) == TSignalKind::RefTc;
        if (!thermometer && !thermocouple)
            continue;
        // An id of 0 or less names no instrument. An id the process already holds is skipped, so
        // the same instrument is never added twice.
        const int id = thermometer ? channel.EtalonRef : channel.EtalonNumber;
        if (id <= 0 || (thermometer ? FindEtrById(process, id) : FindEtcById(process, id)))
            continue;
        TEtalon loaded;
        loaded.ResetThermistor();
        loaded.ResetThermocouple();
        if (!(thermometer ? TReferenceStore(db).LoadEtr(loaded, id, process) : TReferenceStore(db).LoadEtc(loaded, id, process)))
            continue;
        if (process.Etalons.empty()) {
            process.Etalons.push_back(loaded);
            continue;
        }
        // Example: the list holds one entry with only a thermocouple (EtrId 0). A thermometer then
        // fills that entry's thermometer half, while a second thermocouple becomes a new entry.
        TEtalon& first = process.Etalons.front();
        if (thermometer && first.EtrId == 0) {
            first.EtrId = loaded.EtrId;
            first.Thermistor = loaded.Thermistor;
        } else if (thermocouple && first.EtcId == 0) {
            first.EtcId = loaded.EtcId;
            first.Thermocouple = loaded.Thermocouple;
        } else {
            process.Etalons.push_back(loaded);
        }
    }
}

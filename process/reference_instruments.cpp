#include "process/reference_instruments.h"

#include "db/reference_store.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/signal_kinds.h"

bool CollectReferenceInstruments(TDatabase& database, TCalibrator& process)
{
    process.Etalons.clear();
    bool ok = true;
    for (const TMeasureChannel& channel : process.Channels) {
        if (!channel.Keep)
            continue;
        const TSignalKind kind = SignalKindOf(process.DeviceType, process.SignalType(channel));
        if (!IsReferenceSignal(kind))
            continue;
        TEtalon etalon;
        etalon.ResetThermistor();
        etalon.ResetThermocouple();
        const bool loaded = kind == TSignalKind::RefTc ? TReferenceStore(database).LoadEtc(etalon, channel.EtalonNumber, process)
                                                       : TReferenceStore(database).LoadEtr(etalon, channel.EtalonRef, process);
        if (loaded)
            process.Etalons.push_back(etalon);
        ok = ok && loaded;
    }
    return ok;
}

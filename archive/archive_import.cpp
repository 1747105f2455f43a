/*
 * Proposes a process type and kind for a process converted from the archive and applies the
 * operator's choice of kind. The kind is derived from the first channel's signal. Confirming the
 * 2009 standard also remaps the type of each RTD channel.
 */
#include "archive/archive_import.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"

uint8_t RtdStandardOf(uint8_t rtdType)
{
    // Type 5 gives Rtd2009 and type 4 gives Rtd1994.
    return rtdType > 4 ? Codes::Rtd2009 : Codes::Rtd1994;
}

uint8_t ArchiveProcessKind(const TCalibrator& process)
{
    if (process.Channels.empty())
        return Codes::NoProcessKind;
    const TMeasureChannel& first = process.Channels.front();
    switch (process.KindOf(first)) {
    case TSignalKind::Current:
    case TSignalKind::Voltage:
    case TSignalKind::Resistance: return Codes::UnifiedInput;
    case TSignalKind::Rtd: return RtdStandardOf(first.RtdType);
    case TSignalKind::Tc: return Codes::Thermocouple;
    default: return Codes::NoProcessKind;
    }
}

void ProposeArchiveProcessType(TCalibrator& process)
{
    // A proposal is made only when the device profile has a link and the process came from the
    // archive; Condition is reset in every case.
    if (DeviceProfileOf(process.DeviceType).HasLink && process.ArchiveSource) {
        process.General.ProcessType = process.General.ArchiveKind == 0 ? Codes::Verification : Codes::Series;
        process.General.ProcessKind = ArchiveProcessKind(process);
    }
    process.Condition = 0;
}

void ConfirmArchiveProcessKind(TCalibrator& process, uint8_t kind)
{
    process.General.ProcessKind = kind;
    // Remapping happens only for archive processes and the 2009 kind; any other choice just stores
    // the kind.
    if (!process.ArchiveSource || kind != Codes::Rtd2009)
        return;
    for (TMeasureChannel& channel : process.Channels)
        if (process.KindOf(channel) == TSignalKind::Rtd)
            channel.RtdType = Codes::Rtd2009TypeOf(channel.RtdType);
}

#include "archive/archive_import.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"

uint8_t ArchiveProcessKind(const TCalibrator& process)
{
    if (process.Channels.empty())
        return Codes::NoProcessKind;
    const TMeasureChannel& first = process.Channels.front();
    switch (first.Signal1) {
    case Codes::Sig1Current:
    case Codes::Sig1Voltage:
    case Codes::Sig1Resistance: return Codes::UnifiedInput;
    case Codes::Sig1Rtd: return first.RtdType > 4 ? Codes::Rtd2009 : Codes::Rtd1994;
    case Codes::Sig1Tc: return Codes::Thermocouple;
    default: return Codes::NoProcessKind;
    }
}

void ProposeArchiveProcessType(TCalibrator& process)
{
    if (process.DeviceType == Codes::DeviceFerida && process.ArchiveSource) {
        process.General.ProcessType = process.General.ArchiveKind == 0 ? Codes::Verification : Codes::Series;
        process.General.ProcessKind = ArchiveProcessKind(process);
    }
    process.Condition = 0;
}

namespace {

bool StoreProcessRows(TDataModuleForm& database, TCalibrator& process, bool withSeriesChannels)
{
    if (!database.InsertPartyWithSettings(process))
        return false;
    if (process.ArchiveSource && process.General.ArchiveKind == 0) {
        if (!database.InsertGenChannel(process.GenChannel, process.DeviceType)
            || !database.UpdatePartyColumn(process, PartyColumnGenChannel, process.PartyId))
            return false;
        if (process.General.ProcessType == Codes::Verification && process.General.ProcessKind == Codes::Rtd2009) {
            // The process keeps its own copy of the newest reference thermometer, so that
            // later changes of the directory entry do not alter a finished protocol.
            TEtalon reference;
            reference.ResetThermistor();
            reference.ResetThermocouple();
            const int newest = database.LastEtrId(reference);
            if (newest != 0) {
                if (!database.LoadEtr(reference, newest, process))
                    return false;
            } else {
                // No thermometer in the directory yet: the process gets a blank one of its own,
                // filled in with the wizard, instead of being left without its channels.
                reference.PartyId = int16_t(process.PartyId);
                reference.Stage = process.General.Stage;
            }
            if (!database.InsertEtr(reference))
                return false;
            process.Etalons = {reference};
            process.General.EtrId = reference.EtrId;
        }
    }
    const bool record = process.General.ArchiveKind == 0;
    if (process.ArchiveSource && (record || withSeriesChannels)) {
        for (TMeasureChannel& channel : process.Channels) {
            if (!database.InsertChannel(channel, process))
                return false;
        }
        // The readings belong to the points by position: stored together, so that a process
        // continued after the program ended under the wizard still has its points.
        for (TTemperPointSettings& point : process.Points) {
            point.PartyId = int16_t(process.PartyId);
            if (!database.InsertPoint(point))
                return false;
        }
    }
    // The general settings were stored empty; they take the type, kind and reference
    // thermometer now, so that the stored process is whole even before the wizard saves.
    return database.UpdateGeneralSettings(process);
}

} // namespace

bool StoreNewProcess(TDataModuleForm& database, TCalibrator& process, bool withSeriesChannels)
{
    TDataModuleForm::TTransactionScope unit(database);
    return StoreProcessRows(database, process, withSeriesChannels) && unit.Commit();
}

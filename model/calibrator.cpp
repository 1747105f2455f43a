/*
 * Gives the parts of a process their starting values and drops reference instruments by stage.
 * ResetDefaults restores only type, signal, ranges and comment, leaving the rest of the generation
 * channel as it is. StartNewProcess replaces every process member it lists but leaves DeviceType
 * and ArchiveOpened untouched.
 */
#include "model/calibrator.h"

#include "model/codes.h"

void TChannelGenerate::ResetDefaults()
{
    ChannelType = 1;
    Signal = 2;
    VoltRange = 2;
    CurrentType = 1;
    ResistRange = 1;
    Serial.clear();
}

void TEtalon::ResetThermistor()
{
    PartyId = 0;
    Stage = 0;
    EtrId = 0;
    Thermistor = TRefThermistorRec();
}

void TEtalon::ResetThermocouple()
{
    PartyId = 0;
    Stage = 0;
    EtcId = 0;
    Thermocouple = TRefThermocoupleCertRec();
}

TCalibrator::TCalibrator()
    : PartyDateTime(NowDayCount())
{
}

QString TCalibrator::ReferenceDescription() const
{
    return Codes::EtalonModeDescription(CommonEtalon, CommonEtalonChannel);
}

void TCalibrator::RemoveStageEtalons()
{
    // An instrument is dropped only when both its process id and its stage match the current ones,
    // so instruments of other stages or other processes stay in the vector.
    std::erase_if(Etalons, [&](const TEtalon& e) {
        return e.PartyId == PartyId && e.Stage == General.Stage;
    });
}

void TCalibrator::StartNewProcess()
{
    PartyId = 0;
    PartyNumber = 0;
    ManagerId = 0;
    Commentary.clear();
    // Stamped with today, as the constructor does.
    PartyDateTime = NowDayCount();
    Condition = 0;
    Protocol = TProtocolRecord();
    Registry = TProcessRegistry();
    General = TGeneralSettings();
    Channels.clear();
    GenChannel = TChannelGenerate();
    ToleranceMode = 0;
    CommonEtalon = Codes::EtalonVirtual;
    CommonEtalonChannel = 0;
    Points.clear();
    Etalons.clear();
    ArchiveSource = 0;
}

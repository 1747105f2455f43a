#pragma once
// What each calibrator family has. The program asks the profile of the process's device
// type instead of comparing device types: a new family, or a family that gains the link
// or the results, is one row of the table.

#include "model/codes.h"
#include "model/signal_kinds.h"

#include <QString>
#include <cstdint>
#include <vector>

// The frame codec a family's link speaks (link/frame_codec.h holds each codec).
enum class TLinkCodec : uint8_t { None, ArchiveRecords };

struct TDeviceProfile {
    uint8_t DeviceType = Codes::NoDevice;

    // The channel lists the setup offers, as code-table bases and counts (codes 0 .. count-1);
    // a family without lists has bases and counts 0.
    int SignalBase = 0;
    int SignalCount = 0;
    int SignalUnitBase = 0;
    int TcTypeCount = 0;
    int NominalBase = 0;
    int NominalCount = 0;
    // What each signal code means (SignalCount of them) and the R0 in Ω of each nominal
    // code (NominalCount of them): the only place that knows the family's numbering.
    const TSignalKind* SignalKinds = nullptr;
    const double* NominalOhms = nullptr;

    // The program talks to this family's calibrator over the serial link and reads its archive,
    // in the commands and frames of LinkCodec.
    bool HasLink = false;
    TLinkCodec LinkCodec = TLinkCodec::None;
    // The archives its calibrator keeps: the verification records and the series records.
    bool HasRecordArchive = false;
    bool HasSeriesArchive = false;
    // Results, the inputs they need and the protocols exist for this family's processes.
    bool HasResults = false;
    // A multi-function process names its stages from the string table and remembers which
    // are on (otherwise a fixed list of six, unticked).
    bool NamesStages = false;
    // Choosing the calibrator's output as the generation channel takes its signal from the
    // first unit under test.
    bool OutputFollowsChannels = false;
    // A generation channel always starts as a virtual source.
    bool GenerationStartsVirtual = false;
    // A cold-junction reference is kept as a channel number, not as a position in the list.
    bool ColdJunctionByChannel = false;
    // A resistance channel's range follows its upper limit.
    bool ResistanceRangeFromLimit = false;
};

// The profile of a device type; a type without a row (0 or an unknown stored value) has
// nothing: no lists, no link, no results. A known family may have a row that has nothing.
const TDeviceProfile& DeviceProfileOf(int deviceType);

// Whether the device type is a family the program knows (it has a row).
bool IsKnownDevice(int deviceType);

// The device types whose profile has `fact` (for example &TDeviceProfile::HasLink), in
// the order of the table.
std::vector<uint8_t> DeviceTypesWith(bool TDeviceProfile::*fact);

// The names of those families, joined by "», «" for a text that quotes them in «».
QString DeviceNamesWith(bool TDeviceProfile::*fact);

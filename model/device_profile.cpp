#include "model/device_profile.h"

#include <QStringList>

namespace {

// One row a family; fields left out are "has not".
constexpr TDeviceProfile kProfiles[] = {
    {
        .DeviceType = Codes::DeviceFerida,
        .Slot = TChannelSlot::Slot1,
        .SignalBase = Codes::SignalBase1,
        .SignalCount = 8,   // codes 0..7
        .SignalUnitBase = Codes::SignalUnitBase1,
        .TcTypeCount = 13,
        .NominalBase = Codes::NominalBase1,
        .NominalCount = 6,
        .RtdSignal = Codes::Sig1Rtd,
        .RefRtdSignal = Codes::Sig1RefRtd,
        .HasLink = true,
        .HasRecordArchive = true,
        .HasSeriesArchive = true,
        .HasResults = true,
        .NamesStages = true,
        .OutputFollowsChannels = true,
    },
    {
        .DeviceType = Codes::DeviceTornek,
        .Slot = TChannelSlot::Slot3,
        .SignalBase = Codes::SignalBase3,
        .SignalCount = 9,   // codes 0..8; "КТС" (109) is not offered
        .SignalUnitBase = Codes::SignalUnitBase3,
        .TcTypeCount = 12,  // no "A3 (ТВР)"
        .NominalBase = Codes::NominalBase3,
        .NominalCount = 7,
        .RtdSignal = Codes::Sig3Rtd,
        .RefRtdSignal = Codes::Sig3RefRtd,
        .HasRecordArchive = true,
        .GenerationStartsVirtual = true,
        .ColdJunctionByChannel = true,
        .ResistanceRangeFromLimit = true,
    },
    // Known by name only: no lists, no link, no results.
    {
        .DeviceType = Codes::DeviceRanta02,
    },
};

constexpr TDeviceProfile kNoProfile{};

} // namespace

const TDeviceProfile& DeviceProfileOf(int deviceType)
{
    for (const TDeviceProfile& profile : kProfiles)
        if (profile.DeviceType == deviceType)
            return profile;
    return kNoProfile;
}

bool IsKnownDevice(int deviceType)
{
    return deviceType != Codes::NoDevice && DeviceProfileOf(deviceType).DeviceType == deviceType;
}

std::vector<uint8_t> DeviceTypesWith(bool TDeviceProfile::*fact)
{
    std::vector<uint8_t> types;
    for (const TDeviceProfile& profile : kProfiles)
        if (profile.*fact)
            types.push_back(profile.DeviceType);
    return types;
}

QString DeviceNamesWith(bool TDeviceProfile::*fact)
{
    QStringList names;
    for (const uint8_t type : DeviceTypesWith(fact))
        names << Codes::DeviceLabel(type);
    return names.join(QStringLiteral("», «"));
}

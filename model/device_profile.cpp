/*
 * Holds one constant profile row per calibrator family and answers lookups by device type. Every
 * capability query scans the same table in order. A type without a row gets a shared empty
 * profile, so callers never receive null and see zero counts and false flags.
 */
#include "model/device_profile.h"

#include <QStringList>
#include <iterator>

namespace {

using K = TSignalKind;
constexpr TSignalKind kFeridaSignals[] = {K::None, K::Current, K::Voltage, K::Resistance, K::Rtd, K::Tc, K::RefTc, K::RefRtd};
// Codes 1 and 2 both mean a current signal, so the list has 9 entries against 8 for the other
// family, and a signal code indexes this array directly.
constexpr TSignalKind kTornekSignals[] = {K::None,       K::Current, K::Current, K::Voltage, K::Resistance,
                                          K::Tc,         K::Rtd,     K::RefTc,   K::RefRtd};
constexpr double kFeridaNominals[] = {50, 53, 100, 200, 500, 1000};
constexpr double kTornekNominals[] = {10, 50, 53, 100, 200, 500, 1000};

// One row a family; fields left out are "has not".
constexpr TDeviceProfile kProfiles[] = {
    {
        .DeviceType = Codes::DeviceFerida,
        .SignalBase = Codes::SignalBase1,
        .SignalCount = std::size(kFeridaSignals),
        .SignalUnitBase = Codes::SignalUnitBase1,
        .TcTypeCount = 13,
        .NominalBase = Codes::NominalBase1,
        .NominalCount = std::size(kFeridaNominals),
        .SignalKinds = kFeridaSignals,
        .NominalOhms = kFeridaNominals,
        .HasLink = true,
        .LinkCodec = TLinkCodec::ArchiveRecords,
        .HasRecordArchive = true,
        .HasSeriesArchive = true,
        .HasResults = true,
        .NamesStages = true,
        .OutputFollowsChannels = true,
    },
    {
        .DeviceType = Codes::DeviceTornek,
        .SignalBase = Codes::SignalBase3,
        .SignalCount = std::size(kTornekSignals),   // "КТС" (109) is not offered
        .SignalUnitBase = Codes::SignalUnitBase3,
        .TcTypeCount = 12,  // no "A3 (ТВР)"
        .NominalBase = Codes::NominalBase3,
        .NominalCount = std::size(kTornekNominals),
        .SignalKinds = kTornekSignals,
        .NominalOhms = kTornekNominals,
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

// Returned for any unmatched type; every field keeps its default, so DeviceType is NoDevice.
constexpr TDeviceProfile kNoProfile{};

} // namespace

const TDeviceProfile& DeviceProfileOf(int deviceType)
{
    // Linear scan; the table is small, and the first row with the type wins.
    for (const TDeviceProfile& profile : kProfiles)
        if (profile.DeviceType == deviceType)
            return profile;
    return kNoProfile;
}

bool IsKnownDevice(int deviceType)
{
    // The explicit NoDevice test is needed because the empty profile's DeviceType is also
    // NoDevice, so type 0 would otherwise match itself.
    return deviceType != Codes::NoDevice && DeviceProfileOf(deviceType).DeviceType == deviceType;
}

// Takes a pointer to a bool member, so a single function serves every capability flag; for
// example, &TDeviceProfile::HasLink currently yields only device type 1.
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
    // The caller supplies the outer «»; with no matching family, the result is an empty string.
    return names.join(QStringLiteral("», «"));
}

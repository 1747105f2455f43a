/*
 * Turns a calibrator family's numeric channel codes into meanings by indexing the arrays of its
 * device profile. Each lookup checks that the array exists and that the code is inside the
 * profile's count before reading. ChannelMeaningOf combines the three lookups for one channel.
 */
#include "model/signal_kinds.h"

#include "model/channel.h"
#include "model/device_profile.h"

TSignalKind SignalKindOf(int deviceType, int code)
{
    const TDeviceProfile& profile = DeviceProfileOf(deviceType);
    return profile.SignalKinds && code >= 0 && code < profile.SignalCount ? profile.SignalKinds[code] : TSignalKind::None;
}

int SignalCodeOf(int deviceType, TSignalKind kind)
{
    const TDeviceProfile& profile = DeviceProfileOf(deviceType);
    // The loop counts down and stops before 0, so the highest matching code wins and code 0 is
    // never returned as a match. When a kind sits at codes 2 and 5, the result is 5. A null list
    // starts the loop at -1, so it never runs.
    for (int code = profile.SignalKinds ? profile.SignalCount - 1 : -1; code > 0; --code)
        if (profile.SignalKinds[code] == kind)
            return code;
    return 0;
}

double NominalOhmsOf(int deviceType, int code)
{
    const TDeviceProfile& profile = DeviceProfileOf(deviceType);
    return profile.NominalOhms && code >= 0 && code < profile.NominalCount ? profile.NominalOhms[code] : 0.0;
}

TChannelMeaning ChannelMeaningOf(int deviceType, const TMeasureChannel& channel)
{
    return {SignalKindOf(deviceType, channel.SignalType(deviceType)), channel.TcType(deviceType),
            NominalOhmsOf(deviceType, channel.RtdNominal(deviceType))};
}

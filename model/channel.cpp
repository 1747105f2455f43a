/*
 * Channel codes are read and written only for a calibrator family whose profile has a signal list,
 * meaning its SignalCount is above zero. For any other family the getters return 0 and the setters
 * leave the stored code unchanged. Reset rebuilds a default channel but keeps its identity fields.
 */
#include "model/channel.h"

#include "model/device_profile.h"

namespace {

bool HasLists(int deviceType)
{
    return DeviceProfileOf(deviceType).SignalCount > 0;
}

} // namespace

uint8_t TMeasureChannel::SignalType(int deviceType) const
{
    return HasLists(deviceType) ? SignalCode : 0;
}

void TMeasureChannel::SetSignalType(int deviceType, uint8_t code)
{
    if (HasLists(deviceType))
        SignalCode = code;
}

uint8_t TMeasureChannel::TcType(int deviceType) const
{
    return HasLists(deviceType) ? TcTypeCode : 0;
}

void TMeasureChannel::SetTcType(int deviceType, uint8_t code)
{
    if (HasLists(deviceType))
        TcTypeCode = code;
}

uint8_t TMeasureChannel::RtdNominal(int deviceType) const
{
    return HasLists(deviceType) ? NominalCode : 0;
}

void TMeasureChannel::SetRtdNominal(int deviceType, uint8_t code)
{
    if (HasLists(deviceType))
        NominalCode = code;
}

void TMeasureChannel::Reset()
{
    const uint8_t stage = Stage;
    const TRowId chanId = ChanId;
    const uint8_t resistRange = ResistRange;
    const TDateTime chanDateTime = ChanDateTime;
    *this = TMeasureChannel();
    Stage = stage;
    ChanId = chanId;
    ResistRange = resistRange;
    ChanDateTime = chanDateTime;
}

bool RemoveChannel(TMeasureChannelVector& channels, size_t index)
{
    // The index is checked first, so an index past the end is never used to read the vector; any
    // nonzero Keep blocks removal.
    if (index >= channels.size() || channels[index].Keep != 0)
        return false;
    channels.erase(channels.begin() + std::ptrdiff_t(index));
    return true;
}

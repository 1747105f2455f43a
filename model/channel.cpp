#include "model/channel.h"

#include "model/device_profile.h"

uint8_t TMeasureChannel::SignalType(int deviceType) const
{
    switch (DeviceProfileOf(deviceType).Slot) {
    case TChannelSlot::Slot1: return Signal1;
    case TChannelSlot::Slot3: return Signal3;
    default: return 0;
    }
}

void TMeasureChannel::SetSignalType(int deviceType, uint8_t code)
{
    const TChannelSlot slot = DeviceProfileOf(deviceType).Slot;
    if (slot == TChannelSlot::Slot1)
        Signal1 = code;
    else if (slot == TChannelSlot::Slot3)
        Signal3 = code;
}

uint8_t TMeasureChannel::TcType(int deviceType) const
{
    switch (DeviceProfileOf(deviceType).Slot) {
    case TChannelSlot::Slot1: return TcType1;
    case TChannelSlot::Slot3: return TcType3;
    default: return 0;
    }
}

void TMeasureChannel::SetTcType(int deviceType, uint8_t code)
{
    const TChannelSlot slot = DeviceProfileOf(deviceType).Slot;
    if (slot == TChannelSlot::Slot1)
        TcType1 = code;
    else if (slot == TChannelSlot::Slot3)
        TcType3 = code;
}

uint8_t TMeasureChannel::RtdNominal(int deviceType) const
{
    switch (DeviceProfileOf(deviceType).Slot) {
    case TChannelSlot::Slot1: return RtdNominal1;
    case TChannelSlot::Slot3: return RtdNominal3;
    default: return 0;
    }
}

void TMeasureChannel::SetRtdNominal(int deviceType, uint8_t code)
{
    const TChannelSlot slot = DeviceProfileOf(deviceType).Slot;
    if (slot == TChannelSlot::Slot1)
        RtdNominal1 = code;
    else if (slot == TChannelSlot::Slot3)
        RtdNominal3 = code;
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
    if (index >= channels.size() || channels[index].Keep != 0)
        return false;
    channels.erase(channels.begin() + std::ptrdiff_t(index));
    return true;
}

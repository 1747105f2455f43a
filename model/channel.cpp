#include "model/channel.h"

#include "model/codes.h"

uint8_t TMeasureChannel::SignalType(int deviceType) const
{
    switch (deviceType) {
    case Codes::DeviceFerida: return Signal1;
    case Codes::DeviceTornek: return Signal3;
    default: return 0;
    }
}

void TMeasureChannel::SetSignalType(int deviceType, uint8_t code)
{
    if (deviceType == Codes::DeviceFerida)
        Signal1 = code;
    else if (deviceType == Codes::DeviceTornek)
        Signal3 = code;
}

uint8_t TMeasureChannel::TcType(int deviceType) const
{
    switch (deviceType) {
    case Codes::DeviceFerida: return TcType1;
    case Codes::DeviceTornek: return TcType3;
    default: return 0;
    }
}

void TMeasureChannel::SetTcType(int deviceType, uint8_t code)
{
    if (deviceType == Codes::DeviceFerida)
        TcType1 = code;
    else if (deviceType == Codes::DeviceTornek)
        TcType3 = code;
}

uint8_t TMeasureChannel::RtdNominal(int deviceType) const
{
    switch (deviceType) {
    case Codes::DeviceFerida: return RtdNominal1;
    case Codes::DeviceTornek: return RtdNominal3;
    default: return 0;
    }
}

void TMeasureChannel::SetRtdNominal(int deviceType, uint8_t code)
{
    if (deviceType == Codes::DeviceFerida)
        RtdNominal1 = code;
    else if (deviceType == Codes::DeviceTornek)
        RtdNominal3 = code;
}

void TMeasureChannel::Reset()
{
    const uint8_t stage = Stage;
    const int32_t chanId = ChanId;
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

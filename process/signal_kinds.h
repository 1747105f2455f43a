#pragma once
// What a channel's signal code means for the device type of its process. Device types 1
// and 3 number their signals differently (type 3 has two current ranges); the setup
// dialogs ask by meaning.

#include <cstdint>

enum class TSignalKind : uint8_t { None, Current, Voltage, Resistance, Rtd, Tc, RefTc, RefRtd };

// The kind of signal `code` of `deviceType`; None for code 0, an unknown code and device
// types without channel lists.
TSignalKind SignalKindOf(int deviceType, int code);
// The code of `kind` for `deviceType` (for device type 3 "ток 4-20" stands for current);
// 0 when the device type has none.
int SignalCodeOf(int deviceType, TSignalKind kind);

inline bool IsUnifiedSignal(TSignalKind kind)
{
    return kind == TSignalKind::Current || kind == TSignalKind::Voltage;
}
inline bool IsReferenceSignal(TSignalKind kind)
{
    return kind == TSignalKind::RefTc || kind == TSignalKind::RefRtd;
}

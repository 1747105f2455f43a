#pragma once
// What a channel's codes mean. Each calibrator family numbers its signals, thermocouple
// types and nominal resistances in its own lists (its device profile says how); the rest
// of the program asks for the meaning: the kind of signal, the thermocouple type, R0.

#include <cstdint>

struct TMeasureChannel;

enum class TSignalKind : uint8_t { None, Current, Voltage, Resistance, Rtd, Tc, RefTc, RefRtd };

// The kind of signal `code` of `deviceType`; None for code 0, an unknown code and device
// types without channel lists.
TSignalKind SignalKindOf(int deviceType, int code);
// The code of `kind` for `deviceType` (where the list has a kind twice, the later code
// stands for it: "ток 4-20" for current); 0 when the device type has none.
int SignalCodeOf(int deviceType, TSignalKind kind);
// R0 in Ω of nominal-resistance code `code` of `deviceType`; 0 for a code the list lacks.
double NominalOhmsOf(int deviceType, int code);

inline bool IsUnifiedSignal(TSignalKind kind)
{
    return kind == TSignalKind::Current || kind == TSignalKind::Voltage;
}
// Current, voltage or resistance: a signal converted to its measured quantity by the
// channel's range and transfer function.
inline bool IsScaledSignal(TSignalKind kind)
{
    return IsUnifiedSignal(kind) || kind == TSignalKind::Resistance;
}
inline bool IsReferenceSignal(TSignalKind kind)
{
    return kind == TSignalKind::RefTc || kind == TSignalKind::RefRtd;
}

// What a channel of a process of `deviceType` is: the kind of its signal, its thermocouple
// type (a code of the thermocouple table, the same for every family) and the R0 of its
// resistance thermometer.
struct TChannelMeaning {
    TSignalKind Kind = TSignalKind::None;
    uint8_t TcType = 0;
    double NominalR0 = 0.0;     // Ω; 0 when its code names none
};
TChannelMeaning ChannelMeaningOf(int deviceType, const TMeasureChannel& channel);

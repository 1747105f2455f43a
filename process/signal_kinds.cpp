/*
 * Translates a device type's numeric signal codes to TSignalKind and back through one table per
 * device type, indexed by code. SignalKindOf indexes the table, and SignalCodeOf searches it for
 * the first match. Device types other than DeviceFerida and DeviceTornek give None or 0.
 */
#include "process/signal_kinds.h"

#include "model/codes.h"

#include <array>

namespace {

constexpr std::array<TSignalKind, 8> kKinds1{TSignalKind::None, TSignalKind::Current, TSignalKind::Voltage,
                                             TSignalKind::Resistance, TSignalKind::Rtd, TSignalKind::Tc,
                                             TSignalKind::RefTc, TSignalKind::RefRtd};
// Current appears at codes 1 and 2, so a plain search would always return 1. SignalCodeOf
// therefore answers Current with Codes::Sig3Current4_20.
constexpr std::array<TSignalKind, 9> kKinds3{TSignalKind::None, TSignalKind::Current, TSignalKind::Current,
                                             TSignalKind::Voltage, TSignalKind::Resistance, TSignalKind::Tc,
                                             TSignalKind::Rtd, TSignalKind::RefTc, TSignalKind::RefRtd};

template <size_t N>
TSignalKind KindIn(const std::array<TSignalKind, N>& kinds, int code)
{
    // A negative or too-large code gives None. For example, code 8 is past kKinds1's end but is
    // RefRtd in kKinds3.
    return code >= 0 && code < int(N) ? kinds[size_t(code)] : TSignalKind::None;
}

template <size_t N>
int CodeIn(const std::array<TSignalKind, N>& kinds, TSignalKind kind)
{
    for (size_t code = 0; code < N; ++code) {
        if (kinds[code] == kind)
            return int(code);
    }
    // An unknown kind gives 0, which both tables map back to None.
    return 0;
}

} // namespace

TSignalKind SignalKindOf(int deviceType, int code)
{
    switch (deviceType) {
    case Codes::DeviceFerida: return KindIn(kKinds1, code);
    case Codes::DeviceTornek: return KindIn(kKinds3, code);
    default: return TSignalKind::None;
    }
}

int SignalCodeOf(int deviceType, TSignalKind kind)
{
    switch (deviceType) {
    case Codes::DeviceFerida: return CodeIn(kKinds1, kind);
    case Codes::DeviceTornek: return kind == TSignalKind::Current ? Codes::Sig3Current4_20 : CodeIn(kKinds3, kind);
    default: return 0;
    }
}

/*
 * Decides per channel whether a reading is shown converted to the measured quantity or as the raw
 * signal, and derives value, text, decimals and unit from that one decision. The signal kind comes
 * from the device profile through the channel's signal code. Conversion places the signal between
 * LowSignal and HighSignal, passes that fraction through the inverse transfer characteristic and
 * maps it onto LowMeasure..HighMeasure. The overload limit is checked after any conversion.
 */
#include "metrology/signal_scaling.h"

#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kConvertedDecimals = 3;     // temperature shown by a converted channel

bool KnownSignal(int deviceType, const TMeasureChannel& channel)
{
    // A code at or past the profile's SignalCount is unknown, so its name and unit come back
    // empty.
    return channel.SignalType(deviceType) < DeviceProfileOf(deviceType).SignalCount;
}

TSignalKind KindOf(int deviceType, const TMeasureChannel& channel)
{
    return SignalKindOf(deviceType, channel.SignalType(deviceType));
}

// Decimals of a raw reading: a voltage channel with a range beyond 0.2 V shows one less.
int RawReadingDecimals(int deviceType, const TMeasureChannel& channel)
{
    const TSignalKind kind = KindOf(deviceType, channel);
    const int decimals = SignalDecimals(kind);
    // Either end beyond 0.2 V in magnitude counts: a 0..1 V range shows 5 decimals, a 0..0.1 V
    // range shows 6.
    const bool wideVoltage = kind == TSignalKind::Voltage
        && (std::abs(channel.LowSignal) > kVoltageRangeThreshold
            || std::abs(channel.HighSignal) > kVoltageRangeThreshold);
    return wideVoltage ? decimals - 1 : decimals;
}

// A unified-signal channel measures a temperature (MeasureType 0) or another quantity.
bool IsOtherQuantity(const TMeasureChannel& channel)
{
    return channel.MeasureType == 1;
}

// Decimals of a converted reading: the channel's own for a quantity other than temperature.
int ConvertedReadingDecimals(const TMeasureChannel& channel)
{
    // A temperature shows 3 decimals, another quantity its own Precision, and both are capped at
    // kMaxDecimals.
    return std::min<int>(IsOtherQuantity(channel) ? channel.Precision : kConvertedDecimals, kMaxDecimals);
}

} // namespace

QString SignalTypeName(int deviceType, const TMeasureChannel& channel)
{
    return KnownSignal(deviceType, channel) ? Codes::SignalText(deviceType, channel.SignalType(deviceType)) : QString();
}

QString SignalUnitName(int deviceType, const TMeasureChannel& channel)
{
    return KnownSignal(deviceType, channel) ? Codes::SignalUnit(deviceType, channel.SignalType(deviceType)) : QString();
}

int SignalDecimals(TSignalKind kind)
{
    switch (kind) {
    case TSignalKind::Current: return 4;
    case TSignalKind::Voltage: return 6;
    case TSignalKind::Resistance: return 3;
    case TSignalKind::Rtd:
    case TSignalKind::Tc: return 2;
    case TSignalKind::RefTc:
    case TSignalKind::RefRtd: return 3;
    case TSignalKind::None: break;
    }
    return 0;
}

double TransferForward(double x, uint8_t kind)
{
    switch (kind) {
    case TransferLinear: return x;
    case TransferRoot: return x < 0.0 ? 0.0 : std::sqrt(x);
    case TransferSquare: return x * x;
    default: return 0.0;
    }
}

double TransferInverse(double y, uint8_t kind)
{
    switch (kind) {
    case TransferLinear: return y;
    case TransferRoot: return y < 0.0 ? 0.0 : y * y;
    case TransferSquare: return y < 0.0 ? 0.0 : std::sqrt(y);
    default: return 0.0;
    }
}

double ExpectedSignal(const TMeasureChannel& channel, double x)
{
    // A linear 4..20 mA channel gives 12 mA at x = 0.5; with the root characteristic it gives 4 +
    // 16·0.7071 = 15.31 mA.
    return channel.LowSignal
        + (channel.HighSignal - channel.LowSignal) * TransferForward(x, channel.TransferFunction);
}

double SignalToMeasure(const TMeasureChannel& channel, double s)
{
    // Inverse of ExpectedSignal: 12 mA on a linear 4..20 mA channel over 0..100 °C gives the
    // fraction 0.5 and so 50 °C.
    const double fraction = CheckedDivide(s - channel.LowSignal, channel.HighSignal - channel.LowSignal);
    return CheckedFinite(channel.LowMeasure
                         + (channel.HighMeasure - channel.LowMeasure)
                               * TransferInverse(fraction, channel.TransferFunction));
}

float SampleMean(const TMIRTMeasure& measure)
{
    if (measure.Samples.empty())
        throw TMetrologyError(TMetrologyError::TKind::EmptySet);
    // Each addition rounds to float, so long sets lose precision; only the final division runs in
    // double.
    float sum = 0.0f;
    for (const TMIRTMeasureRec& sample : measure.Samples)
        sum = sum + sample.Value;
    return CheckedFinite(float(double(sum) / double(measure.Samples.size())));
}

bool IsConvertedReading(int deviceType, const TMeasureChannel& channel)
{
    return channel.View == 0 && IsScaledSignal(KindOf(deviceType, channel));
}

bool ConvertReading(int deviceType, const TMeasureChannel& channel, double& value)
{
    if (IsConvertedReading(deviceType, channel))
        value = SignalToMeasure(channel, value);
    // The limit applies to the value as shown, after conversion on a converted channel and to the
    // raw signal otherwise: 3000 fails, −2750 passes.
    return std::abs(value) <= kOverloadLimit;
}

bool ReadingText(int deviceType, const TMeasureChannel& channel, double value, QString& text)
{
    if (!ConvertReading(deviceType, channel, value))
        return false;
    text = IsConvertedReading(deviceType, channel) ? FormatPlain(ConvertedReadingDecimals(channel), value)
                                                   : FormatValue(RawReadingDecimals(deviceType, channel), value);
    return true;
}

bool ReadingTextUnit(int deviceType, const TMeasureChannel& channel, int decimals, double value, QString& text)
{
    if (!ConvertReading(deviceType, channel, value))
        return false;
    // A raw reading takes the caller's decimals rather than RawReadingDecimals; a converted
    // reading keeps its own decimals.
    text = IsConvertedReading(deviceType, channel)
        ? FormatValueUnit(ConvertedReadingDecimals(channel), ReadingUnit(deviceType, channel), value)
        : FormatValueUnit(decimals, SignalUnitName(deviceType, channel), value);
    return true;
}

int ReadingDecimals(int deviceType, const TMeasureChannel& channel)
{
    return IsConvertedReading(deviceType, channel) ? ConvertedReadingDecimals(channel)
                                                   : RawReadingDecimals(deviceType, channel);
}

QString ReadingUnit(int deviceType, const TMeasureChannel& channel)
{
    if (KindOf(deviceType, channel) == TSignalKind::None)
        return QString();
    if (!IsConvertedReading(deviceType, channel))
        return SignalUnitName(deviceType, channel);
    // Another quantity uses the channel's Units without blanks; a temperature uses the base unit
    // label from the string table.
    return IsOtherQuantity(channel) ? channel.Units.trimmed() : StringText(Codes::UnitLabelBase);
}

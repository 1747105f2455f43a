#include "metrology/signal_scaling.h"

#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/string_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kSignalDecimals[] = {0, 4, 6, 3, 2, 2, 3, 3};
constexpr int kSignalCount = int(std::size(kSignalDecimals));
constexpr int kConvertedDecimals = 3;     // temperature shown by a converted channel

bool KnownSignal(uint8_t signal1)
{
    return signal1 < kSignalCount;
}

bool IsUnifiedSignal(uint8_t signal1)
{
    return signal1 == Codes::Sig1Current || signal1 == Codes::Sig1Voltage || signal1 == Codes::Sig1Resistance;
}

// Decimals of a raw reading: a voltage channel with a range beyond 0.2 V shows one less.
int RawReadingDecimals(const TMeasureChannel& channel)
{
    const int decimals = SignalDecimals(channel.Signal1);
    const bool wideVoltage = channel.Signal1 == Codes::Sig1Voltage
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
    return std::min<int>(IsOtherQuantity(channel) ? channel.Precision : kConvertedDecimals, kMaxDecimals);
}

} // namespace

QString SignalTypeName(const TMeasureChannel& channel)
{
    return KnownSignal(channel.Signal1) ? Codes::SignalText(Codes::DeviceFerida, channel.Signal1) : QString();
}

QString SignalUnitName(const TMeasureChannel& channel)
{
    return KnownSignal(channel.Signal1) ? Codes::SignalUnit(Codes::DeviceFerida, channel.Signal1) : QString();
}

int SignalDecimals(uint8_t signal1)
{
    return KnownSignal(signal1) ? kSignalDecimals[signal1] : 0;
}

double NominalR0(uint8_t rtdNominal1)
{
    static constexpr double kOhms[] = {50, 53, 100, 200, 500, 1000};
    return rtdNominal1 < std::size(kOhms) ? kOhms[rtdNominal1] : 0.0;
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
    return channel.LowSignal
        + (channel.HighSignal - channel.LowSignal) * TransferForward(x, channel.TransferFunction);
}

double SignalToMeasure(const TMeasureChannel& channel, double s)
{
    const double fraction = CheckedDivide(s - channel.LowSignal, channel.HighSignal - channel.LowSignal);
    return CheckedFinite(channel.LowMeasure
                         + (channel.HighMeasure - channel.LowMeasure)
                               * TransferInverse(fraction, channel.TransferFunction));
}

float SampleMean(const TMIRTMeasure& measure)
{
    if (measure.Samples.empty())
        throw TMetrologyError(TMetrologyError::TKind::EmptySet);
    float sum = 0.0f;
    for (const TMIRTMeasureRec& sample : measure.Samples)
        sum = sum + sample.Value;
    return CheckedFinite(float(double(sum) / double(measure.Samples.size())));
}

bool IsConvertedReading(const TMeasureChannel& channel)
{
    return channel.View == 0 && IsUnifiedSignal(channel.Signal1);
}

bool ConvertReading(const TMeasureChannel& channel, double& value)
{
    if (IsConvertedReading(channel))
        value = SignalToMeasure(channel, value);
    return std::abs(value) <= kOverloadLimit;
}

bool ReadingText(const TMeasureChannel& channel, double value, QString& text)
{
    if (!ConvertReading(channel, value))
        return false;
    text = IsConvertedReading(channel) ? FormatPlain(ConvertedReadingDecimals(channel), value)
                                       : FormatValue(RawReadingDecimals(channel), value);
    return true;
}

bool ReadingTextUnit(const TMeasureChannel& channel, int decimals, double value, QString& text)
{
    if (!ConvertReading(channel, value))
        return false;
    text = IsConvertedReading(channel)
        ? FormatValueUnit(ConvertedReadingDecimals(channel), ReadingUnit(channel), value)
        : FormatValueUnit(decimals, SignalUnitName(channel), value);
    return true;
}

int ReadingDecimals(const TMeasureChannel& channel)
{
    return IsConvertedReading(channel) ? ConvertedReadingDecimals(channel) : RawReadingDecimals(channel);
}

QString ReadingUnit(const TMeasureChannel& channel)
{
    if (channel.Signal1 == Codes::Sig1None)
        return QString();
    if (!IsConvertedReading(channel))
        return SignalUnitName(channel);
    return IsOtherQuantity(channel) ? channel.Units.trimmed() : StringText(Codes::UnitLabelBase);
}

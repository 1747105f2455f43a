/*
 * Evaluates one point of one channel for three kinds of verification: resistance thermometers,
 * thermocouples and unified signals. Each evaluation first finds the reference value from the
 * point's reference kind: the set value, the calibrator's generation, or a measuring channel read
 * through its certificate or its own characteristic. It then reads the channel's mean at the
 * point, forms the deviation, and judges it against the limit for the type and class. A helper
 * reports an impossible step by throwing TMetrologyError; each Evaluate function catches it and
 * marks the point Failed, keeping the fields filled so far. The channel state carries the
 * reference temperature and, for the two-point method, the R0 of point 0, which point 1 reads from
 * the same state.
 */
#include "evaluation/point_evaluation.h"

#include "metrology/metrology_error.h"
#include "metrology/reference_texts.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/signal_scaling.h"
#include "metrology/thermocouple.h"
#include "model/codes.h"

#include <cmath>

namespace {


// A reference that names a channel or an instrument the process does not have cannot
// give a value: the point is not determined.
const TMeasureChannel& ChannelAt(const TCalibrator& process, int position)
{
    // A negative or past-the-end position throws, so a point whose EtalonChannel names no channel
    // fails instead of reading out of range.
    if (position < 0 || size_t(position) >= process.Channels.size())
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    return process.Channels[size_t(position)];
}

// A reference channel names its instrument by database id; an instrument the process
// does not hold gives no value.
const TRefThermocoupleCertRec& EtcOf(const TCalibrator& process, const TMeasureChannel& reference)
{
    // Thermocouple certificates are looked up by EtalonNumber, while resistance-thermometer
    // records below are looked up by EtalonRef.
    const TEtalon* etalon = FindEtcById(process, reference.EtalonNumber);
    if (!etalon)
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    return etalon->Thermocouple;
}

const TRefThermistorRec& EtrOf(const TCalibrator& process, const TMeasureChannel& reference)
{
    const TEtalon* etalon = FindEtrById(process, reference.EtalonRef);
    if (!etalon)
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    return etalon->Thermistor;
}

// EMF in mV of a reference thermocouple channel at point k, reduced to a 0 °C cold
// junction, and the temperature its certificate gives for it.
struct TRefTcValue {
    double Emf = 0.0;
    double ReducedEmf = 0.0;
    double Temperature = 0.0;
};
TRefTcValue RefTcValue(const TCalibrator& process, const TMeasureChannel& reference, int pointIndex)
{
    const TMIRTMeasure& set = MeasureSet(reference, pointIndex);
    const TRefThermocoupleCertRec& certificate = EtcOf(process, reference);
    TRefTcValue v;
    // Samples are in volts, so a mean of 0.004 V gives 4 mV. The cold junction's EMF from the
    // table of the certificate's type is added to reduce the reading to 0 °C, and the
    // certificate's function takes the reduced EMF back in volts.
    v.Emf = 1000.0 * SampleMean(set);
    v.ReducedEmf = v.Emf + 1000.0 * TcEmf(TcTableCode(certificate.Type), set.ColdJunction);
    v.Temperature = RefTcTemperature(certificate, v.ReducedEmf / 1000.0);
    return v;
}

double RefPrtValue(const TCalibrator& process, const TMeasureChannel& reference, int pointIndex)
{
    const double mean = SampleMean(MeasureSet(reference, pointIndex));
    return RefPrtTemperature(EtrOf(process, reference), mean);
}

// Tэт of a virtual reference: the set value is taken as true, for a record of the
// calibrator's archive and a process set up here alike.
double VirtualReference(const TCalibrator& process, int pointIndex)
{
    return process.Points[size_t(pointIndex)].TargetValue;
}

} // namespace

TReferenceKind PointReferenceKind(const TCalibrator& process, int pointIndex)
{
    // CommonEtalon holds either one reference kind for the whole process or EtalonPerPoint, in
    // which case each point's EtalonType decides. An index outside the points, or any unrecognised
    // code, gives Unknown, which every evaluation turns into a failed point.
    uint8_t mode = process.CommonEtalon;
    if (mode == Codes::EtalonPerPoint) {
        if (pointIndex < 0 || size_t(pointIndex) >= process.Points.size())
            return TReferenceKind::Unknown;
        mode = process.Points[size_t(pointIndex)].EtalonType;
    }
    switch (mode) {
    case Codes::EtalonMeasuring: return TReferenceKind::Measuring;
    case Codes::EtalonGeneration: return TReferenceKind::Generation;
    case Codes::EtalonVirtual: return TReferenceKind::Virtual;
    default: return TReferenceKind::Unknown;
    }
}

bool SignalSuitsKind(uint8_t processKind, TSignalKind signal)
{
    switch (processKind) {
    // A unified-signal process accepts any scaled signal, each sensor kind accepts only its own
    // sensor, and an unset or unknown process kind accepts no signal.
    case Codes::UnifiedInput: return IsScaledSignal(signal);
    case Codes::Thermocouple: return signal == TSignalKind::Tc;
    case Codes::Rtd1994:
    case Codes::Rtd2009: return signal == TSignalKind::Rtd;
    default: return false;
    }
}

bool IsUpAndDownRun(const TCalibrator& process)
{
    const size_t count = process.Points.size();
    if (count < 2)
        return false;
    // Only the first half is compared with its mirror. For 0, 50, 100, 50, 0 the checks are 0 = 0
    // and 50 = 50, so the list is a run up and down, and the middle point stays unpaired. Fewer
    // than two points never form such a run.
    for (size_t k = 0; k < count / 2; ++k)
        if (process.Points[k].TargetValue != process.Points[count - 1 - k].TargetValue)
            return false;
    return true;
}

bool UsesTwoPointMethod(const TCalibrator& process)
{
    // Needs exactly two points set to 0 and 100 in a 1994 process. The set values are compared
    // exactly, so a point at 0.01 falls back to the general method.
    return process.General.ProcessKind == Codes::Rtd1994 && process.Points.size() == 2
           && process.Points[0].TargetValue == 0.0f && process.Points[1].TargetValue == 100.0f;
}

const TMIRTMeasure& MeasureSet(const TMeasureChannel& channel, int pointIndex)
{
    // A point without a measurement set throws EmptySet; a set that exists but is empty is passed
    // on to SampleMean.
    if (pointIndex < 0 || size_t(pointIndex) >= channel.Measures.size())
        throw TMetrologyError(TMetrologyError::TKind::EmptySet);
    return channel.Measures[size_t(pointIndex)];
}

// ---------------------------------------------------------------------------------------
// Resistance thermometers

TRtdReading RtdReading(const TCalibrator& process, const TMeasureChannel& channel, const TMIRTMeasure& set)
{
    const double mean = SampleMean(set);
    const double r0 = process.Meaning(channel).NominalR0;
    TRtdReading reading;
    // An archive record stores the temperature the calibrator computed, so the resistance is
    // rebuilt from the nominal characteristic. A process measured here stores resistance, and the
    // temperature comes from the ratio R/R0 through the channel's type; for example, 110 Ω over an
    // R0 of 100 Ω gives a ratio of 1.1.
    if (process.ArchiveSource) {
        reading.Temperature = mean;
        reading.Resistance = r0 * RtdRatio(channel.RtdType, float(mean));
    } else {
        reading.Resistance = mean;
        reading.Temperature = RtdTemperature(channel.RtdType, float(CheckedDivide(mean, r0)));
    }
    return reading;
}

namespace {

// Tэт from a measuring channel that carries a working thermometer or thermocouple: its
// reading at the point through its own type, R0 or cold junction, as if it were measured.
// Any other signal gives no temperature.
struct TSensorReference {
    double Temperature = 0.0;
    bool OutsideRange = false;
};
TSensorReference SensorReference(const TCalibrator& process, const TMeasureChannel& reference, int pointIndex)
{
    const TMIRTMeasure& set = MeasureSet(reference, pointIndex);
    switch (process.KindOf(reference)) {
    // A thermometer channel is never flagged out of range here; a thermocouple is flagged when its
    // EMF lies beyond its inverse function.
    case TSignalKind::Rtd: return {RtdReading(process, reference, set).Temperature, false};
    case TSignalKind::Tc: {
        const TTcReading r = TcReading(process, reference, set);
        return {r.Temperature, r.OutsideRange};
    }
    default: throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    }
}

// Step 1 of a resistance-thermometer point: Tэт from the point's reference. A measuring
// channel with a thermometer or thermocouple of its own gives its reading through its
// own characteristic; any other channel gives no temperature.
double RtdReferenceTemperature(const TCalibrator& process, int pointIndex, TRtdChannelState& state, TRtdPoint& point)
{
    // Writes state.RefTemperature as well as returning it, so the channel state holds the last
    // reference temperature found.
    switch (PointReferenceKind(process, pointIndex)) {
    case TReferenceKind::Virtual:
        state.RefTemperature = VirtualReference(process, pointIndex);
        break;
    case TReferenceKind::Measuring: {
        // Reference instruments are read through their certificates and working sensors through
        // their own characteristic; any other signal throws in SensorReference.
        const TMeasureChannel& reference = ChannelAt(process, process.Points[size_t(pointIndex)].EtalonChannel);
        if (process.KindOf(reference) == TSignalKind::RefRtd)
            state.RefTemperature = RefPrtValue(process, reference, pointIndex);
        else if (process.KindOf(reference) == TSignalKind::RefTc)
            state.RefTemperature = RefTcValue(process, reference, pointIndex).Temperature;
        else {
            const TSensorReference value = SensorReference(process, reference, pointIndex);
            state.RefTemperature = value.Temperature;
            // Combined with OR, so an out-of-range flag already on the point is kept.
            point.OutsideRange = point.OutsideRange || value.OutsideRange;
        }
        break;
    }
    case TReferenceKind::Generation:
        // The generated set value is taken as the reference temperature.
        state.RefTemperature = process.Points[size_t(pointIndex)].TargetValue;
        break;
    case TReferenceKind::Unknown:
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    }
    return state.RefTemperature;
}

// Kind 4: the expanded uncertainty at the point and the deviation interval it spans.
void ComputeRtdBudget(const TCalibrator& process, int channelIndex, int pointIndex, TRtdPoint& point)
{
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    const double r0n = process.Meaning(channel).NominalR0;
    // The budget and the nominal characteristic are both evaluated at the reference temperature in
    // float precision.
    const float tRef = float(point.RefTemperature);
    const TUncertaintyBudgetInputs inputs = PointBudgetInputs(process, channelIndex, pointIndex, tRef);
    point.RefKind = inputs.RefKind;
    // U is in Ω; it is turned into °C through the slope of the nominal characteristic at tRef,
    // which is R0n times the sensitivity.
    point.U = RtdUncertaintyBudget(inputs, point.Budget);
    point.Rnsh = r0n * RtdRatio(channel.RtdType, tRef);
    const double slope = r0n * RtdSensitivity(channel.RtdType, tRef);
    // ΔT ± U as an interval in °C. With R = 100.05 Ω, Rnsh = 100.00 Ω, U = 0.02 Ω and a slope of
    // 0.39 Ω/°C, the upper end is 0.07 / 0.39 ≈ 0.18 °C and the lower end 0.03 / 0.39 ≈ 0.08 °C.
    point.DeltaTUp = CheckedDivide(point.Resistance - point.Rnsh + point.U, slope);
    point.DeltaTDown = CheckedDivide(point.Resistance - point.Rnsh - point.U, slope);
    point.UTemperature = CheckedDivide(point.U, slope);
    point.HasBudget = true;
}

// Two-point method, point 0: R0 of the thermometer against the nominal R0.
void JudgeR0(const TCalibrator& process, const TMeasureChannel& channel, TRtdChannelState& state, TRtdPoint& point)
{
    const double r0n = process.Meaning(channel).NominalR0;
    // The resistance at the reference temperature is moved to 0 °C along the nominal
    // characteristic. With R0n = 100 Ω and a ratio of 1.0004 at tRef, R = 100.05 Ω gives R0 =
    // 100.05 − 0.04 = 100.01 Ω and ΔR0 = 0.01 Ω.
    point.R0 = point.Resistance + (1.0 - RtdRatio(channel.RtdType, float(point.RefTemperature))) * r0n;
    point.DeltaR0 = point.R0 - r0n;
    // Kept in the channel state for point 1, whose W100 divides by it.
    state.R0 = point.R0;
    double percent = 0.0;
    point.LimitDefined = RtdR0Tolerance(channel.RtdType, channel.RtdClass, percent);
    if (point.LimitDefined) {
        // The tolerance is a percentage of the nominal R0, so 0.12 % of 100 Ω allows ±0.12 Ω.
        // Without a defined tolerance, Passed is left as it was.
        point.Limit = r0n * percent * 0.01;
        point.Passed = std::fabs(point.DeltaR0) <= point.Limit;
    }
}

// Two-point method, point 1: W100 with R0 of point 0 against its minimum.
void JudgeW100(const TCalibrator& process, const TMeasureChannel& channel, const TRtdChannelState& state, TRtdPoint& point)
{
    const double r0n = process.Meaning(channel).NominalR0;
    const uint8_t type = channel.RtdType;
    // The reading at the reference temperature is moved to 100 °C along the nominal characteristic
    // before W100 = R100 / R0 is formed.
    point.DeltaR100 = (RtdRatio(type, 100.0f) - RtdRatio(type, float(point.RefTemperature))) * r0n;
    point.R100 = point.Resistance + point.DeltaR100;
    point.R0 = state.R0;
    // state.R0 comes from point 0 of the same channel, so point 0 has to be judged with this state
    // first.
    point.W100 = CheckedDivide(point.R100, state.R0);
    point.LimitDefined = RtdW100Min(type, channel.RtdClass, point.Limit);
    // An undefined minimum leaves the point not passed.
    point.Passed = point.LimitDefined && point.W100 >= point.Limit;
}

// General method: ΔT against ΔTдоп; for kind 4 the whole interval ΔT ± U must lie inside.
void JudgeDeviation(const TMeasureChannel& channel, bool kind4, TRtdPoint& point)
{
    point.LimitDefined
        = RtdTolerance(channel.RtdType, channel.RtdClass, point.RefTemperature, point.Limit, channel.RtdMake);
    // Kind 4 passes only if the whole interval fits. With a limit of 0.3 °C, ΔTup = 0.18 and
    // ΔTdown = 0.08 pass, but ΔTup = 0.35 fails even when ΔT itself is inside. Without a defined
    // limit, Passed is not set.
    if (point.LimitDefined)
        point.Passed = kind4 ? point.DeltaTUp <= point.Limit && point.DeltaTDown >= -point.Limit
                             : std::fabs(point.DeltaT) <= point.Limit;
}

} // namespace

void EvaluateRtdPoint(const TCalibrator& process, int channelIndex, int pointIndex, TRtdChannelState& state,
                      TRtdPoint& point)
{
    const bool kind4 = process.General.ProcessKind == Codes::Rtd2009;
    const bool twoPoint = UsesTwoPointMethod(process);
    // Under the two-point method point 0 gives R0 and the other point gives W100; every other list
    // of points uses the general method.
    point.Method = !twoPoint ? TRtdMethod::General : pointIndex == 0 ? TRtdMethod::TwoPointR0 : TRtdMethod::TwoPointW100;
    try {
        // The steps run in order: reference, reading, budget, judgement. A throw at any step keeps
        // the flags already set, so HasReading can be true while HasDeviation stays false and
        // Failed is set.
        point.RefTemperature = RtdReferenceTemperature(process, pointIndex, state, point);

        const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
        const TRtdReading reading = RtdReading(process, channel, MeasureSet(channel, pointIndex));
        point.Resistance = reading.Resistance;
        point.Temperature = reading.Temperature;
        // ΔT is formed only for the general method; the two-point method judges R0 and W100
        // instead.
        if (point.Method == TRtdMethod::General)
            point.DeltaT = point.Temperature - point.RefTemperature;
        point.HasReading = true;

        // The budget comes before the judgement because JudgeDeviation reads ΔTup and ΔTdown for
        // kind 4.
        if (kind4)
            ComputeRtdBudget(process, channelIndex, pointIndex, point);

        switch (point.Method) {
        case TRtdMethod::TwoPointR0: JudgeR0(process, channel, state, point); break;
        case TRtdMethod::TwoPointW100: JudgeW100(process, channel, state, point); break;
        case TRtdMethod::General: JudgeDeviation(channel, kind4, point); break;
        }
        point.HasDeviation = true;
    } catch (const TMetrologyError&) {
        point.Failed = true;
    }
}

// ---------------------------------------------------------------------------------------
// Thermocouples

TTcReading TcReading(const TCalibrator& process, const TMeasureChannel& channel, const TMIRTMeasure& set)
{
    const uint8_t table = TcTableCode(process.Meaning(channel).TcType);
    const double mean = SampleMean(set);
    TTcReading reading;
    // An archive record stores temperature, so the EMF comes from the table with the cold junction
    // at 0 °C and needs no reduction. A process measured here stores volts, which are reduced by
    // the cold-junction EMF before inverting. The EMF fields are in mV, while the table functions
    // work in volts.
    if (process.ArchiveSource) {
        reading.Temperature = mean;
        reading.Emf = 1000.0 * TcEmf(table, float(mean));
        reading.ColdJunction = 0.0;
        reading.ReducedEmf = reading.Emf;
    } else {
        reading.Emf = 1000.0 * mean;
        reading.ColdJunction = set.ColdJunction;
        reading.ReducedEmf = reading.Emf + 1000.0 * TcEmf(table, set.ColdJunction);
        const TTcInverse inverse = TcInverse(table, float(reading.ReducedEmf / 1000.0));
        reading.Temperature = inverse.Temperature;
        reading.OutsideRange = inverse.OutsideRange;
    }
    return reading;
}

void EvaluateTcPoint(const TCalibrator& process, int channelIndex, int pointIndex, TTcChannelState& state,
                     TTcPoint& point)
{
    try {
        const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
        const uint8_t table = TcTableCode(process.Meaning(channel).TcType);
        point.Reading = TcReading(process, channel, MeasureSet(channel, pointIndex));

        // HasRefEmf is cleared where the reference gives only a temperature; a reference
        // thermocouple, a working thermocouple or the calibrator's generation supplies a reference
        // EMF instead.
        switch (PointReferenceKind(process, pointIndex)) {
        case TReferenceKind::Virtual:
            state.RefTemperature = VirtualReference(process, pointIndex);
            point.HasRefEmf = false;
            break;
        case TReferenceKind::Measuring: {
            const TMeasureChannel& reference = ChannelAt(process, process.Points[size_t(pointIndex)].EtalonChannel);
            if (process.KindOf(reference) == TSignalKind::RefTc) {
                const TRefTcValue v = RefTcValue(process, reference, pointIndex);
                point.RefEmf = v.Emf;
                point.ReducedRefEmf = v.ReducedEmf;
                state.RefTemperature = v.Temperature;
            } else if (process.KindOf(reference) == TSignalKind::RefRtd) {
                state.RefTemperature = RefPrtValue(process, reference, pointIndex);
                point.HasRefEmf = false;
            } else if (process.KindOf(reference) == TSignalKind::Tc) {
                // a working thermocouple as reference: its EMF and its own characteristic
                const TTcReading r = TcReading(process, reference, MeasureSet(reference, pointIndex));
                point.RefEmf = r.Emf;
                point.ReducedRefEmf = r.ReducedEmf;
                state.RefTemperature = r.Temperature;
                // Assigned rather than combined; the channel's own out-of-range flag is combined
                // in after the switch.
                point.OutsideRange = r.OutsideRange;
            } else {
                const TSensorReference value = SensorReference(process, reference, pointIndex);
                state.RefTemperature = value.Temperature;
                point.HasRefEmf = false;
            }
            break;
        }
        case TReferenceKind::Generation:
            state.RefTemperature = process.Points[size_t(pointIndex)].TargetValue;
            // For a generated point, the reference EMF is the table EMF of the set temperature for
            // the channel's type.
            point.RefEmf = 1000.0 * TcEmf(table, float(state.RefTemperature));
            break;
        case TReferenceKind::Unknown:
            throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
        }
        point.RefTemperature = state.RefTemperature;
        point.OutsideRange = point.OutsideRange || point.Reading.OutsideRange;
        // ΔE compares the channel's reduced EMF with the nominal EMF at the reference temperature,
        // and ΔT compares the two temperatures.
        point.NominalEmf = 1000.0 * TcEmf(table, float(point.RefTemperature));
        point.DeltaE = point.Reading.ReducedEmf - point.NominalEmf;
        point.DeltaT = point.Reading.Temperature - point.RefTemperature;
        // Complete is set before the tolerance lookup, so a point with an undefined tolerance is
        // complete but not passed.
        point.Complete = true;

        point.ToleranceDefined = TcTolerance(process.Meaning(channel).TcType, channel.TcClass, point.RefTemperature, point.Tolerance);
        point.Passed = point.ToleranceDefined && std::fabs(point.DeltaT) <= point.Tolerance;
    } catch (const TMetrologyError&) {
        point.Failed = true;
    }
}

// ---------------------------------------------------------------------------------------
// Unified signals

void EvaluateSignalPoint(const TCalibrator& process, int channelIndex, int pointIndex, TSignalPoint& point)
{
    try {
        const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
        const TTemperPointSettings& settings = process.Points[size_t(pointIndex)];
        switch (PointReferenceKind(process, pointIndex)) {
        case TReferenceKind::Virtual:
            // A virtual reference takes the set value, shown with four decimals.
            point.Reference = settings.TargetValue;
            point.ReferenceDecimals = 4;
            break;
        case TReferenceKind::Generation: {
            // millivolt ranges of a generated voltage show six decimals
            const TChannelGenerate& gen = process.GenChannel;
            const bool millivolts = gen.Signal == 2 && (gen.VoltRange == 0 || gen.VoltRange == 1);
            point.Reference = settings.TargetValue;
            point.ReferenceDecimals = millivolts ? 6 : 4;
            break;
        }
        case TReferenceKind::Measuring: {
            // the reference channel's raw mean, without conversion
            const TMeasureChannel& reference = ChannelAt(process, settings.EtalonChannel);
            point.Reference = SampleMean(MeasureSet(reference, pointIndex));
            point.ReferenceDecimals = reference.Precision;
            point.ReferenceMeasureType = reference.MeasureType;
            break;
        }
        case TReferenceKind::Unknown:
            throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
        }

        point.Mean = SampleMean(MeasureSet(channel, pointIndex));
        // x is the reference's share of the measuring range: with a range of 0 to 100 and a
        // reference of 25, x = 0.25. ExpectedSignal maps x to the signal through the channel.
        const double x = CheckedDivide(point.Reference - channel.LowMeasure, channel.HighMeasure - channel.LowMeasure);
        // The error is in percent of the signal span. With a span from 4 to 20, a mean of 12.1 and
        // an expected 12.0 give 0.1 · 100 / 16 = 0.625 %.
        const double span = channel.HighSignal - channel.LowSignal;
        point.Expected = ExpectedSignal(channel, x);
        // the usual sign of an error of measurement: measured minus expected
        point.Error = CheckedDivide((point.Mean - point.Expected) * 100.0, span);
        // MaxError is compared in the same percent, so a point passes when |Error| ≤ MaxError.
        point.Passed = std::fabs(point.Error) <= channel.MaxError;
        point.Complete = true;

        // A list that is an up-run followed by the same points going down: a point of the
        // second half faces its mirror in the first half. Any other list is one run.
        const int count = int(process.Points.size());
        // With 5 points up and down, point 3 faces point 1. The middle point 2 counts as the
        // second half and faces itself, which gives a variation of 0.
        point.VariationDue = IsUpAndDownRun(process) && pointIndex >= count / 2;
        if (point.VariationDue) {
            const double mirror = SampleMean(MeasureSet(channel, count - pointIndex - 1));
            // The variation is the unsigned difference between the two passes, in percent of span.
            point.Variation = CheckedDivide(std::fabs(mirror - point.Mean) * 100.0, span);
            point.HasVariation = true;
        }
    } catch (const TMetrologyError&) {
        point.Failed = true;
    }
}

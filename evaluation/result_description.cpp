/*
 * Turns the evaluation records of one channel into the keyed result maps of a TChannelDataRec.
 * DescribeChannel runs three steps in order: FillChannelParameters writes the channel's settings
 * to record.Channel, DescribePoints writes one map per point, and WriteConclusion adds the channel
 * verdict. Each point's variant selects the writer for a unified signal, a thermocouple or a
 * resistance thermometer. A series process sends every reading to point map 0. A verification
 * fills record.Points[k] with the set values first, then with what was computed. Two-point RTD
 * results and the reasons of an undetermined channel go to the channel map.
 */
#include "evaluation/result_description.h"

#include "evaluation/missing_inputs.h"
#include "evaluation/result_keys.h"
#include "metrology/number_format.h"
#include "metrology/reference_texts.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_table.h"

#include <algorithm>

namespace {

using namespace ResultKey;

// Unit texts are read from the string table on each call; only the percent sign is a fixed
// literal.
QString Celsius()
{
    return StringText(ResultText::Celsius);
}
QString Ohm()
{
    return StringText(ResultText::Ohm);
}
QString Millivolt()
{
    return StringText(ResultText::Millivolt);
}
const QString kPercent = QStringLiteral("%");

void SetText(TResultMap& map, int id, const QString& text)
{
    SetKey(map, id, TResultValue(text));
}

// Writes both the boolean Conclusion and its text, so the two keys always appear together when
// this helper is used.
void SetVerdict(TResultMap& map, bool passed)
{
    SetKey(map, Conclusion, TResultValue(passed));
    SetText(map, ConclusionText, StringText(passed ? ResultText::Passed : ResultText::Failed));
}

// Type name of a resistance thermometer without its standard: the 2009 types share the
// names of the 1994 ones.
QString RtdTypeNameWithoutStandard(uint8_t rtdType)
{
    // Codes 5–7 become 0–2 and code 8 becomes 4, while any other code passes through unchanged;
    // for example type 6 is looked up as code 1 and type 8 as code 4.
    uint8_t code = rtdType;
    if (rtdType >= 5 && rtdType <= 7)
        code = uint8_t(rtdType - 5);
    else if (rtdType == 8)
        code = 4;
    return Codes::Text(Codes::RtdTypeBase, code);
}

// "НП ИВ Т" and its siblings: the measured quantity with the channel's precision when it
// is another quantity than temperature.
void SetMeasureFamily(TResultMap& map, int baseId, const TMeasureChannel& channel, double value)
{
    // For a temperature channel, the channel's own precision and units are ignored: the value
    // always gets 3 decimals and °C.
    const bool other = channel.MeasureType == 1;
    SetFamily(map, baseId, value, other ? channel.Precision : 3, other ? channel.Units : Celsius());
}

// "Сигнал", "СигналЗ", "СигналЕ", "СигналТ" and, for a verification, "СигналТЕ" of the
// shown reading of a unified-signal channel.
void SetSignalKeys(TResultMap& map, int deviceType, const TMeasureChannel& channel, double mean, int referenceDecimals,
                   bool withUnitText)
{
    // Used in place of any reading that cannot be converted or formatted.
    const QString overload = StringText(OverloadText);
    double shown = mean;
    // ConvertReading rewrites `shown` in place; on failure Signal gets an empty value and no
    // decimals key is written, but the unit and text keys still follow.
    if (ConvertReading(deviceType, channel, shown)) {
        SetKey(map, Signal, TResultValue(shown));
        SetKey(map, Signal + Decimals, TResultValue(int32_t(ReadingDecimals(deviceType, channel))));
    } else {
        SetKey(map, Signal, TResultValue());
    }
    SetText(map, Signal + Unit, ReadingUnit(deviceType, channel));
    QString text;
    // `text` is an out parameter reused by both formatting calls; the second call overwrites what
    // the first produced.
    SetText(map, Signal + Text, ReadingText(deviceType, channel, mean, text) ? text : overload);
    // Verification points pass true with their reference decimals; series readings pass false and
    // 0, so they get no TextUnit key.
    if (withUnitText)
        SetText(map, Signal + TextUnit,
                ReadingTextUnit(deviceType, channel, referenceDecimals, mean, text) ? text : overload);
}

// ---------------------------------------------------------------------------------------
// Point keys by process kind

void WriteSignalPoint(int deviceType, const TMeasureChannel& channel, const TSignalPoint& p, TResultMap& map)
{
    // An incomplete point gets no keys at all, not even its reference.
    if (!p.Complete)
        return;
    SetKey(map, Reference, TResultValue(p.Reference));
    // Any measure type other than 1 is shown as a temperature with 3 decimals and °C; type 1 uses
    // the channel's precision and trimmed units.
    if (channel.MeasureType != 1) {
        SetKey(map, Reference + Text, TResultValue::NumberText(p.Reference, 3));
        SetKey(map, Reference + TextUnit, TResultValue::NumberText(p.Reference, 3, Celsius()));
        SetKey(map, Reference + Decimals, TResultValue(int32_t(3)));
        SetText(map, Reference + Unit, Celsius());
    } else {
        SetKey(map, Reference + Text, TResultValue::NumberText(p.Reference, channel.Precision));
        SetKey(map, Reference + TextUnit, TResultValue::NumberText(p.Reference, channel.Precision, channel.Units));
        SetKey(map, Reference + Decimals, TResultValue(channel.Precision));
        SetText(map, Reference + Unit, channel.Units.trimmed());
    }
    SetSignalKeys(map, deviceType, channel, p.Mean, p.ReferenceDecimals, true);
    // A second-half point whose variation could not be computed stops here, so it has neither an
    // error nor a verdict, even if its error is known.
    if (p.VariationDue) {
        if (!p.HasVariation)
            return;
        SetKey(map, Variation, TResultValue(p.Variation));
        SetKey(map, Variation + Text, TResultValue::NumberText(p.Variation, 2));
        SetKey(map, Variation + TextUnit, TResultValue::NumberText(p.Variation, 2, kPercent));
    }
    // A failed point keeps its reference, signal and variation keys but gets no error or verdict.
    if (p.Failed)
        return;
    SetKey(map, Error, TResultValue(p.Error));
    SetKey(map, Error + Text, TResultValue::NumberText(p.Error, 2));
    SetKey(map, Error + TextUnit, TResultValue::NumberText(p.Error, 2, kPercent));
    SetVerdict(map, p.Passed);
}

void WriteTcPoint(const TTcPoint& p, TResultMap& map)
{
    if (!p.Complete)
        return;
    // Every thermocouple quantity is written with 3 decimals; EMFs in mV, temperatures in °C.
    SetFamily(map, TcEmf, p.Reading.Emf, 3, Millivolt());
    // Reference EMFs are skipped for a virtual or reference-thermometer reference, which has no
    // Eэт.
    if (p.HasRefEmf)
        SetFamily(map, TcRefEmf, p.RefEmf, 3, Millivolt());
    SetFamily(map, TcColdJunction, p.Reading.ColdJunction, 3, Celsius());
    SetFamily(map, TcReducedEmf, p.Reading.ReducedEmf, 3, Millivolt());
    if (p.HasRefEmf)
        SetFamily(map, TcReducedRefEmf, p.ReducedRefEmf, 3, Millivolt());
    SetFamily(map, TcRefTemperature, p.RefTemperature, 3, Celsius());
    SetFamily(map, TcNominalEmf, p.NominalEmf, 3, Millivolt());
    SetFamily(map, TcDeltaE, p.DeltaE, 3, Millivolt());
    SetFamily(map, TcTemperature, p.Reading.Temperature, 3, Celsius());
    SetFamily(map, TcDeltaT, p.DeltaT, 3, Celsius());
    // A verdict needs both a defined tolerance and a point inside the inverse function's range;
    // without a tolerance the tolerance family is marked undefined and no verdict is written.
    if (p.ToleranceDefined) {
        SetFamily(map, TcTolerance, p.Tolerance, 3, Celsius());
        if (!p.OutsideRange)
            SetVerdict(map, p.Passed);
    } else {
        SetUndefinedFamily(map, TcTolerance);
    }
}

// Readings and the budget go to the point map. The two-point values go to channelMap, so R0 from
// one point and W100 from the other end up side by side among the channel keys.
void WriteRtdPoint(const TRtdPoint& p, TResultMap& map, TResultMap& channelMap)
{
    if (!p.HasReading)
        return;
    SetFamily(map, RtdRefTemperature, p.RefTemperature, 3, Celsius());
    SetFamily(map, RtdResistance, p.Resistance, 3, Ohm());
    SetFamily(map, RtdTemperature, p.Temperature, 3, Celsius());
    if (p.HasBudget) {
        // Budget quantities are stored as 3-decimal texts, and the coverage factor is formatted
        // with 2 decimals into its own sentence.
        SetKey(map, BudgetU, TResultValue::NumberText(p.U, 3));
        SetKey(map, BudgetUTemperature, TResultValue::NumberText(p.UTemperature, 3));
        SetKey(map, BudgetRnsh, TResultValue::NumberText(p.Rnsh, 3));
        SetKey(map, BudgetDeltaTUp, TResultValue::NumberText(p.DeltaTUp, 3));
        SetKey(map, BudgetDeltaTDown, TResultValue::NumberText(p.DeltaTDown, 3));
        SetText(map, BudgetCoverageFactor, StringFormat(CoverageFactorText, {FormatPlain(2, p.Budget.CoverageFactor)}));
    }
    if (!p.HasDeviation)
        return;
    switch (p.Method) {
    case TRtdMethod::TwoPointR0:
        SetFamily(channelMap, RtdR0, p.R0, 3, Ohm());
        SetFamily(channelMap, RtdDeltaR0, p.DeltaR0, 3, Ohm());
        if (p.LimitDefined)
            SetFamily(channelMap, RtdR0Tolerance, p.Limit, 3, Ohm());
        else
            SetUndefinedFamily(channelMap, RtdR0Tolerance);
        break;
    case TRtdMethod::TwoPointW100:
        SetFamily(channelMap, RtdDeltaR100, p.DeltaR100, 3, Ohm());
        SetFamily(channelMap, RtdR100, p.R100, 3, Ohm());
        SetFamily(channelMap, RtdW100, p.W100, 5, QString());
        if (p.LimitDefined)
            SetFamily(channelMap, RtdW100Min, p.Limit, 4, QString());
        else
            SetUndefinedFamily(channelMap, RtdW100Min);
        break;
    case TRtdMethod::General:
        SetFamily(map, RtdDeltaT, p.DeltaT, 3, Celsius());
        // Only the boolean Conclusion is written here, not ConclusionText as SetVerdict would; it
        // is skipped when Tэт came from outside the thermocouple range.
        if (p.LimitDefined) {
            SetFamily(map, RtdTolerance, p.Limit, 3, Celsius());
            if (!p.OutsideRange)
                SetKey(map, Conclusion, TResultValue(p.Passed));
        } else {
            SetUndefinedFamily(map, RtdTolerance);
        }
        break;
    }
}

// A point evaluated without its class keeps its readings and deviations; a verdict or a
// tolerance found for a class that was never entered is no result.
void DropVerdict(TResultMap& map)
{
    // The map is copied and rebuilt because entries are removed by key text. Both verdict keys are
    // dropped, along with every key of the TC and RTD tolerance families, that is ids id + 0
    // through id + Unit.
    const QString verdictKeys[] = {StringText(Conclusion), StringText(ConclusionText)};
    const int toleranceKeys[] = {TcTolerance, RtdTolerance};
    const TResultMap judged = map;
    map.Clear();
    for (const auto& [key, value] : judged.Entries()) {
        bool drop = std::find(std::begin(verdictKeys), std::end(verdictKeys), key) != std::end(verdictKeys);
        for (int id : toleranceKeys)
            for (int offset = 0; offset <= Unit; ++offset)
                drop = drop || key == StringText(id + offset);
        if (!drop)
            map.Set(key, value);
    }
    // A tolerance that was present is put back as an undefined family, so the point still shows
    // that a tolerance exists but has no value.
    for (int id : toleranceKeys)
        if (judged.Contains(StringText(id)))
            SetUndefinedFamily(map, id);
}

// A series reading: point map 0 gets the measured values; a reading listed with a
// warning carries it on the point and on the channel.
void WriteSeriesReading(const TCalibrator& process, int i, const TPointEvaluation& point, TChannelDataRec& record)
{
    // Only series readings are handled; any other variant leaves the record untouched.
    const TSeriesReading* reading = std::get_if<TSeriesReading>(&point.Values);
    if (!reading)
        return;
    // Every reading of a series writes into this same map, so a later point's keys are written
    // over an earlier point's keys.
    TResultMap& map = record.Points[0];
    if (const TSignalReading* signal = std::get_if<TSignalReading>(reading)) {
        SetSignalKeys(map, process.DeviceType, process.Channels[size_t(i)], signal->Mean, 0, false);
    } else if (const TTcReading* tc = std::get_if<TTcReading>(reading)) {
        SetFamily(map, TcEmf, tc->Emf, 3, Millivolt());
        SetFamily(map, TcTemperature, tc->Temperature, 3, Celsius());
    } else if (const TRtdReading* rtd = std::get_if<TRtdReading>(reading)) {
        SetFamily(map, RtdResistance, rtd->Resistance, 3, Ohm());
        SetFamily(map, RtdTemperature, rtd->Temperature, 3, Celsius());
    }
    // The reasons are stored on the point map and also copied to the channel map.
    if (!point.Reasons.empty()) {
        SetText(map, Reason, JoinGapTexts(point.Reasons));
        SetText(record.Channel, Reason, JoinGapTexts(point.Reasons));
    }
}

// Point k of a verification: its set values, what was computed, and why it has no
// verdict when it has none.
void WriteVerificationPoint(const TCalibrator& process, int i, int k, const TPointEvaluation& point,
                            TChannelDataRec& record)
{
    // The caller caps k at kMaxResultPoints, so this index stays inside the record's point maps.
    TResultMap& map = record.Points[size_t(k)];
    // Set values are written first, so the evaluation keys below are added to them.
    FillPointValues(process, i, k, map);
    if (const TSignalPoint* p = std::get_if<TSignalPoint>(&point.Values)) {
        WriteSignalPoint(process.DeviceType, process.Channels[size_t(i)], *p, map);
    } else if (const TTcPoint* p = std::get_if<TTcPoint>(&point.Values)) {
        WriteTcPoint(*p, map);
    } else if (const TRtdPoint* p = std::get_if<TRtdPoint>(&point.Values)) {
        WriteRtdPoint(*p, map, record.Channel);
        // Only kind-4 points have a budget; the budget record for that point index is replaced
        // wholesale.
        if (p->HasBudget)
            record.Budgets[size_t(k)] = TPointBudgetResult{p->U, p->Rnsh, p->DeltaTUp, p->DeltaTDown, p->Budget};
    }
    // Runs after the writers so that it removes the verdict and tolerance they have just set.
    if (point.WithoutClass)
        DropVerdict(map);
    // Written after DropVerdict, so the explanation of a missing verdict is never removed with it.
    if (!point.Reasons.empty())
        SetText(map, Reason, JoinGapTexts(point.Reasons));
}

} // namespace

// ---------------------------------------------------------------------------------------

void ClearChannelResults(TChannelDataStore& store, int channelIndex)
{
    // An index outside the store's capacity is ignored, not clamped.
    if (channelIndex >= 0 && channelIndex < kMaxResultChannels)
        store[size_t(channelIndex)].Clear();
}

void FillChannelParameters(const TCalibrator& process, int channelIndex, TResultMap& map)
{
    // A device without results, or an index outside the process's channels, leaves the map
    // untouched.
    if (!DeviceProfileOf(process.DeviceType).HasResults || channelIndex < 0 || size_t(channelIndex) >= process.Channels.size())
        return;
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    const TSignalKind signal = process.KindOf(channel);
    const bool unified = IsScaledSignal(signal);
    const QString signalUnit = SignalUnitName(process.DeviceType, channel);

    // Channel numbers in the results count from 1.
    SetKey(map, ChannelNumber, TResultValue(int32_t(channelIndex + 1)));
    SetText(map, SignalType, SignalTypeName(process.DeviceType, channel));
    // A channel without a signal gets only its number and signal type.
    if (signal != TSignalKind::None) {
        SetText(map, SensorSerial, channel.Serial);
        SetText(map, SignalUnit, signalUnit);
    }
    if (unified) {
        const int decimals = SignalDecimals(signal);
        SetFamily(map, LowSignal, channel.LowSignal, decimals, signalUnit);
        SetFamily(map, HighSignal, channel.HighSignal, decimals, signalUnit);
    }
    // The wire scheme applies to every resistance-based signal, including a reference thermometer.
    if (signal == TSignalKind::Resistance || signal == TSignalKind::Rtd || signal == TSignalKind::RefRtd)
        SetText(map, WireScheme, Codes::Text(Codes::WireSchemeBase, channel.WireScheme));
    if (signal == TSignalKind::Rtd) {
        SetText(map, RtdType, RtdTypeNameWithoutStandard(channel.RtdType));
        // The make is shown only for types 5 and 6.
        if (channel.RtdType == 5 || channel.RtdType == 6)
            SetText(map, RtdMake, Codes::Text(Codes::RtdMakeBase, channel.RtdMake));
        SetText(map, RtdClass, Codes::Text(Codes::RtdClassBase, channel.RtdClass));
        SetKey(map, RtdNominal, TResultValue(process.Meaning(channel).NominalR0));
        // These uncertainty inputs are process-wide settings, so every RTD channel of the process
        // shows the same values.
        const auto& u = process.General.Uncertainty;
        SetKey(map, ThermostatInstability, TResultValue(u[UThermostatInstability]));
        SetKey(map, MeterErrorLimit, TResultValue(u[UMeterErrorLimit]));
        SetKey(map, MeterResolution, TResultValue(u[UMeterResolution]));
        SetKey(map, VerticalDifference, TResultValue(u[UVerticalDifference]));
        SetKey(map, HorizontalDifference, TResultValue(u[UHorizontalDifference]));
    }
    if (signal == TSignalKind::Tc) {
        SetText(map, TcType, Codes::Text(Codes::TcTypeBase, process.Meaning(channel).TcType));
        SetText(map, TcClass, Codes::Text(Codes::TcClassBase, channel.TcClass));
    }
    if (signal == TSignalKind::Tc || signal == TSignalKind::RefTc)
        SetText(map, ColdJunctionChannel, TcjChannelText(channel.TcjChannel));
    if (signal == TSignalKind::RefTc)
        SetText(map, EtcSerial, EtcSerialText(process, channel.EtalonNumber));
    if (signal == TSignalKind::RefRtd)
        SetText(map, EtrName, EtrNameText(process, channel.EtalonRef));
    if (unified) {
        SetText(map, TransferFunction, Codes::Text(Codes::TransferFunctionBase, channel.TransferFunction));
        SetMeasureFamily(map, LowMeasure, channel, channel.LowMeasure);
        SetMeasureFamily(map, HighMeasure, channel, channel.HighMeasure);
        SetText(map, MeasureType, Codes::Text(Codes::MeasureTypeBase, channel.MeasureType));
        // Type 0 is shown in °C; any other type shows the channel's units.
        SetText(map, MeasureUnits, channel.MeasureType != 0 ? channel.Units : Celsius());
        // A tolerance never entered (−1) is no tolerance: the field stays empty.
        if (channel.MaxError >= 0.0)
            SetKey(map, MaxError, TResultValue(channel.MaxError));
        SetText(map, View, Codes::Text(Codes::ViewBase, channel.View));
    }
    if (signal != TSignalKind::None)
        SetKey(map, SkipCount, TResultValue(channel.SkipCount));
}

TTargetValueForm TargetValueForm(const TCalibrator& process, const TMeasureChannel& channel)
{
    const TSignalKind signal = process.KindOf(channel);
    const bool unified = IsScaledSignal(signal);
    TTargetValueForm form;
    // Set values of another quantity than temperature take the channel's precision.
    if (unified && channel.MeasureType == 1 && process.ToleranceMode == 0)
        form.Decimals = std::min<int>(channel.Precision, kMaxDecimals);
    // Mode 1 always gives percent. Otherwise °C applies to RTD, TC and unified temperature
    // channels, and every other channel gets an empty unit.
    if (process.ToleranceMode == 1)
        form.Unit = kPercent;
    else if (signal == TSignalKind::Rtd || signal == TSignalKind::Tc || (unified && channel.MeasureType == 0))
        form.Unit = Celsius();
    return form;
}

void FillPointValues(const TCalibrator& process, int channelIndex, int pointIndex, TResultMap& map)
{
    // An unknown channel or point writes nothing.
    if (channelIndex < 0 || size_t(channelIndex) >= process.Channels.size() || pointIndex < 0
        || size_t(pointIndex) >= process.Points.size())
        return;
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    const TTemperPointSettings& point = process.Points[size_t(pointIndex)];
    const TTargetValueForm form = TargetValueForm(process, channel);
    const double target = point.TargetValue;
    SetKey(map, TargetValue, TResultValue(point.TargetValue));
    SetKey(map, TargetValue + Decimals, TResultValue(int32_t(form.Decimals)));
    SetKey(map, TargetValue + Text, TResultValue::NumberText(target, form.Decimals));
    // Without a unit, TextUnit repeats the plain text and no Unit key is written.
    if (form.Unit.isEmpty()) {
        SetKey(map, TargetValue + TextUnit, TResultValue::NumberText(target, form.Decimals));
    } else {
        SetKey(map, TargetValue + TextUnit, TResultValue::NumberText(target, form.Decimals, form.Unit));
        SetText(map, TargetValue + Unit, form.Unit);
    }

    // The reference: its number is the channel position, its text counts from 1.
    const bool perPoint = process.CommonEtalon == Codes::EtalonPerPoint;
    const TReferenceKind kind = PointReferenceKind(process, pointIndex);
    const QString referenceText = perPoint ? PointEtalonText(process, pointIndex) : CommonEtalonText(process);
    // A measuring reference names its channel, taken from the point in per-point mode and from the
    // process otherwise. A generated or virtual reference is written as channel 0, and an unknown
    // one gets no reference keys.
    switch (kind) {
    case TReferenceKind::Measuring:
        SetKey(map, EtalonChannel, TResultValue(perPoint ? point.EtalonChannel : process.CommonEtalonChannel));
        SetText(map, EtalonChannelText, referenceText);
        break;
    case TReferenceKind::Generation:
    case TReferenceKind::Virtual:
        SetKey(map, EtalonChannel, TResultValue(int32_t(0)));
        SetText(map, EtalonChannelText, referenceText);
        break;
    case TReferenceKind::Unknown:
        break;
    }

    // A virtual reference has no set-point tolerance or drift.
    if (kind != TReferenceKind::Virtual) {
        // The families are written first, then their base keys are overwritten with the raw
        // fields; swapping the order would lose the family's texts or the raw values.
        SetFamily(map, MaxTargetError, point.MaxTargetError, 1, Celsius());
        SetFamily(map, MaxTravel, point.MaxTravel, 1, StringText(ResultText::CelsiusPerMinute));
        // the numbers are single-precision values
        SetKey(map, MaxTargetError, TResultValue(point.MaxTargetError));
        SetKey(map, MaxTravel, TResultValue(point.MaxTravel));
    }
}

void DescribePoints(const TCalibrator& process, int channelIndex, const TChannelEvaluation& evaluation,
                    TChannelDataRec& record)
{
    if (!DeviceProfileOf(process.DeviceType).HasResults || channelIndex < 0 || size_t(channelIndex) >= process.Channels.size())
        return;
    // A series writes readings; every other process type is treated as a verification.
    const bool series = process.General.ProcessType == Codes::Series;
    // Points beyond kMaxResultPoints are not described; EvaluationLimitText explains this cut.
    const int count = std::min<int>(int(evaluation.Points.size()), kMaxResultPoints);
    for (int k = 0; k < count; ++k) {
        if (series)
            WriteSeriesReading(process, channelIndex, evaluation.Points[size_t(k)], record);
        else
            WriteVerificationPoint(process, channelIndex, k, evaluation.Points[size_t(k)], record);
    }
    // Written after the points, so for an undetermined channel the channel's Reason key carries
    // the evaluation's reasons.
    if (evaluation.Result == ChannelUndetermined)
        SetText(record.Channel, Reason, JoinGapTexts(evaluation.Reasons));
}

void WriteConclusion(const TCalibrator& process, int channelIndex, int result, TResultMap& map)
{
    // Only a passed or failed channel gets a verdict; readings and undetermined results get none.
    if (result == ChannelPassed || result == ChannelFailed)
        SetVerdict(map, result == ChannelPassed);
    // The date and range are written only for a channel that produced readings.
    if (result != ChannelReadings || channelIndex < 0 || size_t(channelIndex) >= process.Channels.size())
        return;
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];
    SetKey(map, ChannelDateTime, TResultValue::DateTime(channel.ChanDateTime));
    if (process.General.ProcessKind != Codes::UnifiedInput)
        return;
    QString range;
    // Only voltage and resistance channels have a range code; other unified-input channels get an
    // empty Range text.
    if (process.KindOf(channel) == TSignalKind::Voltage)
        range = Codes::Text(Codes::VoltRangeBase2, channel.VoltRange);
    else if (process.KindOf(channel) == TSignalKind::Resistance)
        range = Codes::Text(Codes::GenResistRangeBase, channel.ResistRange);
    SetText(map, Range, range);
}

void DescribeChannel(const TCalibrator& process, int channelIndex, const TChannelEvaluation& evaluation,
                     TChannelDataRec& record)
{
    // The order matters: the conclusion is written last into the same channel map that the
    // parameters and points have filled.
    FillChannelParameters(process, channelIndex, record.Channel);
    DescribePoints(process, channelIndex, evaluation, record);
    WriteConclusion(process, channelIndex, evaluation.Result, record.Channel);
}

QString ChannelVerdictText(int result)
{
    // Any result code other than the three named ones reads as undetermined; a readings-only
    // channel has no verdict text.
    switch (result) {
    case ChannelPassed: return StringText(ResultText::Passed);
    case ChannelFailed: return StringText(ResultText::Failed);
    case ChannelReadings: return QString();
    default: return StringText(ResultText::Undetermined);
    }
}

QString EvaluationLimitText()
{
    // The placeholders are filled in order with the channel limit twice, then the point limit.
    return FormatText(QStringLiteral("Процесс содержит больше %u каналов или точек. Результаты получены "
                                     "только для первых %u каналов и первых %u точек."),
                      {kMaxResultChannels, kMaxResultChannels, kMaxResultPoints});
}

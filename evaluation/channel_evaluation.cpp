/*
 * Turns a calibration process into per-channel verdicts and writes their descriptions into result
 * records. EvaluateProcess plans every point, then for each channel up to kMaxResultChannels
 * clears its record, calls EvaluateChannelValues and hands the result to DescribeChannel.
 * EvaluateChannelValues chooses verification or series by process type and feeds a TTally, whose
 * Reasons collect the gaps behind an undetermined verdict. A TMetrologyError from the point
 * metrology becomes an undetermined point instead of leaving the evaluation.
 */
#include "evaluation/channel_evaluation.h"

#include "evaluation/missing_inputs.h"
#include "evaluation/point_evaluation.h"
#include "metrology/metrology_error.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"

#include <algorithm>

namespace {

// Tallies of one channel's points, with the reasons of the undetermined ones.
struct TTally {
    // Counts every point that enters the loop, including those left undetermined; it is compared
    // with Passed only when no point was undetermined.
    int Evaluated = 0;
    int Passed = 0;
    bool Undetermined = false;
    TInputGapVector Reasons;

    void Undetermine(const TInputGapVector& gaps)
    {
        // Reasons are kept in first-seen order without duplicates, compared with TInputGap
        // equality, so a gap shared by many points is listed once.
        Undetermined = true;
        for (const TInputGap& gap : gaps)
            if (std::find(Reasons.begin(), Reasons.end(), gap) == Reasons.end())
                Reasons.push_back(gap);
    }

    int Result() const
    {
        // Undetermined wins over any pass or fail count: one undetermined point makes the whole
        // channel undetermined.
        if (Undetermined)
            return ChannelUndetermined;
        return Passed != Evaluated ? ChannelFailed : ChannelPassed;
    }
};

// ---------------------------------------------------------------------------------------
// Verification and series

void EvaluateVerification(const TCalibrator& process, int i, TChannelEvaluation& channel, TTally& tally)
{
    const uint8_t kind = process.General.ProcessKind;
    // Points past kMaxResultPoints are not evaluated, since the result record has no map for them.
    const int count = std::min<int>(int(process.Points.size()), kMaxResultPoints);

    // What was never entered for the channel leaves every point of it undetermined; a
    // channel without points or a kind without a criterion has no verdict at all.
    const TInputGapVector channelGaps = ChannelInputGaps(process, i);
    // The loop below does not run when there are no points, so the channel's own gaps must be
    // recorded here.
    if (count == 0 && !channelGaps.empty())
        tally.Undetermine(channelGaps);
    // Both states live for the whole channel and are passed to every point in order, so each point
    // may depend on the points before it.
    TRtdChannelState rtd;
    TTcChannelState tc;
    channel.Points.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        TPointEvaluation& point = channel.Points[size_t(k)];
        ++tally.Evaluated;
        // Each point carries the channel's gaps first, then its own.
        TInputGapVector gaps = channelGaps;
        for (const TInputGap& gap : PointInputGaps(process, i, k))
            gaps.push_back(gap);
        // Without a tolerance class the point has no verdict, yet its readings are
        // evaluated: the individual characteristic is fitted from them.
        const bool classOnly = !gaps.empty() && std::all_of(gaps.begin(), gaps.end(), [](const TInputGap& gap) {
            return gap.Kind == TInputGapKind::RtdClass || gap.Kind == TInputGapKind::TcClass;
        });
        // A gap other than a missing class skips the metrology for this point.
        if (!gaps.empty() && !classOnly) {
            point.Reasons = gaps;
            tally.Undetermine(gaps);
            continue;
        }
        bool determined = true;
        bool limitUndefined = false;
        bool outsideRange = false;
        bool passed = false;
        // A point the metrology stopped keeps what its record got before; one that threw
        // keeps nothing.
        try {
            switch (kind) {
            case Codes::UnifiedInput: {
                TSignalPoint p;
                EvaluateSignalPoint(process, i, k, p);
                determined = !p.Failed;
                passed = p.Passed;
                point.Values = p;
                break;
            }
            case Codes::Thermocouple: {
                TTcPoint p;
                EvaluateTcPoint(process, i, k, tc, p);
                // OutsideRange and ToleranceDefined count only when the metrology did not fail.
                // Example: Failed false, ToleranceDefined false and OutsideRange true give
                // determined false with both flags set, and the reason chosen below is
                // TcInverseRange.
                outsideRange = !p.Failed && p.OutsideRange;
                determined = !p.Failed && p.ToleranceDefined && !outsideRange;
                limitUndefined = !p.Failed && !p.ToleranceDefined;
                passed = p.Passed;
                point.Values = p;
                break;
            }
            default: {
                TRtdPoint p;
                EvaluateRtdPoint(process, i, k, rtd, p);
                outsideRange = !p.Failed && p.OutsideRange;
                determined = !p.Failed && p.LimitDefined && !outsideRange;
                limitUndefined = !p.Failed && !p.LimitDefined;
                passed = p.Passed;
                point.Values = std::move(p);
                break;
            }
            }
        } catch (const TMetrologyError&) {
            // The flags are set only after the Evaluate call returns, so after a throw they stay
            // false and the reason below becomes Calculation.
            determined = false;
        }
        // A class-only point is never counted as passed or failed, even when its readings were
        // evaluated; its reasons are the class gaps plus the outside-range warning.
        if (classOnly) {
            point.WithoutClass = true;
            point.Reasons = gaps;
            if (outsideRange)
                point.Reasons.push_back({TInputGapKind::TcInverseRange, i, k});
            tally.Undetermine(point.Reasons);
        } else if (!determined) {
            // Priority when several apply: outside range, then undefined limit, then a plain
            // calculation failure.
            const TInputGapKind why = outsideRange     ? TInputGapKind::TcInverseRange
                                      : limitUndefined ? TInputGapKind::ToleranceUndefined
                                                       : TInputGapKind::Calculation;
            point.Reasons = {{why, i, k}};
            tally.Undetermine(point.Reasons);
        } else {
            point.Verdict = passed ? TPointVerdict::Passed : TPointVerdict::Failed;
            if (passed)
                ++tally.Passed;
        }
    }
}

// A series has one measurement set per channel and no criterion: its reading is listed
// without a verdict. A channel that cannot give its reading is undetermined with the
// reason.
void EvaluateSeries(const TCalibrator& process, int i, TChannelEvaluation& evaluation, TTally& tally)
{
    const uint8_t kind = process.General.ProcessKind;
    const TMeasureChannel& channel = process.Channels[size_t(i)];
    const TInputGapVector gaps = ChannelInputGaps(process, i);
    // A series channel with missing input gets no point at all, only the undetermined reasons.
    if (!gaps.empty()) {
        tally.Undetermine(gaps);
        return;
    }
    try {
        // Only the first measurement set is read; index 0 is the series' single set.
        const TMIRTMeasure& set = MeasureSet(channel, 0);
        TPointEvaluation point;
        switch (kind) {
        case Codes::UnifiedInput:
            point.Values = TSeriesReading(TSignalReading{SampleMean(set)});
            break;
        case Codes::Thermocouple: {
            const TTcReading reading = TcReading(process, channel, set);
            point.Values = TSeriesReading(reading);
            // listed all the same, with the warning beside it
            if (reading.OutsideRange)
                point.Reasons = {{TInputGapKind::TcInverseRange, i, -1}};
            break;
        }
        default:
            point.Values = TSeriesReading(RtdReading(process, channel, set));
            break;
        }
        evaluation.Points.push_back(std::move(point));
        // With Evaluated 1 and Passed 0, tally.Result() gives ChannelFailed. EvaluateChannelValues
        // then turns that into ChannelReadings, because series have no criterion.
        tally.Evaluated = 1;
    } catch (const TMetrologyError& error) {
        const bool empty = error.Kind() == TMetrologyError::TKind::EmptySet;
        // Point index -1 marks a reason that belongs to the channel rather than to a point.
        tally.Undetermine({{empty ? TInputGapKind::NoReadings : TInputGapKind::Calculation, i, -1}});
    }
}

} // namespace

// ---------------------------------------------------------------------------------------

TChannelEvaluation EvaluateChannelValues(const TCalibrator& process, int channelIndex)
{
    TChannelEvaluation evaluation;
    // A device without results, or an index outside the channels, gets a default evaluation with
    // no points.
    if (!DeviceProfileOf(process.DeviceType).HasResults || channelIndex < 0 || size_t(channelIndex) >= process.Channels.size())
        return evaluation;
    const TMeasureChannel& channel = process.Channels[size_t(channelIndex)];

    TTally tally;
    // A channel with no signal kind skips both evaluators, so its only content is its input gaps.
    if (process.KindOf(channel) == TSignalKind::None) {
        // nothing was measured: no verdict and no point values
        tally.Undetermine(ChannelInputGaps(process, channelIndex));
    } else {
        switch (process.General.ProcessType) {
        case Codes::Verification:
            EvaluateVerification(process, channelIndex, evaluation, tally);
            break;
        case Codes::Series:
            EvaluateSeries(process, channelIndex, evaluation, tally);
            break;
        default:
            tally.Undetermine(ChannelInputGaps(process, channelIndex));
            break;
        }
    }
    // Reasons are copied only for an undetermined channel. A series that was not undetermined
    // becomes ChannelReadings whatever the tally said.
    evaluation.Result = TChannelResult(tally.Result());
    if (evaluation.Result == ChannelUndetermined)
        evaluation.Reasons = tally.Reasons;
    else if (process.General.ProcessType == Codes::Series)
        evaluation.Result = ChannelReadings;
    return evaluation;
}

int EvaluateChannel(const TCalibrator& process, int channelIndex, TChannelDataRec& record)
{
    const TChannelEvaluation evaluation = EvaluateChannelValues(process, channelIndex);
    // The record is filled from this evaluation alone; only EvaluateProcess clears it first with
    // ClearChannelResults.
    DescribePoints(process, channelIndex, evaluation, record);
    return evaluation.Result;
}

TProcessEvaluation EvaluateProcess(const TCalibrator& process, TChannelDataStore& store)
{
    TProcessEvaluation evaluation;
    // Both counts are the full sizes even when the device has no results, or when the channels
    // exceed the result limit.
    evaluation.ChannelCount = int(process.Channels.size());
    evaluation.PointCount = int(process.Points.size());
    if (!DeviceProfileOf(process.DeviceType).HasResults)
        return evaluation;
    evaluation.Points.resize(process.Points.size());
    for (size_t k = 0; k < process.Points.size(); ++k) {
        TPointPlan& plan = evaluation.Points[k];
        plan.Reference = PointReferenceKind(process, int(k));
        // The target form for every point is taken from the first channel; with no channels the
        // plan records that there is none.
        plan.HasTargetForm = !process.Channels.empty();
        if (plan.HasTargetForm)
            plan.TargetForm = TargetValueForm(process, process.Channels.front());
    }
    const int count = std::min(evaluation.ChannelCount, kMaxResultChannels);
    evaluation.Results.reserve(size_t(count));
    evaluation.Channels.reserve(size_t(count));
    // Results[i] and Channels[i] describe the same channel i, so the two lists always have equal
    // length.
    for (int i = 0; i < count; ++i) {
        ClearChannelResults(store, i);
        TChannelEvaluation channel = EvaluateChannelValues(process, i);
        DescribeChannel(process, i, channel, store[size_t(i)]);
        evaluation.Results.push_back(channel.Result);
        evaluation.Channels.push_back(std::move(channel));
    }
    return evaluation;
}


#pragma once
// What the evaluation of a channel decided, as numbers: every point's computed quantities,
// its verdict and, where there is none, the gaps that explain why. No text is made here:
// result_description.h turns this into the result keys the protocol and the windows read.

#include "evaluation/missing_inputs.h"
#include "evaluation/point_evaluation.h"

#include <cstdint>
#include <variant>
#include <vector>

// The outcome of a channel. A channel of a series has readings and no verdict: a series
// has no criterion.
enum TChannelResult : int { ChannelUndetermined = -1, ChannelFailed = 0, ChannelPassed = 1, ChannelReadings = 2 };

// The verdict of one point.
enum class TPointVerdict : uint8_t { Undetermined, Failed, Passed };

// The one measurement set of a series channel, by kind: the mean signal of a unified
// input, a thermocouple's or a resistance thermometer's reading.
struct TSignalReading {
    double Mean = 0.0;
};
using TSeriesReading = std::variant<TSignalReading, TTcReading, TRtdReading>;

// Point k of a channel. Values holds what was computed: nothing when its inputs were
// never entered or the metrology stopped it, else the kind's record (whose flags say how
// far it got) or, for a series, its reading.
struct TPointEvaluation {
    std::variant<std::monostate, TSignalPoint, TTcPoint, TRtdPoint, TSeriesReading> Values;
    TPointVerdict Verdict = TPointVerdict::Undetermined;
    // Evaluated without its tolerance class: the readings and deviations count (the
    // individual characteristic is fitted from them), a verdict or tolerance does not.
    bool WithoutClass = false;
    // Why there is no verdict; for a series reading, why it is listed with a warning.
    TInputGapVector Reasons;
};

// Channel i of a process.
struct TChannelEvaluation {
    TChannelResult Result = ChannelUndetermined;
    TInputGapVector Reasons;                // of an undetermined channel, each gap once
    std::vector<TPointEvaluation> Points;   // position k: point k (a series: its one set)
};

#pragma once
// The result record of a channel: its parameters, the set values and results of every
// point and the channel's conclusion, rebuilt from the process in memory before a report
// is prepared. Results exist only for the device family 1.

#include "evaluation/channel_data.h"
#include "evaluation/point_evaluation.h"

#include <QString>
#include <vector>

class TCalibrator;
struct TMeasureChannel;

// The outcome of EvaluateChannel. A channel of a series has readings and no verdict: a
// series has no criterion.
enum TChannelResult : int { ChannelUndetermined = -1, ChannelFailed = 0, ChannelPassed = 1, ChannelReadings = 2 };

// Empties the channel map and the point maps of record i.
void ClearChannelResults(TChannelDataStore& store, int channelIndex);

// The channel parameter keys of channel i; nothing unless the device type is 1.
void FillChannelParameters(const TCalibrator& process, int channelIndex, TResultMap& channelMap);

// How the set values of a point are written for a channel: with the channel's precision
// for another quantity than temperature in absolute values, else three decimals; the
// unit "%" of the range, "°C", or none for another quantity.
struct TTargetValueForm {
    int Decimals = 3;
    QString Unit;
};
TTargetValueForm TargetValueForm(const TCalibrator& process, const TMeasureChannel& channel);

// The set-value, reference and tolerance keys of point k as judged for channel i.
void FillPointValues(const TCalibrator& process, int channelIndex, int pointIndex, TResultMap& pointMap);

// Evaluates every point of channel i (at most kMaxResultPoints) into the record and
// returns ChannelPassed, ChannelFailed or ChannelUndetermined; a series channel with its
// reading gives ChannelReadings. A channel without a signal, a verification without
// points, a kind or process type without a criterion are undetermined with the reason,
// never "Не годен". It never asks for anything:
// a point whose inputs were never entered (see missing_inputs.h) is not evaluated and is
// undetermined, and so is a point whose permissible value is not defined or whose
// metrology fails (the keys written before stay); each such point gets the reason under
// "Причина", and the channel the reasons of all its points. The budget of a kind-4 point
// goes into the record; the process is only read.
int EvaluateChannel(const TCalibrator& process, int channelIndex, TChannelDataRec& record);

// The conclusion keys for the result of channel i; nothing for an undetermined result; a
// series channel gets its date and time and, for unified signals, its range.
void WriteConclusion(const TCalibrator& process, int channelIndex, int result, TResultMap& channelMap);

// What the list of points says of one point, decided by the evaluation: where its reference
// comes from and how its set value is written (as for the process's first channel).
struct TPointPlan {
    TReferenceKind Reference = TReferenceKind::Unknown;
    bool HasTargetForm = false;     // a process without channels writes no set-value text
    TTargetValueForm TargetForm;
};

struct TProcessEvaluation {
    int ChannelCount = 0;           // channels of the process
    int PointCount = 0;             // points of the process
    std::vector<int> Results;       // result of each evaluated channel position
    std::vector<TPointPlan> Points; // one per point of the process
    // The store holds 128 channels of 128 points; beyond that nothing is evaluated.
    bool Limited() const { return ChannelCount > kMaxResultChannels || PointCount > kMaxResultPoints; }
};

// The report preparation's pass over a process: for every channel position below the
// store's size, clear, fill the parameters, evaluate and write the conclusion. Nothing
// happens unless the device type is 1. The caller tells the operator when Limited().
TProcessEvaluation EvaluateProcess(const TCalibrator& process, TChannelDataStore& store);

// The channel's verdict as the operator reads it on the results page and the protocol:
// "Годен", "Не годен" or "не определено"; empty for a series channel.
QString ChannelVerdictText(int result);

// What to tell the operator when a process exceeds the store.
QString EvaluationLimitText();

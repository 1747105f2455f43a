#pragma once
// The evaluation of the channels of a process: every point judged as numbers, a verdict
// per point and channel and, where there is none, the gaps that explain why
// (channel_result.h). The result keys and texts are written from it by
// result_description.h. Results exist only for the device family 1.

#include "evaluation/channel_data.h"
#include "evaluation/channel_result.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_description.h"   // the keys and texts written from the result

#include <QString>
#include <vector>

class TCalibrator;

// Evaluates every point of channel i (at most kMaxResultPoints): ChannelPassed,
// ChannelFailed or ChannelUndetermined; a series channel with its reading gives
// ChannelReadings. A channel without a signal, a verification without points, a kind or
// process type without a criterion are undetermined with the reasons, never "Не годен".
// It never asks for anything: a point whose inputs were never entered (see
// missing_inputs.h) is not evaluated and is undetermined, and so is a point whose
// permissible value is not defined or whose metrology fails (what it computed before
// stays); each such point has its reasons, and the channel the reasons of all its
// points. The process is only read; nothing outside the family 1 is evaluated.
TChannelEvaluation EvaluateChannelValues(const TCalibrator& process, int channelIndex);

// EvaluateChannelValues described into the point maps and budgets of the record (the
// channel's parameters and conclusion are left to the caller); the channel's result.
int EvaluateChannel(const TCalibrator& process, int channelIndex, TChannelDataRec& record);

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
    std::vector<TChannelEvaluation> Channels;   // what each evaluated channel position decided
    std::vector<TPointPlan> Points; // one per point of the process
    // The store holds 128 channels of 128 points; beyond that nothing is evaluated.
    bool Limited() const { return ChannelCount > kMaxResultChannels || PointCount > kMaxResultPoints; }
};

// The report preparation's pass over a process: for every channel position below the
// store's size, evaluate once and describe the result into the cleared record
// (DescribeChannel). Nothing happens unless the device type is 1. The caller tells the
// operator when Limited().
TProcessEvaluation EvaluateProcess(const TCalibrator& process, TChannelDataStore& store);
